// What a remote session hands a script that a local object would not: nested collections as text,
// a cancelled move that lingers, and an Exchange 2010 server whose completed moves a newer server
// must not clear. Scripts run through the pwsh stand-in, as the console runs them.
#include "sim_org.h"
#include "sim_run.h"
#include "test_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct PwshRun {
    int exitCode = -1;
    QStringList lines; // standard output, one entry a line, blank ones left out
    QString err;
};

PwshRun pwsh(const SimOrg& org, const QString& body, const QString& server = QStringLiteral("EXSRV01"))
{
    const QString path = org.tmpPath() + QStringLiteral("/commands.ps1");
    testenv::writeAll(path, (QStringLiteral("$session=New-PSSession -ConfigurationName Microsoft.Exchange "
                                            "-ConnectionUri http://%1/powershell\r\nImport-PSSession $Session | "
                                            "Out-Null\r\n")
                                 .arg(server) +
                             body + QStringLiteral("\r\nRemove-PSSession $session\r\n"))
                                .toUtf8());
    const RunResult ran =
        runProgram(QStringLiteral("pwsh"), {QStringLiteral("-NonInteractive"), QStringLiteral("-File"), path});
    PwshRun r;
    r.exitCode = ran.exitCode;
    for (const QString& line : ran.out.split(u'\n'))
        if (!line.trimmed().isEmpty())
            r.lines << line.trimmed();
    r.err = ran.err;
    return r;
}

bool hasMailbox(const SimOrg& org, const QString& alias)
{
    for (const auto& m : org.state()[QStringLiteral("mailboxes")].toArray())
        if (m.toObject()[QStringLiteral("alias")].toString() == alias)
            return true;
    return false;
}

TEST(RemoteShape, NestedCollectionsArriveAsTheirEntriesText)
{
    SimOrg org;
    const PwshRun r = pwsh(
        org, QStringLiteral("$c = Get-ServerComponentState -Identity EXSRV02 -Component ImapProxy\r\n"
                            "$c.pstypenames[0]\r\n"
                            "foreach ($e in @($c.LocalStates) + @($c.RemoteStates)) { \"$($e.GetType().Name)|$e\" }\r\n"
                            "\"requester property: [$($c.LocalStates[0].Requester)]\"\r\n"
                            "$p = @(Get-MailboxPermission -Identity aschmidt)[0]\r\n"
                            "\"rights: $($p.AccessRights[0].GetType().Name)\""));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString entry = QStringLiteral("String|[Requester: Maintenance] [State: Inactive] [Timestamp: 11/20/2026 "
                                         "8:00:00 AM]");
    EXPECT_EQ(r.lines,
              QStringList({QStringLiteral("Deserialized.Microsoft.Exchange.Management.Tasks."
                                          "ServerComponentStatePresentationObject"),
                           entry, entry, QStringLiteral("requester property: []"), QStringLiteral("rights: String")}));
}

TEST(RemoteShape, ACancelledRunningMoveLingersForTheDelay)
{
    SimOrg org;
    testenv::ScopedEnv delay("EXCHANGE_SIM_MOVE_REMOVAL_DELAY", QStringLiteral("2"));
    const PwshRun r = pwsh(org, QStringLiteral("Remove-MoveRequest -Identity ilarsen -Confirm:$false\r\n"
                                               "Remove-MoveRequest -Identity dthomas -Confirm:$false\r\n"
                                               "\"at once: $((Get-MoveRequest -Identity ilarsen).Status) "
                                               "$(@(Get-MoveRequest).Count)\"\r\n"
                                               "Start-Sleep -Milliseconds 2500\r\n"
                                               "\"later: $(@(Get-MoveRequest).Count)\""));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Five requests: the Queued one goes at once, the running one after the delay.
    EXPECT_EQ(r.lines, QStringList({QStringLiteral("at once: InProgress 4"), QStringLiteral("later: 3")}));
    EXPECT_EQ(org.state()[QStringLiteral("moveRequests")].toArray().size(), 3) << "kept no longer than needed";
}

TEST(RemoteShape, ACompletedExchange2010MoveClearedByANewerServerDeletesTheMailbox)
{
    struct Case {
        const char* server;
        const char* alias;
        bool mailboxKept;
    };
    const Case cases[] = {
        {"EXSRV01", "wlegacy", false}, // a 2010 move cleared by Exchange 2016's cmdlet
        {"EXSRV10", "wlegacy", true},  // cleared on the 2010 server itself
        {"EXSRV01", "jmartin", true},  // a move of the newer servers
    };
    for (const Case& c : cases) {
        SimOrg org{SimOrg::Exchange2010{}};
        const PwshRun r = pwsh(org,
                               QStringLiteral("(Get-ExchangeServer -Identity EXSRV10).AdminDisplayVersion\r\n"
                                              "Remove-MoveRequest -Identity %1 -Confirm:$false")
                                   .arg(QString::fromLatin1(c.alias)),
                               QString::fromLatin1(c.server));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.lines, QStringList({QStringLiteral("Version 14.3 (Build 123.4)")}));
        EXPECT_EQ(hasMailbox(org, QString::fromLatin1(c.alias)), c.mailboxKept) << c.server << " " << c.alias;
    }
}

} // namespace
