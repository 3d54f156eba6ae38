// PST exports on the simulated organisation: the file servers behind UNC paths, an export into a
// file that is there merging into it, Exchange's ten default request names, completed requests
// kept 30 days, and a share the Exchange servers cannot write failing the request.
#include "sim_org.h"
#include "sim_run.h"
#include "test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString Preamble = QStringLiteral("$session=New-PSSession -ConfigurationName Microsoft.Exchange -ConnectionUri "
                                        "http://EXSRV01.corp.example.com/powershell\r\n"
                                        "Import-PSSession $Session | Out-Null\r\n");

class SimExports : public ::testing::Test {
protected:
    SimOrg org;

    RunResult pwsh(const QString& body)
    {
        const QString path = org.tmpPath() + QStringLiteral("/commands.ps1");
        testenv::writeAll(path, (Preamble + body + QStringLiteral("\r\n")).toUtf8());
        RunResult r =
            runProgram(QStringLiteral("pwsh"), {QStringLiteral("-NonInteractive"), QStringLiteral("-File"), path});
        // One line: the engine wraps messages and starts each continued line with "|".
        r.err = r.err.simplified().replace(QStringLiteral(" | "), QStringLiteral(" "));
        return r;
    }

    QJsonArray requests() const { return org.state().value(QStringLiteral("exportRequests")).toArray(); }

    QJsonObject request(const QString& name) const
    {
        for (const auto& e : requests())
            if (e.toObject().value(QStringLiteral("name")).toString() == name)
                return e.toObject();
        return {};
    }

    QString share(const QString& relative) const { return org.sharesPath() + u'/' + relative; }

    QJsonArray merges() const
    {
        QJsonArray out;
        for (const auto& e : org.journal())
            if (e.toObject().value(QStringLiteral("event")).toString() == u"MailboxExportMerged")
                out.append(e.toObject().value(QStringLiteral("details")));
        return out;
    }

    // Requests of one mailbox as if made earlier: completed `daysAgo` days ago under the names given.
    void plantCompleted(const QString& alias, const QStringList& names, int daysAgo)
    {
        QJsonObject state = org.state();
        QJsonArray list = state.value(QStringLiteral("exportRequests")).toArray();
        const QString when =
            QDateTime::currentDateTime().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        for (const QString& name : names)
            list.append(
                QJsonObject{{QStringLiteral("name"), name},
                            {QStringLiteral("mailbox"), org.mailboxGuid(alias)},
                            {QStringLiteral("filePath"), QStringLiteral("\\\\fs01\\pst\\old.pst")},
                            {QStringLiteral("status"), QStringLiteral("Completed")},
                            {QStringLiteral("requestGuid"), QStringLiteral("00000000-0000-0000-0000-000000000001")},
                            {QStringLiteral("created"), when},
                            {QStringLiteral("completed"), when}});
        state.insert(QStringLiteral("exportRequests"), list);
        testenv::writeAll(org.statePath(), QJsonDocument(state).toJson());
    }
};

TEST_F(SimExports, AnExportWritesItsFileAndASecondOneIntoTheSameFileMergesIntoIt)
{
    // The file's name in another letter case is the same file, as on a Windows file server.
    const RunResult r =
        pwsh(QStringLiteral("New-MailboxExportRequest -Mailbox aschmidt -FilePath '\\\\fs01\\pst\\Anna.pst' "
                            "-Confirm:$false | Out-Null\r\n"
                            "New-MailboxExportRequest -Mailbox bjones -FilePath '\\\\FS01\\PST\\ANNA.pst' "
                            "-Confirm:$false | Out-Null\r\n"
                            "Get-MailboxExportRequest | ForEach-Object { 'req|' + $_.Name + '|' + $_.Status }"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(testenv::readAll(share(QStringLiteral("fs01/pst/Anna.pst"))))
                                  .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(org.mailboxGuid(QStringLiteral("aschmidt"))));
    EXPECT_TRUE(lines[1].contains(org.mailboxGuid(QStringLiteral("bjones"))));
    EXPECT_EQ(QDir(share(QStringLiteral("fs01/pst"))).entryList(QDir::Files), QStringList{QStringLiteral("Anna.pst")});
    const QJsonArray merged = merges();
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].toObject().value(QStringLiteral("Mailbox")).toString(),
              org.mailboxGuid(QStringLiteral("bjones")));
    EXPECT_EQ(merged[0].toObject().value(QStringLiteral("FilePath")).toString(),
              QStringLiteral("\\\\FS01\\PST\\ANNA.pst"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("req|MailboxExport|Completed"))) << r.out.toStdString();
}

TEST_F(SimExports, SharesTheExchangeServersCannotWriteFailTheRequestWithoutAnError)
{
    QDir().mkpath(share(QStringLiteral("fs01/locked")));
    testenv::writeAll(share(QStringLiteral("fs01/locked.access")), "exchange-cannot-write\n");
    const struct {
        const char* path;
        const char* failure;
    } cases[] = {
        {"\\\\fs01\\locked\\a.pst", "Access to the path '\\\\fs01\\locked\\a.pst' is denied."},
        {"\\\\fs01\\missing\\a.pst", "Could not find a part of the path '\\\\fs01\\missing\\a.pst'."},
        {"\\\\fs02\\pst\\a.pst", "Could not find a part of the path '\\\\fs02\\pst\\a.pst'."},
        {"\\\\fs01\\pst\\no folder\\a.pst", "Could not find a part of the path '\\\\fs01\\pst\\no folder\\a.pst'."},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("case%1").arg(n++);
        const RunResult r =
            pwsh(QStringLiteral("New-MailboxExportRequest -Mailbox aschmidt -FilePath '%1' -Name %2 "
                                "-Confirm:$false | Out-Null\r\n"
                                "'status|' + (Get-MailboxExportRequest -Mailbox aschmidt -Name %2).Status")
                     .arg(QString::fromUtf8(c.path), name));
        ASSERT_EQ(r.exitCode, 0) << c.path;
        // MRS fails the request later: creating it is no error.
        EXPECT_TRUE(r.err.isEmpty()) << c.path << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("status|Failed"))) << c.path << ": " << r.out.toStdString();
        EXPECT_EQ(request(name).value(QStringLiteral("failureMessage")).toString(), QString::fromUtf8(c.failure));
    }
    EXPECT_TRUE(QDir(share(QStringLiteral("fs01/locked"))).isEmpty());
}

TEST_F(SimExports, TenDefaultNamesPerMailboxAndCompletedRequestsKeepThemThirtyDays)
{
    const QString names =
        QStringLiteral("(Get-MailboxExportRequest -Mailbox aschmidt | ForEach-Object Name) -join ','");
    // Nine names held by requests completed within the age limit, one by a request past it, which
    // Exchange has removed by now.
    QStringList held{QStringLiteral("MailboxExport")};
    for (int i = 1; i < 9; ++i)
        held << QStringLiteral("MailboxExport%1").arg(i);
    plantCompleted(QStringLiteral("aschmidt"), held, 29);
    plantCompleted(QStringLiteral("aschmidt"), {QStringLiteral("MailboxExport9")}, 31);
    RunResult r = pwsh(QStringLiteral("'names|' + (") + names + u')');
    EXPECT_TRUE(r.out.contains(QStringLiteral("names|") + held.join(u',') + u'\n')) << r.out.toStdString();

    // The tenth default name is free again; an eleventh request without a name of its own fails.
    r = pwsh(
        QStringLiteral("New-MailboxExportRequest -Mailbox aschmidt -FilePath '\\\\fs01\\pst\\a.pst' "
                       "-Confirm:$false | ForEach-Object { 'made|' + $_.Name }\r\n"
                       "New-MailboxExportRequest -Mailbox aschmidt -FilePath '\\\\fs01\\pst\\b.pst' -Confirm:$false\r\n"
                       "'after|' + $?"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("made|MailboxExport9"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("after|False"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("the default names MailboxExport through MailboxExport9 are all in use")))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(share(QStringLiteral("fs01/pst/b.pst"))));

    // A name of its own works, once per mailbox; another mailbox may use it too.
    r = pwsh(QStringLiteral("New-MailboxExportRequest -Mailbox aschmidt -FilePath '\\\\fs01\\pst\\c.pst' -Name 'Run 1' "
                            "-Confirm:$false | Out-Null\r\n"
                            "New-MailboxExportRequest -Mailbox bjones -FilePath '\\\\fs01\\pst\\d.pst' -Name 'Run 1' "
                            "-Confirm:$false | Out-Null\r\n"
                            "New-MailboxExportRequest -Mailbox aschmidt -FilePath '\\\\fs01\\pst\\e.pst' -Name 'run 1' "
                            "-Confirm:$false | Out-Null\r\n"
                            "'one|' + @(Get-MailboxExportRequest -Mailbox aschmidt -Name 'Run 1').Count"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("Name 'run 1' is already in use by another export request")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("one|1"))) << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(share(QStringLiteral("fs01/pst/d.pst"))));
    EXPECT_FALSE(QFile::exists(share(QStringLiteral("fs01/pst/e.pst"))));
}

TEST_F(SimExports, TheWorkstationSeesTheSharesAsWindowsDoes)
{
    QDir().mkpath(share(QStringLiteral("fs01/hidden")));
    testenv::writeAll(share(QStringLiteral("fs01/hidden.access")), "workstation-cannot-read\n");
    testenv::writeAll(share(QStringLiteral("fs01/hidden/x.pst")), "x");
    testenv::writeAll(share(QStringLiteral("fs01/pst/Bob Jones.pst")), "x");
    const RunResult r = pwsh(QStringLiteral(
        "foreach ($f in '\\\\FS01\\Pst', '\\\\fs01\\hidden', '\\\\fs01\\nope', '\\\\fs02\\pst') { try { 'list|' + $f + "
        "'|' + (@(Get-ChildItem -LiteralPath $f -ErrorAction Stop | ForEach-Object Name) -join ',') } catch { 'fail|' "
        "+ $_.Exception.Message } }\r\n"
        "'test|' + (Test-Path -LiteralPath '\\\\fs01\\pst\\BOB JONES.pst') + (Test-Path -LiteralPath "
        "'\\\\fs01\\hidden\\x.pst') + (Test-Path -LiteralPath '\\\\fs01\\pst\\none.pst')\r\n"
        "New-MailboxExportRequest -Mailbox aschmidt -FilePath '\\\\fs01\\hidden\\a.pst' -Confirm:$false | Out-Null\r\n"
        "'status|' + (Get-MailboxExportRequest -Mailbox aschmidt).Status"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* line :
         {"list|\\\\FS01\\Pst|Bob Jones.pst", "fail|Access to the path '\\\\fs01\\hidden' is denied.",
          "fail|Cannot find path '\\\\fs01\\nope' because it does not exist.",
          "fail|Cannot find path '\\\\fs02\\pst' because it does not exist.", "test|TrueFalseFalse",
          // What the administrator cannot read, the Exchange servers may still write.
          "status|Completed"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << line << "\n" << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(share(QStringLiteral("fs01/hidden/a.pst"))));
}

TEST_F(SimExports, WithoutSharesAnExportIsOnlyQueuedAndNoUncPathIsReached)
{
    testenv::ScopedEnv none("EXCHANGE_SIM_SHARES", std::nullopt);
    const RunResult r = pwsh(QStringLiteral(
        "New-MailboxExportRequest -Mailbox aschmidt -FilePath '\\\\fs01\\pst\\a.pst' -Confirm:$false | Out-Null\r\n"
        "'status|' + (Get-MailboxExportRequest -Mailbox aschmidt).Status\r\n"
        "'test|' + (Test-Path -LiteralPath '\\\\fs01\\pst')"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("status|Queued"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("test|False"))) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(share(QStringLiteral("fs01/pst/a.pst"))));
}

} // namespace
