#include "audit_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringDecoder>
#include <QTemporaryFile>

#include "sha256.h"

#include <algorithm>

namespace audit {

QString lockFilePath(const QString& path)
{
    return path + QStringLiteral(".lock");
}

std::optional<QString> appendRecord(const QString& path, const Record& record, int lockWaitMs)
{
    QByteArray line = toJsonLine(record);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("Cannot create the folder \"%1\".").arg(QDir::toNativeSeparators(info.absolutePath()));
    QLockFile lock(lockFilePath(path));
    // An append takes milliseconds; a lock older than this was left by a console that died holding it.
    lock.setStaleLockTime(60 * 1000);
    if (!lock.tryLock(lockWaitMs)) {
        if (lock.error() == QLockFile::LockFailedError)
            return QStringLiteral("Another console holds the lock file \"%1\".")
                .arg(QDir::toNativeSeparators(lockFilePath(path)));
        return QStringLiteral("Cannot create the lock file \"%1\".").arg(QDir::toNativeSeparators(lockFilePath(path)));
    }
    {
        // A crash mid-write leaves a line without its break; the next record must not continue it.
        QFile existing(path);
        if (existing.size() > 0 && existing.open(QIODevice::ReadOnly) && existing.seek(existing.size() - 1) &&
            existing.read(1) != "\n")
            line.prepend('\n');
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return file.errorString();
    if (file.write(line) != line.size() || !file.flush())
        return file.errorString();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return std::nullopt;
}

History readHistory(const QString& path)
{
    History history;
    QFile file(path);
    if (!file.exists())
        return history;
    if (!file.open(QIODevice::ReadOnly)) {
        history.error = file.errorString();
        return history;
    }
    const QByteArray bytes = file.readAll();
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = QByteArrayView(bytes).sliced(from, end - from).trimmed();
        if (!line.isEmpty()) {
            if (std::optional<Record> record = fromJsonLine(line))
                history.records.append(std::move(*record));
            else
                ++history.skippedLines;
        }
        from = end + 1;
    }
    // Appended in the order they happened; the history shows the newest first.
    std::reverse(history.records.begin(), history.records.end());
    return history;
}

QString scriptsFolder(const QString& path)
{
    return QFileInfo(path).absoluteDir().filePath(QStringLiteral("scripts"));
}

QString keptScriptPath(const QString& path, QByteArrayView sha256Hex)
{
    return QDir(scriptsFolder(path)).filePath(QString::fromLatin1(sha256Hex) + QStringLiteral(".ps1"));
}

KeptScript keepScript(const QString& path, const QString& scriptFile)
{
    KeptScript kept;
    const QString folder = scriptsFolder(path);
    if (!QDir().mkpath(folder)) {
        kept.error = QStringLiteral("Cannot create the folder \"%1\".").arg(QDir::toNativeSeparators(folder));
        return kept;
    }
    QFile in(scriptFile);
    if (!in.open(QIODevice::ReadOnly)) {
        kept.error = in.errorString();
        return kept;
    }
    // Copied under a name of its own first: the hash, and so the final name, is known only at the end.
    QTemporaryFile out(QDir(folder).filePath(QStringLiteral("incoming-XXXXXX.tmp")));
    if (!out.open()) {
        kept.error = out.errorString();
        return kept;
    }
    platform::Sha256 hash;
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            kept.error = in.errorString();
            return kept;
        }
        if (n == 0)
            break;
        const QByteArrayView piece(buffer.constData(), n);
        hash.addData(piece);
        if (out.write(piece.data(), n) != n) {
            kept.error = out.errorString();
            return kept;
        }
    }
    const QByteArray sha = hash.result().toHex();
    const QString target = keptScriptPath(path, sha);
    // A rename never replaces a file: a script kept before (by this console or another) under that
    // name holds the same bytes, and the copy is dropped.
    if (!out.flush() || (!out.rename(target) && !QFileInfo::exists(target))) {
        kept.error = out.errorString();
        return kept;
    }
    out.setAutoRemove(false); // renamed, or already kept: nothing of it is left to remove
    if (QFileInfo::exists(out.fileName()) && out.fileName() != target)
        QFile::remove(out.fileName());
    kept.sha256 = sha;
    return kept;
}

ScriptText readKeptScript(const QString& path, QByteArrayView sha256Hex, qint64 maxBytes)
{
    ScriptText script;
    QFile file(keptScriptPath(path, sha256Hex));
    if (!file.open(QIODevice::ReadOnly)) {
        script.error = file.errorString();
        return script;
    }
    script.bytes = file.size();
    const QByteArray bytes = file.read(maxBytes);
    script.cut = bytes.size() < script.bytes;
    // Windows scripts are UTF-8 after a byte-order mark; without one, the locale's encoding wrote it.
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
    QStringDecoder decode(bom.value_or(QStringConverter::System));
    script.text = decode(bytes);
    return script;
}

} // namespace audit
