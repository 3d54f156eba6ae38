#include "audit_record.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QSysInfo>
#include <QTimeZone>

#include <algorithm>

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
const QString ComputerKey = QStringLiteral("computer");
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
    o.insert(ComputerKey, record.computer);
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
    r.computer = o.value(ComputerKey).toString();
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

QString thisComputer()
{
    return QSysInfo::machineHostName();
}

QString recordDetails(const Record& record, int values)
{
    const auto field = [](const QString& name, const QString& value) -> QString {
        return name % u": " % value % u'\n';
    };
    QString out;
    out += field(QStringLiteral("Time"), timeText(record) % u" (" % record.time.toString(Qt::ISODateWithMs) % u")");
    out += field(QStringLiteral("User"), record.user);
    out += field(QStringLiteral("Computer"),
                 record.computer.isEmpty() ? QStringLiteral("(not recorded)") : record.computer);
    out += field(QStringLiteral("Server"), record.server);
    out += field(QStringLiteral("Action"),
                 record.item.isEmpty() ? record.action : record.action % u" (" % record.item % u")");
    out += field(QStringLiteral("Run"),
                 record.test ? QStringLiteral("Test (nothing was changed)") : QStringLiteral("Real"));
    out += field(QStringLiteral("Rows"), rowsText(record));
    out += field(QStringLiteral("Outcome"), outcomeText(record));
    if (!record.error.isEmpty())
        out += field(QStringLiteral("Reason"), record.error);
    out += field(QStringLiteral("Script SHA-256"), record.scriptSha256.isEmpty()
                                                       ? QStringLiteral("(none written)")
                                                       : QString::fromLatin1(record.scriptSha256));
    for (auto it = record.rows.begin(); it != record.rows.end(); ++it) {
        const QJsonArray array = it.value().toArray();
        out += u'\n' % it.key() % QStringLiteral(" (%1 values):\n").arg(array.size());
        const qsizetype shown = std::min<qsizetype>(array.size(), std::max(values, 0));
        for (qsizetype i = 0; i < shown; ++i)
            out += u"  " % array[i].toString() % u'\n';
        if (array.size() > shown)
            out += QStringLiteral("  … and %1 more\n").arg(array.size() - shown);
    }
    if (record.tally && !record.tally->notDone.isEmpty()) {
        out += QStringLiteral("\nNot done (%1):\n").arg(record.tally->notDone.size());
        const qsizetype shown = std::min<qsizetype>(record.tally->notDone.size(), std::max(values, 0));
        for (qsizetype i = 0; i < shown; ++i)
            out += u"  " % record.tally->notDone[i].row % u": " % record.tally->notDone[i].reason % u'\n';
        if (record.tally->notDone.size() > shown)
            out += QStringLiteral("  … and %1 more\n").arg(record.tally->notDone.size() - shown);
    }
    return out;
}

} // namespace audit
