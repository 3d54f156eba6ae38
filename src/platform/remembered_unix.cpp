#include "remembered.h"

#include <QSettings>
#include <QStandardPaths>

namespace platform {

std::unique_ptr<remembered::ServerListStore> userServerList()
{
    // No application name: the value belongs to the organisation, as on Windows.
    return std::make_unique<remembered::SettingsServerList>(std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Corbinth"), QString()));
}

OuListFolders ouListFolders(const QString& programDir)
{
    return {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), programDir};
}

} // namespace platform
