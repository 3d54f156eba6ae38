#include "remembered_session.h"

#include <QDir>

namespace remembered {

Session::Session(std::function<std::unique_ptr<ServerListStore>()> settings, QString ouListFolder,
                 QString portableOuListFolder, SaveRetry ouRetry)
    : m_settings(std::move(settings)), m_ouListFolder(std::move(ouListFolder)),
      m_portableOuListFolder(std::move(portableOuListFolder)), m_ouRetry(std::move(ouRetry))
{
}

QString Session::loadServerList() const
{
    if (m_settings)
        if (const std::unique_ptr<ServerListStore> settings = m_settings())
            return settings->read();
    return {};
}

void Session::saveServerList(const QString& text) const
{
    if (m_settings)
        if (const std::unique_ptr<ServerListStore> settings = m_settings())
            settings->write(text);
}

std::optional<QStringList> Session::loadOuList()
{
    QString path = findOuListFile(m_portableOuListFolder);
    if (path.isEmpty())
        path = findOuListFile(m_ouListFolder);
    if (path.isEmpty())
        return std::nullopt;
    const OuFileRead read = readOuListFile(path);
    // Written back where it was found, even when it could not be read.
    m_ouListPath = path;
    if (!read.error.isEmpty())
        return std::nullopt;
    m_ouListEncoding = read.list.encoding;
    return read.list.entries;
}

std::optional<Session::SaveFailure> Session::saveOuList(const QStringList& ous) const
{
    if (ous.size() < 2)
        return std::nullopt;
    const QString path =
        !m_ouListPath.isEmpty() ? m_ouListPath : QDir(m_ouListFolder).filePath(QLatin1String(OuListFileName));
    const auto write = [&] { return writeOuListFile(path, ous, m_ouListEncoding); };
    if (const std::optional<QString> reason = writeWithRetry(write, m_ouRetry))
        return SaveFailure{path, *reason};
    return std::nullopt;
}

} // namespace remembered
