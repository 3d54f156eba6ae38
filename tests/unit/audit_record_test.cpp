// The audit record: its JSON line, the tally read from a run's output, and the append-only file.
#include "audit_file.h"
#include "audit_record.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

audit::Record sample(const QString& action = QStringLiteral("Dismount databases"))
{
    audit::Record r;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(10, 5, 7, 120), Qt::UTC);
    r.user = QStringLiteral("jsmith@corp.example.com");
    r.computer = QStringLiteral("WS-ADMIN-07");
    r.server = QStringLiteral("EXSRV01.corp.example.com");
    r.action = action;
    r.item = QStringLiteral("M2");
    r.rows.insert(QStringLiteral("$mailbases"), QJsonArray{QStringLiteral("DB01"), QStringLiteral("DB02")});
    r.rowCount = 2;
    r.scriptSha256 = QByteArray(64, 'a');
    r.status = QStringLiteral("ended with errors");
    r.exitCode = 1;
    r.error = QStringLiteral("PowerShell ended with exit status 1.");
    r.tally = audit::RowTally{1, 2, {{QStringLiteral("DB02"), QStringLiteral("still mounted")}}};
    return r;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whatever a name holds, the record is one line and comes back unchanged.
TEST(AuditRecord, AnyTextIsOneLineAndComesBackUnchanged)
{
    const QString hostile[] = {
        QStringLiteral("O'Brien \"the\" \\admin\\"),
        QStringLiteral("line one\r\nline two\nthree\rfour"),
        QStringLiteral("tab\tand\x01control\x1f"),
        QString::fromUtf8("Zoë Ørsted 東京 \xF0\x9F\x93\xA7 \xE2\x80\xA8 separator"),
        QStringLiteral("{\"time\":\"x\"}\n{\"forged\":true}"),
    };
    for (const QString& text : hostile) {
        audit::Record r = sample(text);
        r.user = text;
        r.computer = text;
        r.rows.insert(QStringLiteral("$mailboxes"), QJsonArray{text, QString()});
        r.tally->notDone = {{text, text}};
        const QByteArray line = audit::toJsonLine(r);
        EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_FALSE(line.contains('\r'));
        const std::optional<audit::Record> back = audit::fromJsonLine(line.chopped(1));
        ASSERT_TRUE(back.has_value()) << line.toStdString();
        EXPECT_EQ(*back, r) << line.toStdString();
    }
}

TEST(AuditRecord, TimeIsUtcIso8601AndTestRunIsKept)
{
    audit::Record r = sample();
    r.test = true;
    r.time = QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200);
    const QByteArray line = audit::toJsonLine(r);
    EXPECT_TRUE(line.contains("\"time\":\"2026-07-01T10:00:00.000Z\"")) << line.toStdString();
    EXPECT_TRUE(line.contains("\"test\":true"));
    EXPECT_TRUE(audit::fromJsonLine(line)->test);
}

TEST(AuditRecord, BrokenLinesAreNoRecord)
{
    const QByteArray whole = audit::toJsonLine(sample());
    for (qsizetype cut : {qsizetype(1), whole.size() / 2, whole.size() - 3})
        EXPECT_FALSE(audit::fromJsonLine(whole.left(cut)).has_value()) << cut;
    EXPECT_FALSE(audit::fromJsonLine("[1,2]").has_value());
    EXPECT_FALSE(audit::fromJsonLine("{\"action\":\"x\"}").has_value()); // no time
}

// The run's output, as PowerShell printed it, cut into chunks at every place.
TEST(RunTally, FindsDoneAndTheRowsNotDoneWhereverChunksEnd)
{
    struct Case {
        const char* output;
        std::optional<audit::RowTally> expected;
    };
    const Case cases[] = {
        {"Mounting...\r\nDone: 2 of 2 rows.\r\n", audit::RowTally{2, 2, {}}},
        {"Done: 0 of 1 rows.\r\nEXSRV02 ImapProxy: still Inactive, held by Maintenance\r\n",
         audit::RowTally{
             0, 1, {{QStringLiteral("EXSRV02 ImapProxy"), QStringLiteral("still Inactive, held by Maintenance")}}}},
        // A row name with ": " of its own; the last line without its break; trailing noise.
        {"x\nDone: 1 of 3 rows.\nSales: EMEA: still there\n\nDB9: not found\nexit\n",
         audit::RowTally{1,
                         3,
                         {{QStringLiteral("Sales: EMEA"), QStringLiteral("still there")},
                          {QStringLiteral("DB9"), QStringLiteral("not found")}}}},
        {"Done: 1 of 2 rows.\nDB2: still mounted",
         audit::RowTally{1, 2, {{QStringLiteral("DB2"), QStringLiteral("still mounted")}}}},
        // Nothing read back: the session did not open.
        {"New-PSSession : cannot connect\r\n", std::nullopt},
        {"Done: 2 of 2 rows. and more\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString output = QString::fromUtf8(c.output);
        for (qsizetype at = 0; at <= output.size(); ++at) {
            audit::RunTally tally;
            tally.feed(output.left(at));
            tally.feed(output.mid(at));
            tally.finish();
            EXPECT_EQ(tally.tally(), c.expected) << c.output << " split at " << at;
        }
    }
}

TEST(AuditFile, AppendsOneLinePerRecordAndNeverRewrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Corbinth/Velmaro/audit.jsonl")); // folder made on demand
    ASSERT_FALSE(audit::appendRecord(path, sample(QStringLiteral("first"))).has_value());
    const QByteArray before = fileBytes(path);
    ASSERT_FALSE(audit::appendRecord(path, sample(QStringLiteral("second"))).has_value());
    const QByteArray after = fileBytes(path);
    EXPECT_TRUE(after.startsWith(before));
    EXPECT_EQ(after.count('\n'), 2);

    const audit::History history = audit::readHistory(path);
    ASSERT_EQ(history.records.size(), 2);
    EXPECT_EQ(history.records[0].action, QStringLiteral("second")); // newest first
    EXPECT_EQ(history.records[1].action, QStringLiteral("first"));
    EXPECT_EQ(history.skippedLines, 0);
}

// A crash mid-write left half a record: the next starts on its own line, the reader skips the half.
TEST(AuditFile, APartialLastLineIsSkippedAndNotContinued)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audit.jsonl"));
    ASSERT_FALSE(audit::appendRecord(path, sample(QStringLiteral("before crash"))).has_value());
    const QByteArray half = audit::toJsonLine(sample(QStringLiteral("cut short"))).left(40);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(half);
    }
    ASSERT_FALSE(audit::appendRecord(path, sample(QStringLiteral("after crash"))).has_value());
    const QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(bytes.contains(half + '\n' + audit::toJsonLine(sample(QStringLiteral("after crash")))));

    const audit::History history = audit::readHistory(path);
    ASSERT_EQ(history.records.size(), 2);
    EXPECT_EQ(history.records[0].action, QStringLiteral("after crash"));
    EXPECT_EQ(history.records[1].action, QStringLiteral("before crash"));
    EXPECT_EQ(history.skippedLines, 1);
}

TEST(AuditFile, AFailedWriteIsReportedAndAMissingFileIsAnEmptyHistory)
{
    QTemporaryDir dir;
    // The folder the file should be in is a file.
    const QString blocker = dir.filePath(QStringLiteral("Velmaro"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const std::optional<QString> failed = audit::appendRecord(blocker + QStringLiteral("/audit.jsonl"), sample());
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->isEmpty());
    // The path is a folder.
    EXPECT_TRUE(audit::appendRecord(dir.path(), sample()).has_value());

    const audit::History none = audit::readHistory(dir.filePath(QStringLiteral("missing.jsonl")));
    EXPECT_TRUE(none.records.isEmpty());
    EXPECT_TRUE(none.error.isEmpty());
}

} // namespace
