// The audit file's lock, the scripts kept beside it and a record's details.
#include "audit_file.h"
#include "audit_record.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>

namespace {

audit::Record numbered(int n)
{
    audit::Record r;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC).addSecs(n);
    r.user = QStringLiteral("jsmith@corp.example.com");
    r.computer = QStringLiteral("WS-ADMIN-07");
    r.action = QStringLiteral("record %1").arg(n);
    // Long enough that two writes in flight at once would show as a torn line.
    r.rows.insert(QStringLiteral("$mailboxes"), QJsonArray{QString(4000, QChar(u'a' + n % 26))});
    r.rowCount = 1;
    r.status = QStringLiteral("succeeded");
    return r;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Two consoles append at once: every record arrives whole, none overwritten.
TEST(AuditLock, TwoAppendersAtOnceKeepEveryRecordWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audit.jsonl"));
    constexpr int PerWriter = 60;
    std::atomic<int> failures = 0;
    const auto writer = [&](int first) {
        for (int i = 0; i < PerWriter; ++i)
            if (audit::appendRecord(path, numbered(first + i)))
                ++failures;
    };
    QThread* a = QThread::create(writer, 0);
    QThread* b = QThread::create(writer, 1000);
    a->start();
    b->start();
    a->wait();
    b->wait();
    delete a;
    delete b;
    EXPECT_EQ(failures, 0);
    const audit::History h = audit::readHistory(path);
    EXPECT_EQ(h.skippedLines, 0);
    ASSERT_EQ(h.records.size(), 2 * PerWriter);
    QSet<QString> actions;
    for (const audit::Record& r : h.records)
        actions << r.action;
    EXPECT_EQ(actions.size(), 2 * PerWriter);
    EXPECT_FALSE(QFile::exists(audit::lockFilePath(path))) << "the lock is let go after each append";
}

// While another console holds the lock, an append waits for it and never writes past it; one that
// waits longer than it may gives up with a reason and leaves the file as it was.
TEST(AuditLock, AnAppendWaitsForTheLockAndGivesUpWithAReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audit.jsonl"));
    ASSERT_FALSE(audit::appendRecord(path, numbered(1)));
    const QByteArray before = fileBytes(path);

    QLockFile other(audit::lockFilePath(path));
    ASSERT_TRUE(other.tryLock(0));
    const std::optional<QString> refused = audit::appendRecord(path, numbered(2), 100);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains(QDir::toNativeSeparators(audit::lockFilePath(path)))) << refused->toStdString();
    EXPECT_EQ(fileBytes(path), before);

    std::optional<QString> waited = QStringLiteral("not run");
    QThread* appender = QThread::create([&] { waited = audit::appendRecord(path, numbered(3), 20000); });
    appender->start();
    QThread::msleep(300);
    EXPECT_EQ(fileBytes(path), before) << "written while another held the lock";
    other.unlock();
    appender->wait();
    delete appender;
    EXPECT_FALSE(waited.has_value()) << waited->toStdString();
    const audit::History h = audit::readHistory(path);
    ASSERT_EQ(h.records.size(), 2);
    EXPECT_EQ(h.records[0].action, QStringLiteral("record 3"));
    EXPECT_EQ(h.records[0].computer, QStringLiteral("WS-ADMIN-07"));
}

// A script is kept under the SHA-256 of its exact bytes, once, whatever it holds; nothing else is
// left in the folder.
TEST(KeptScripts, KeptUnderTheHashOfTheirExactBytes)
{
    QTemporaryDir dir;
    const QString audit = dir.filePath(QStringLiteral("Velmaro/audit.jsonl"));
    QByteArray big = "\xEF\xBB\xBF$mailboxes = @(";
    for (int i = 0; i < 200000; ++i)
        big += "\"Zo\xC3\xAB " + QByteArray::number(i) + "\",";
    big += "\"last\")\r\nRemove-Mailbox -Identity $m\r\n";
    const QByteArray scripts[] = {QByteArray("Get-Mailbox\r\n"), QByteArray(), big};
    for (const QByteArray& bytes : scripts) {
        const QString source = dir.filePath(QStringLiteral("commands3.ps1"));
        writeFile(source, bytes);
        const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        for (int twice = 0; twice < 2; ++twice) {
            const audit::KeptScript kept = audit::keepScript(audit, source);
            EXPECT_TRUE(kept.error.isEmpty()) << kept.error.toStdString();
            EXPECT_EQ(kept.sha256, sha);
        }
        EXPECT_EQ(fileBytes(audit::keptScriptPath(audit, sha)), bytes);
    }
    const QStringList names = QDir(audit::scriptsFolder(audit)).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names.size(), 3) << names.join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(audit::scriptsFolder(audit)).absolutePath(), QFileInfo(audit).absolutePath());

    EXPECT_FALSE(audit::keepScript(audit, dir.filePath(QStringLiteral("missing.ps1"))).error.isEmpty());
    EXPECT_TRUE(audit::keepScript(audit, dir.filePath(QStringLiteral("missing.ps1"))).sha256.isEmpty());
}

TEST(KeptScripts, ReadBackDecodedAndCutAtTheLimit)
{
    QTemporaryDir dir;
    const QString audit = dir.filePath(QStringLiteral("audit.jsonl"));
    const QString source = dir.filePath(QStringLiteral("s.ps1"));
    writeFile(source, "\xEF\xBB\xBF$names = @('Zo\xC3\xAB')\r\nGet-Mailbox\r\n");
    const QByteArray sha = audit::keepScript(audit, source).sha256;
    ASSERT_FALSE(sha.isEmpty());

    const audit::ScriptText whole = audit::readKeptScript(audit, sha, 1 << 20);
    EXPECT_TRUE(whole.error.isEmpty());
    EXPECT_EQ(whole.text, QString::fromUtf8("$names = @('Zo\xC3\xAB')\r\nGet-Mailbox\r\n"));
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.bytes, 36);

    const audit::ScriptText part = audit::readKeptScript(audit, sha, 10);
    EXPECT_TRUE(part.cut);
    EXPECT_EQ(part.text, QStringLiteral("$names ")); // the mark read, not shown
    EXPECT_EQ(part.bytes, 36);

    const audit::ScriptText gone = audit::readKeptScript(audit, QByteArray(64, 'f'), 10);
    EXPECT_FALSE(gone.error.isEmpty());
}

// The details show every field and at most 200 values of each array, saying how many more there are.
TEST(RecordDetails, ShowsTheFieldsAndTheFirstValuesOfEachArray)
{
    struct Case {
        int values;
        bool more;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{200, false}, Case{201, true}, Case{100000, true}}) {
        audit::Record r = numbered(1);
        QJsonArray names;
        for (int i = 0; i < c.values; ++i)
            names.append(QStringLiteral("mbx%1").arg(i));
        r.rows = QJsonObject{{QStringLiteral("$mailboxes"), names}};
        r.rowCount = c.values;
        r.scriptSha256 = QByteArray(64, 'b');
        r.tally = audit::RowTally{0, 1, {{QStringLiteral("mbx0"), QStringLiteral("not found")}}};
        const QString text = audit::recordDetails(r);
        EXPECT_TRUE(text.contains(QStringLiteral("Computer: WS-ADMIN-07\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("User: jsmith@corp.example.com\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("Script SHA-256: ") + QString(64, u'b')));
        EXPECT_TRUE(text.contains(QStringLiteral("$mailboxes (%1 values):\n").arg(c.values)));
        EXPECT_TRUE(text.contains(QStringLiteral("  mbx0: not found\n")));
        const int shown = std::min(c.values, 200);
        if (shown > 0) {
            EXPECT_TRUE(text.contains(QStringLiteral("\n  mbx%1\n").arg(shown - 1)));
        }
        EXPECT_FALSE(text.contains(QStringLiteral("\n  mbx%1\n").arg(shown)));
        EXPECT_EQ(text.contains(QStringLiteral("  … and %1 more\n").arg(c.values - 200)), c.more) << c.values;
    }
}

} // namespace
