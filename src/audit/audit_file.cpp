#include "audit_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace audit {

std::optional<QString> appendRecord(const QString& path, const Record& record)
{
    QByteArray line = toJsonLine(record);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("Cannot create the folder \"%1\".").arg(QDir::toNativeSeparators(info.absolutePath()));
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

} // namespace audit
