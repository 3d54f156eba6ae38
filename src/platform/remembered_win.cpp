#include "remembered.h"

#include "win/registry.h"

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
    return {programDir, QString()};
}

} // namespace platform
