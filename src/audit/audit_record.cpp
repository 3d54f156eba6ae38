#include "audit_record.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QTimeZone>

namespace audit {

NotDone notDoneOf(const QString& line)
{
    const qsizetype at = line.lastIndexOf(QStringLiteral(": "));
    if (at < 0)
        return {line, QString()};
    return {line.left(at), line.mid(at + 2)};
}

void RunTally::feed(const QString& chunk)
{
    qsizetype from = 0;
    for (qsizetype nl = chunk.indexOf(u'\n'); nl >= 0; nl = chunk.indexOf(u'\n', from)) {
        m_partial += QStringView(chunk).mid(from, nl - from);
        line(std::exchange(m_partial, QString()));
        from = nl + 1;
    }
    m_partial += QStringView(chunk).mid(from);
}

void RunTally::finish()
{
    if (!m_partial.isEmpty())
        line(std::exchange(m_partial, QString()));
}

void RunTally::line(QString text)
{
    if (text.endsWith(u'\r'))
        text.chop(1);
    static const QRegularExpression done(QStringLiteral("^Done: (\\d+) of (\\d+) rows\\.$"));
    if (m_awaited > 0) {
        if (text.isEmpty())
            return;
        m_tally->notDone.append(notDoneOf(text));
        --m_awaited;
        return;
    }
    const QRegularExpressionMatch m = done.match(text);
    if (!m.hasMatch())
        return;
    RowTally tally;
    tally.done = m.captured(1).toInt();
    tally.total = m.captured(2).toInt();
    m_tally = tally;
    m_awaited = std::max(0, tally.total - tally.done);
}

namespace {

const QString TimeKey = QStringLiteral("time");
const QString UserKey = QStringLiteral("user");
const QString ServerKey = QStringLiteral("server");
const QString ActionKey = QStringLiteral("action");
const QString ItemKey = QStringLiteral("item");
const QString RowsKey = QStringLiteral("rows");
const QString RowCountKey = QStringLiteral("rowCount");
const QString ScriptKey = QStringLiteral("scriptSha256");
const QString TestKey = QStringLiteral("test");
const QString StatusKey = QStringLiteral("status");
const QString ExitKey = QStringLiteral("exitCode");
const QString ErrorKey = QStringLiteral("error");
const QString DoneKey = QStringLiteral("rowsDone");
const QString TotalKey = QStringLiteral("rowsTotal");
const QString NotDoneKey = QStringLiteral("notDone");
const QString RowKey = QStringLiteral("row");
const QString ReasonKey = QStringLiteral("reason");

} // namespace

QByteArray toJsonLine(const Record& record)
{
    QJsonObject o;
    o.insert(TimeKey, record.time.toUTC().toString(Qt::ISODateWithMs));
    o.insert(UserKey, record.user);
    o.insert(ServerKey, record.server);
    o.insert(ActionKey, record.action);
    o.insert(ItemKey, record.item);
    o.insert(RowsKey, record.rows);
    o.insert(RowCountKey, record.rowCount);
    o.insert(ScriptKey, QString::fromLatin1(record.scriptSha256));
    o.insert(TestKey, record.test);
    o.insert(StatusKey, record.status);
    o.insert(ExitKey, record.exitCode);
    if (!record.error.isEmpty())
        o.insert(ErrorKey, record.error);
    if (record.tally) {
        o.insert(DoneKey, record.tally->done);
        o.insert(TotalKey, record.tally->total);
        QJsonArray notDone;
        for (const NotDone& n : record.tally->notDone)
            notDone.append(QJsonObject{{RowKey, n.row}, {ReasonKey, n.reason}});
        o.insert(NotDoneKey, notDone);
    }
    // Compact JSON escapes line breaks inside strings, so the record is one line.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<Record> fromJsonLine(QByteArrayView line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Record r;
    r.time = QDateTime::fromString(o.value(TimeKey).toString(), Qt::ISODateWithMs);
    if (!r.time.isValid() || !o.value(ActionKey).isString())
        return std::nullopt;
    r.time = r.time.toUTC();
    r.user = o.value(UserKey).toString();
    r.server = o.value(ServerKey).toString();
    r.action = o.value(ActionKey).toString();
    r.item = o.value(ItemKey).toString();
    r.rows = o.value(RowsKey).toObject();
    r.rowCount = o.value(RowCountKey).toInt();
    r.scriptSha256 = o.value(ScriptKey).toString().toLatin1();
    r.test = o.value(TestKey).toBool();
    r.status = o.value(StatusKey).toString();
    r.exitCode = o.value(ExitKey).toInt(-1);
    r.error = o.value(ErrorKey).toString();
    if (o.contains(DoneKey)) {
        RowTally tally;
        tally.done = o.value(DoneKey).toInt();
        tally.total = o.value(TotalKey).toInt();
        for (const QJsonValue& n : o.value(NotDoneKey).toArray())
            tally.notDone.append({n[RowKey].toString(), n[ReasonKey].toString()});
        r.tally = tally;
    }
    return r;
}

QString timeText(const Record& record)
{
    return record.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString rowsText(const Record& record)
{
    if (record.tally)
        return QStringLiteral("%1 of %2").arg(record.tally->done).arg(record.tally->total);
    return QString::number(record.rowCount);
}

QString outcomeText(const Record& record)
{
    QString text = record.status.isEmpty() ? QStringLiteral("unknown") : record.status;
    text[0] = text[0].toUpper();
    if (record.status != u"succeeded" && record.exitCode >= 0)
        text += QStringLiteral(" (exit %1)").arg(record.exitCode);
    if (record.tally && !record.tally->notDone.isEmpty())
        text += QStringLiteral(", %1 not done").arg(record.tally->notDone.size());
    return text;
}

QString detailsText(const Record& record)
{
    QStringList parts;
    for (auto it = record.rows.begin(); it != record.rows.end(); ++it) {
        QStringList values;
        for (const QJsonValue& v : it.value().toArray())
            values << v.toString();
        parts << it.key() % u": " % values.join(QStringLiteral(", "));
    }
    if (record.tally)
        for (const NotDone& n : record.tally->notDone)
            parts << u"not done: " % n.row % u": " % n.reason;
    if (!record.error.isEmpty())
        parts << record.error;
    QString text = parts.join(QStringLiteral("; "));
    // One line whatever the values hold.
    text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    return text;
}

} // namespace audit
