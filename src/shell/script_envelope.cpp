#include "script_envelope.h"

#include "paths.h"
#include "quoting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace envelope {

QString GetTmpDir()
{
    return platform::tempDir();
}

qint64 FileSizeOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return -1;
    return info.size();
}

QStringList sessionPreamble(const QString& server)
{
    if (!quoting::isHostName(server))
        throw ScriptError(QStringLiteral("\"%1\" is not a valid Exchange server name. A server name may hold only "
                                         "letters, digits, hyphens, underscores and dots.")
                              .arg(server)
                              .toStdString());
    return {QStringLiteral("$session=New-PSSession -ConfigurationName Microsoft.Exchange -ConnectionUri http://") +
                server +
                QStringLiteral("/powershell -SessionOption "
                               "([System.Management.Automation.Remoting.PSSessionOption]@{Culture='en-US'})"),
            QStringLiteral("Import-PSSession $Session")};
}

QStringList sessionOpening()
{
    return {QStringLiteral("if ($null -eq $session) { exit %1 }").arg(SessionNotOpenedExitCode),
            QStringLiteral("$Error.Clear()"), QStringLiteral("try {")};
}

QStringList sessionEnding()
{
    return {QStringLiteral("} finally { Remove-PSSession $session }")};
}

QStringList scriptLines(const QString& server, const QStringList& bodyLines)
{
    return sessionPreamble(server) + sessionOpening() + bodyLines + sessionEnding();
}

QStringList scriptPreview(const QString& server, const QStringList& bodyLines)
{
    try {
        return scriptLines(server, bodyLines);
    } catch (const ScriptError& e) {
        return {QString::fromLocal8Bit(e.what())};
    }
}

QByteArray scriptFileBytes(const QString& server, const QStringList& bodyLines)
{
    const QStringList lines = scriptLines(server, bodyLines);
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    // Sized once for the usual, mostly ASCII script: a million-row list is then not copied as it grows.
    QByteArray out = platform::scriptTextStart();
    out.reserve(out.size() + size);
    for (const QString& line : lines) {
        out += platform::encodeScriptText(line);
        out += "\r\n";
    }
    return out;
}

RunFolder::RunFolder()
{
    const QString base = GetTmpDir();
    // QTemporaryDir creates a new, uniquely named folder (mkdtemp: mode 0700, never an existing path).
    m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("velmaro-XXXXXX"));
    if (!m_dir->isValid())
        throw ScriptError(QStringLiteral("Cannot create a folder for the script in \"%1\": %2")
                              .arg(QDir::toNativeSeparators(base), m_dir->errorString())
                              .toStdString());
    // Before any file is written: the script and the exported data are the user's alone.
    if (const QString error = platform::restrictToOwner(m_dir->path()); !error.isEmpty())
        throw ScriptError(QStringLiteral("Cannot make the folder \"%1\" private: %2")
                              .arg(QDir::toNativeSeparators(m_dir->path()), error)
                              .toStdString());
    m_path = QDir::toNativeSeparators(m_dir->path());
    if (!m_path.endsWith(QDir::separator()))
        m_path += QDir::separator();
}

RunFolder::~RunFolder() = default;

QString RunFolder::path() const
{
    return m_path;
}

QString RunFolder::filePath(const QString& fileName) const
{
    return m_path + fileName;
}

void RunFolder::writeScript(const QString& fileName, const QString& server, const QStringList& bodyLines) const
{
    const QByteArray bytes = scriptFileBytes(server, bodyLines);
    QFile file(filePath(fileName));
    // The folder is new and private, so nothing can be planted under this name; a file of an
    // earlier run of the same kind is replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw ScriptError(QStringLiteral("Cannot write \"%1\": %2")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString())
                              .toStdString());
    file.close();
}

platform::PowerShellCommand RunFolder::command(const QString& fileName) const
{
    return platform::scriptCommand(m_path, fileName);
}

void RunFolder::remove(const QString& fileName) const
{
    QFile::remove(filePath(fileName));
}

void RunFolder::keep()
{
    m_dir->setAutoRemove(false);
}

} // namespace envelope
