#include "script_envelope.h"

#include "paths.h"
#include "quoting.h"
#include "sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>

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
                               "([System.Management.Automation.Remoting.PSSessionOption]@{Culture='en-US'; "
                               "UICulture='en-US'})"),
            QStringLiteral("Import-PSSession $Session")};
}

QStringList sessionOpening()
{
    return {QStringLiteral("if ($null -eq $session) { exit %1 }").arg(SessionNotOpenedExitCode),
            QStringLiteral("$Error.Clear()"), QStringLiteral("try {")};
}

QStringList sessionEnding()
{
    return {QStringLiteral("} catch { $_; exit %1 } finally { Remove-PSSession $session }").arg(ScriptStoppedExitCode)};
}

namespace {

// Hands the script file's bytes to `put` piece by piece. A text line of a million-row list is encoded a
// quarter of a million characters at a time, so neither the whole file nor a whole line needs a second copy in memory.
// A piece never ends on the first half of a surrogate pair: each piece then encodes exactly as it does inside its line.
// A UTF-8 line is handed on as it is when the script encoding is UTF-8 (always on Windows, on Unix
// with a UTF-8 locale); otherwise it is decoded and encoded back piece by piece, as its text would be.
template <typename Put> void encodeScript(const ScriptBody& lines, Put&& put)
{
    constexpr qsizetype kPiece = qsizetype(1) << 18;
    put(platform::scriptTextStart());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.isUtf8(i)) {
            const QByteArray& bytes = lines.utf8Line(i);
            if (platform::scriptTextIsUtf8()) {
                put(bytes);
            } else {
                // The decoder keeps a character split between two pieces for the next one.
                QStringDecoder decoder(QStringConverter::Utf8);
                for (qsizetype from = 0; from < bytes.size(); from += kPiece)
                    put(platform::encodeScriptText(
                        decoder.decode(QByteArrayView(bytes).sliced(from, std::min(kPiece, bytes.size() - from)))));
            }
            put(QByteArrayLiteral("\r\n"));
            continue;
        }
        const QString& line = lines.textLine(i);
        qsizetype from = 0;
        while (line.size() - from > kPiece) {
            qsizetype end = from + kPiece;
            while (end > from && line.at(end - 1).isHighSurrogate())
                --end;
            if (end == from)
                break;
            put(platform::encodeScriptText(line.sliced(from, end - from)));
            from = end;
        }
        put(platform::encodeScriptText(from == 0 ? line : line.sliced(from)));
        put(QByteArrayLiteral("\r\n"));
    }
}

} // namespace

ScriptBody scriptLines(const QString& server, const ScriptBody& bodyLines)
{
    ScriptBody lines(sessionPreamble(server) + sessionOpening());
    lines.append(bodyLines);
    lines.append(ScriptBody(sessionEnding()));
    return lines;
}

ScriptBody scriptPreview(const QString& server, const ScriptBody& bodyLines)
{
    try {
        return scriptLines(server, bodyLines);
    } catch (const ScriptError& e) {
        return {QString::fromLocal8Bit(e.what())};
    }
}

QByteArray scriptFileBytes(const QString& server, const ScriptBody& bodyLines)
{
    const ScriptBody lines = scriptLines(server, bodyLines);
    qsizetype size = 0;
    for (qsizetype i = 0; i < lines.size(); ++i)
        size += (lines.isUtf8(i) ? lines.utf8Line(i).size() : lines.textLine(i).size()) + 2;
    // Sized once for the usual, mostly ASCII script: a million-row list is then not copied as it grows.
    QByteArray out;
    out.reserve(size + 3);
    encodeScript(lines, [&out](const QByteArray& piece) { out += piece; });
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

QByteArray RunFolder::writeScript(const QString& fileName, const QString& server, const ScriptBody& bodyLines) const
{
    const ScriptBody lines = scriptLines(server, bodyLines);
    QFile file(filePath(fileName));
    // The folder is new and private, so nothing can be planted under this name; a file of an
    // earlier run of the same kind is replaced. The bytes are the same as scriptFileBytes gives, written
    // as they are encoded: short lines gathered, a long line's pieces written as they come.
    platform::Sha256 hash;
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (ok) {
        constexpr qsizetype kGather = qsizetype(1) << 18;
        QByteArray gathered;
        const auto write = [&](const QByteArray& bytes) {
            hash.addData(bytes);
            ok = ok && file.write(bytes) == bytes.size();
        };
        encodeScript(lines, [&](const QByteArray& piece) {
            if (piece.size() >= kGather) {
                // A UTF-8 array line goes out whole, not copied into the gathered bytes first.
                write(gathered);
                gathered.resize(0);
                write(piece);
                return;
            }
            gathered += piece;
            if (gathered.size() >= kGather) {
                write(gathered);
                gathered.resize(0); // keeps its room for the next pieces
            }
        });
        write(gathered);
        ok = ok && file.flush();
    }
    if (!ok)
        throw ScriptError(QStringLiteral("Cannot write \"%1\": %2")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString())
                              .toStdString());
    file.close();
    return hash.result().toHex();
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
