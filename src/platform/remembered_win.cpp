#include "remembered.h"

#include "win/registry.h"

#include <QStandardPaths>
#include <QTemporaryFile>

namespace platform {

namespace {

class RegistryServerList final : public remembered::ServerListStore {
public:
    QString read() override
    {
        const wincore::RegistryString value = wincore::readUserString(wincore::CorbinthKey, wincore::ServerListValue);
        return value.status == wincore::RegistryString::Status::Found ? QString::fromStdWString(value.text) : QString();
    }
    bool write(const QString& text) override
    {
        return wincore::writeUserString(wincore::CorbinthKey, wincore::ServerListValue, text.toStdWString());
    }
};

} // namespace

std::unique_ptr<remembered::ServerListStore> userServerList()
{
    return std::make_unique<RegistryServerList>();
}

OuListFolders ouListFolders(const QString& programDir)
{
    // A copy unpacked where its users can write keeps the list beside it. An installed copy (under
    // Program Files, which standard users cannot write) keeps it in the user's data folder, with a
    // file beside the program still read first. Only a real file tells: Qt does not look at the
    // folder's access list.
    QTemporaryFile probe(programDir + QStringLiteral("/velmaro-write-probe-XXXXXX"));
    if (probe.open())
        return {programDir, QString()};
    return {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), programDir};
}

} // namespace platform
