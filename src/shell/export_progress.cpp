#include "export_progress.h"

#include <QFile>
#include <QLocale>

namespace runs {

qint64 ExportRowCounter::update()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return rows();
    // A file written afresh (shorter than what was read) is counted from its start.
    if (file.size() < m_offset) {
        m_offset = 0;
        m_records = 0;
        m_inQuotes = false;
    }
    if (!file.seek(m_offset))
        return rows();
    char buffer[65536];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        feed(buffer, n);
    }
    return rows();
}

void ExportRowCounter::feed(const char* data, qint64 size)
{
    // A doubled quote inside a quoted field toggles twice, so quote parity is all that matters.
    for (qint64 i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '"')
            m_inQuotes = !m_inQuotes;
        else if (c == '\n' && !m_inQuotes)
            ++m_records;
    }
    m_offset += size;
}

QString elapsedText(qint64 milliseconds)
{
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(two(m), two(s)) : QStringLiteral("%1:%2").arg(m).arg(two(s));
}

QString progressText(const QString& waitText, qint64 elapsedMilliseconds, qint64 rows)
{
    QString text = waitText + u' ' + elapsedText(elapsedMilliseconds);
    if (rows >= 0)
        text += QStringLiteral(", %1 rows so far").arg(QLocale(QLocale::English).toString(rows));
    return text;
}

} // namespace runs
