// Move and export requests as the Mailbox Replication service runs them: progress between calls of
// the statistics cmdlets, stalls with Exchange's StatusDetail, failures, and Suspend-, Resume- and
// Set- for both kinds of request, accepted and refused. The organisation is orgs/monitor.json, the
// fixture plus requests in every state (gen-org --monitor).
#include "sim_org.h"
#include "sim_run.h"
#include "test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <ostream>

namespace {

const QString Preamble = QStringLiteral("$session=New-PSSession -ConfigurationName Microsoft.Exchange -ConnectionUri "
                                        "http://EXSRV01.corp.example.com/powershell\r\n"
                                        "Import-PSSession $Session | Out-Null\r\n");

// One line per statistics row: alias|Status|StatusDetail|PercentComplete|BytesTransferred|LastUpdateTimestamp ticks.
const QString MoveRows =
    QStringLiteral("Get-MoveRequest -ResultSize Unlimited | Get-MoveRequestStatistics | ForEach-Object { 'row|' + "
                   "$_.Alias + '|' + $_.Status + '|' + $_.StatusDetail + '|' + $_.PercentComplete + '|' + "
                   "$_.BytesTransferred + '|' + $_.LastUpdateTimestamp.Ticks }\r\n");

struct Row {
    QString status, detail;
    int percent = -1;
    QString bytes, updated;
    bool operator==(const Row&) const = default;
    friend void PrintTo(const Row& r, std::ostream* os)
    {
        *os << (QStringList{r.status, r.detail, QString::number(r.percent), r.bytes, r.updated}.join(u'|'))
                   .toStdString();
    }
};

class SimRequests : public ::testing::Test {
protected:
    SimOrg org{QStringLiteral("monitor.json")};

    RunResult pwsh(const QString& body)
    {
        const QString path = org.tmpPath() + QStringLiteral("/commands.ps1");
        testenv::writeAll(path, (Preamble + body + QStringLiteral("\r\n")).toUtf8());
        RunResult r =
            runProgram(QStringLiteral("pwsh"), {QStringLiteral("-NonInteractive"), QStringLiteral("-File"), path});
        r.err = r.err.simplified().replace(QStringLiteral(" | "), QStringLiteral(" "));
        return r;
    }

    // The rows of each pass over the requests, in order: passes[n][alias].
    static QList<QMap<QString, Row>> passes(const QString& out)
    {
        QList<QMap<QString, Row>> all;
        for (const QString& line : out.split(u'\n')) {
            const QStringList f = line.trimmed().split(u'|');
            if (f.size() != 7 || f[0] != u"row")
                continue;
            if (all.isEmpty() || all.last().contains(f[1]))
                all.append(QMap<QString, Row>());
            all.last().insert(f[1], Row{f[2], f[3], f[4].toInt(), f[5], f[6]});
        }
        return all;
    }

    QJsonObject move(const QString& alias) const
    {
        const QString guid = org.mailboxGuid(alias);
        for (const auto& r : org.state().value(QStringLiteral("moveRequests")).toArray())
            if (r.toObject().value(QStringLiteral("mailbox")).toString() == guid)
                return r.toObject();
        return {};
    }

    QJsonObject exportRequest(const QString& requestGuid) const
    {
        for (const auto& e : org.state().value(QStringLiteral("exportRequests")).toArray())
            if (e.toObject().value(QStringLiteral("requestGuid")).toString() == requestGuid)
                return e.toObject();
        return {};
    }
};

TEST_F(SimRequests, EachStatisticsCallMovesARequestOnAsItsSettingsSay)
{
    // Three passes in one run, then a fourth in the next: the progress is kept in the state.
    const RunResult first = pwsh(MoveRows + MoveRows + MoveRows);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.err.isEmpty()) << first.err.toStdString();
    const RunResult second = pwsh(MoveRows);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    QList<QMap<QString, Row>> p = passes(first.out) + passes(second.out);
    ASSERT_EQ(p.size(), 4) << first.out.toStdString();

    // Progressing: 10 % → 30, 50, 70, 90, with the bytes and the time stamp moving.
    QList<int> percents;
    for (const auto& pass : p)
        percents << pass[QStringLiteral("soneil")].percent;
    EXPECT_EQ(percents, QList<int>({30, 50, 70, 90}));
    EXPECT_EQ(p[0][QStringLiteral("soneil")].detail, QStringLiteral("CopyingMessages"));
    EXPECT_NE(p[0][QStringLiteral("soneil")].bytes, p[1][QStringLiteral("soneil")].bytes);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d+(\.\d+)? [KMG]?B \([\d,]+ bytes\)$)"))
                    .match(p[0][QStringLiteral("soneil")].bytes)
                    .hasMatch())
        << p[0][QStringLiteral("soneil")].bytes.toStdString();

    // Throttled: stays at 30 % under Exchange's stall detail, but the service keeps touching it.
    for (const auto& pass : p) {
        EXPECT_EQ(pass[QStringLiteral("tnovak")].status, QStringLiteral("InProgress"));
        EXPECT_EQ(pass[QStringLiteral("tnovak")].detail, QStringLiteral("StalledDueToTarget_MdbAvailability"));
        EXPECT_EQ(pass[QStringLiteral("tnovak")].percent, 30);
    }
    EXPECT_NE(p[0][QStringLiteral("tnovak")].updated, p[3][QStringLiteral("tnovak")].updated);

    // Stuck: not one value changes, its time stamp included.
    for (const auto& pass : p)
        EXPECT_EQ(pass[QStringLiteral("cbernard")], p[0][QStringLiteral("cbernard")]);
    EXPECT_EQ(p[0][QStringLiteral("cbernard")].detail, QStringLiteral("CopyingMessages"));

    // A stall of two calls, then on its way again.
    QStringList details;
    percents.clear();
    for (const auto& pass : p) {
        details << pass[QStringLiteral("mbrown")].detail;
        percents << pass[QStringLiteral("mbrown")].percent;
    }
    EXPECT_EQ(details, QStringList({QStringLiteral("StalledDueToTarget_DiskLatency"),
                                    QStringLiteral("StalledDueToTarget_DiskLatency"), QStringLiteral("CopyingMessages"),
                                    QStringLiteral("CopyingMessages")}));
    EXPECT_EQ(percents, QList<int>({20, 20, 45, 70}));

    // Failing at 50 %: 40, then Failed with the failure's detail, staying there.
    QStringList states;
    for (const auto& pass : p)
        states << pass[QStringLiteral("pdangelo")].status + u' ' +
                      QString::number(pass[QStringLiteral("pdangelo")].percent);
    EXPECT_EQ(states, QStringList({QStringLiteral("InProgress 40"), QStringLiteral("Failed 50"),
                                   QStringLiteral("Failed 50"), QStringLiteral("Failed 50")}));
    EXPECT_EQ(p[1][QStringLiteral("pdangelo")].detail, QStringLiteral("FailedOther"));
    const QJsonObject failedNow = move(QStringLiteral("pdangelo"));
    EXPECT_EQ(failedNow.value(QStringLiteral("failureType")).toString(),
              QStringLiteral("TooManyBadItemsPermanentException"));
    EXPECT_EQ(failedNow.value(QStringLiteral("badItemsEncountered")).toInt(), 25);

    // Held before completion: 90, then AutoSuspended at 95 %.
    states.clear();
    for (const auto& pass : p)
        states << pass[QStringLiteral("jdavis")].status + u' ' +
                      QString::number(pass[QStringLiteral("jdavis")].percent);
    EXPECT_EQ(states, QStringList({QStringLiteral("InProgress 90"), QStringLiteral("AutoSuspended 95"),
                                   QStringLiteral("AutoSuspended 95"), QStringLiteral("AutoSuspended 95")}));

    // Requests without settings, or suspended, failed and completing ones, stay as they are.
    for (const char* alias : {"sdurand", "lpetit", "jmoreau", "claurent", "ilarsen", "dthomas"})
        EXPECT_EQ(p[3][QString::fromLatin1(alias)], p[0][QString::fromLatin1(alias)]) << alias;
    EXPECT_EQ(p[0][QStringLiteral("jmoreau")].status, QStringLiteral("CompletionInProgress"));
}

TEST_F(SimRequests, TheMonitorsPropertiesArriveInExchangesFormsAndTheReportOnlyOnRequest)
{
    const RunResult r = pwsh(
        QStringLiteral(
            "$s = Get-MoveRequestStatistics -Identity %1\r\n"
            "'type|' + $s.PSObject.TypeNames[0]\r\n"
            "foreach ($p in "
            "'DisplayName','Alias','BatchName','Status','StatusDetail','PercentComplete','ItemsTransferred',"
            "'TotalMailboxItemCount','BadItemsEncountered','LargeItemsEncountered','SourceDatabase','TargetDatabase',"
            "'FailureType','RequestGuid','MailboxIdentity','BadItemLimit') { 'prop|' + $p + '|' + $s.$p }\r\n"
            "'message|' + $s.Message\r\n"
            "'report|' + ($null -eq $s.Report)\r\n"
            "'withreport|' + (Get-MoveRequestStatistics -Identity %1 -IncludeReport).Report.GetType().Name\r\n"
            "(Get-MoveRequestStatistics -Identity %1 -IncludeReport).Report")
            .arg(org.mailboxGuid(QStringLiteral("lpetit"))));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    QMap<QString, QString> props;
    for (const QString& line : r.out.split(u'\n')) {
        const QStringList f = line.trimmed().split(u'|');
        if (f.size() == 3 && f[0] == u"prop")
            props.insert(f[1], f[2]);
    }
    EXPECT_TRUE(r.out.contains(QStringLiteral(
        "type|Deserialized.Microsoft.Exchange.Management.MailboxReplicationService.MoveRequestStatistics")));
    EXPECT_EQ(props[QStringLiteral("DisplayName")], QStringLiteral("Louis Petit"));
    EXPECT_EQ(props[QStringLiteral("BatchName")], QStringLiteral("Rebalance 2026-12"));
    EXPECT_EQ(props[QStringLiteral("Status")], QStringLiteral("Failed"));
    EXPECT_EQ(props[QStringLiteral("StatusDetail")], QStringLiteral("FailedOther"));
    EXPECT_EQ(props[QStringLiteral("PercentComplete")], QStringLiteral("40"));
    EXPECT_EQ(props[QStringLiteral("ItemsTransferred")], QStringLiteral("760")); // 40 % of 1,900
    EXPECT_EQ(props[QStringLiteral("TotalMailboxItemCount")], QStringLiteral("1900"));
    EXPECT_EQ(props[QStringLiteral("FailureType")], QStringLiteral("MapiExceptionNetworkError"));
    EXPECT_EQ(props[QStringLiteral("RequestGuid")], org.mailboxGuid(QStringLiteral("lpetit")));
    EXPECT_EQ(props[QStringLiteral("MailboxIdentity")],
              QStringLiteral("corp.example.com/Europe/Sales/Paris/Louis Petit"));
    EXPECT_EQ(props[QStringLiteral("BadItemLimit")], QStringLiteral("10"));
    EXPECT_EQ(props[QStringLiteral("SourceDatabase")], QStringLiteral("DB05"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("message|Error: MapiExceptionNetworkError: Unable to make connection")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("report|True")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("withreport|String")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("'CORP\\Administrator' created request."))) << r.out.toStdString();
}

TEST_F(SimRequests, SuspendAndResumeAcceptWhatTheReferenceAllowsAndRefuseTheRest)
{
    // Each case runs on its own, by the request's GUID.
    const struct {
        const char* call;
        const char* alias;
        const char* statusAfter; // the request's status after the call
        const char* error;       // a part of the error, or nullptr
        const char* warning;
    } cases[] = {
        {"Suspend-MoveRequest -SuspendComment 'Resume after 10 P.M.'", "soneil", "Suspended", nullptr, nullptr},
        {"Suspend-MoveRequest", "jmoreau", "CompletionInProgress",
         "can't be suspended because its status is CompletionInProgress", nullptr},
        {"Suspend-MoveRequest", "claurent", "Completed", "can't be suspended because its status is Completed", nullptr},
        {"Suspend-MoveRequest", "sdurand", "Suspended", nullptr, "is already suspended"},
        {"Resume-MoveRequest", "sdurand", "Queued", nullptr, nullptr},
        {"Resume-MoveRequest", "lpetit", "Queued", nullptr, nullptr},
        {"Resume-MoveRequest", "ljackson", "Queued", nullptr, nullptr},
        {"Resume-MoveRequest", "tnovak", "InProgress", "can't be resumed because its status is InProgress", nullptr},
        {"Resume-MoveRequest", "claurent", "Completed", "can't be resumed because its status is Completed", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.alias);
        org.clearJournal();
        const QString guid = org.mailboxGuid(QString::fromLatin1(c.alias));
        const RunResult r =
            pwsh(QStringLiteral("%1 -Identity %2 -Confirm:$false").arg(QString::fromLatin1(c.call), guid));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        if (c.error)
            EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.error))) << r.err.toStdString();
        else if (!c.warning)
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        if (c.warning)
            EXPECT_TRUE(r.out.contains(QString::fromLatin1(c.warning)) ||
                        r.err.contains(QString::fromLatin1(c.warning)))
                << r.out.toStdString();
        EXPECT_EQ(move(QString::fromLatin1(c.alias)).value(QStringLiteral("status")).toString(),
                  QString::fromLatin1(c.statusAfter));
        const QJsonArray calls = org.calls(QString::fromLatin1(c.call).section(u' ', 0, 0));
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].toObject()[QStringLiteral("parameters")].toObject()[QStringLiteral("Identity")].toString(),
                  guid);
    }
    // The suspend comment is what the statistics' Message ends with (Resume-MoveRequest's example filters on it);
    // the failure is gone from the resumed request.
    const RunResult r =
        pwsh(QStringLiteral("(Get-MoveRequestStatistics %1).Message").arg(org.mailboxGuid(QStringLiteral("soneil"))));
    EXPECT_TRUE(r.out.trimmed().endsWith(QStringLiteral("Resume after 10 P.M."))) << r.out.toStdString();
    EXPECT_FALSE(move(QStringLiteral("lpetit")).contains(QStringLiteral("failureType")));

    // A resumed request runs again; held with -SuspendWhenReadyToComplete it stops at 95 %.
    const RunResult held = pwsh(QStringLiteral("Resume-MoveRequest %1 -SuspendWhenReadyToComplete -Confirm:$false\r\n"
                                               "1..3 | ForEach-Object { $s = Get-MoveRequestStatistics %1; "
                                               "'st|' + $s.Status + '|' + $s.PercentComplete }")
                                    .arg(org.mailboxGuid(QStringLiteral("jdavis"))));
    EXPECT_TRUE(held.err.contains(QStringLiteral("can't be resumed because its status is InProgress")))
        << held.err.toStdString();
    const RunResult again = pwsh(QStringLiteral("1..4 | ForEach-Object { $s = Get-MoveRequestStatistics %1; "
                                                "'st|' + $s.Status + '|' + $s.PercentComplete }")
                                     .arg(org.mailboxGuid(QStringLiteral("lpetit"))));
    EXPECT_TRUE(again.out.contains(QStringLiteral("st|InProgress|40"))) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("st|InProgress|70"))) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("st|CompletionInProgress|95"))) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("st|Completed|100"))) << again.out.toStdString();
}

TEST_F(SimRequests, SetMoveRequestChecksTheBadItemLimitAndKeepsIt)
{
    const QString guid = org.mailboxGuid(QStringLiteral("pdangelo"));
    const struct {
        const char* args;
        const char* error;
        const char* warning;
        const char* limitAfter; // as Get-MoveRequestStatistics shows it
    } cases[] = {
        {"-BadItemLimit 60",
         "When BadItemLimit is specified as greater than 50, the AcceptLargeDataLoss parameter must "
         "also be specified.",
         nullptr, "10"},
        {"-BadItemLimit 60 -WhatIf", "When BadItemLimit is specified as greater than 50", nullptr, "10"},
        {"-BadItemLimit 30 -WhatIf", nullptr, nullptr, "10"},
        {"-BadItemLimit 30", nullptr, nullptr, "30"},
        {"-BadItemLimit 30", nullptr, "no settings of", "30"},
        {"-BadItemLimit Unlimited -AcceptLargeDataLoss", nullptr, nullptr, "Unlimited"},
        {"-BadItemLimit -1", "Cannot process argument transformation", nullptr, "Unlimited"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = pwsh(QStringLiteral("Set-MoveRequest -Identity %1 %2 -Confirm:$false\r\n"
                                                "'limit|' + (Get-MoveRequestStatistics %1).BadItemLimit")
                                     .arg(guid, QString::fromLatin1(c.args)));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        if (c.error)
            EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.error))) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        if (c.warning)
            EXPECT_TRUE(r.out.contains(QString::fromLatin1(c.warning))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("limit|") + QString::fromLatin1(c.limitAfter)))
            << r.out.toStdString();
    }
    const RunResult done = pwsh(QStringLiteral("Set-MoveRequest %1 -BadItemLimit 5 -Confirm:$false")
                                    .arg(org.mailboxGuid(QStringLiteral("claurent"))));
    EXPECT_TRUE(done.err.contains(QStringLiteral("can't be changed because it has completed")))
        << done.err.toStdString();
}

TEST_F(SimRequests, ExportRequestsProgressAndObeySuspendResumeAndSetByTheirGuid)
{
    const QString running = QStringLiteral("6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d01");
    const QString stalled = QStringLiteral("6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d02");
    const QString completed = QStringLiteral("6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d06");
    const QString rows = QStringLiteral(
        "Get-MailboxExportRequest | Get-MailboxExportRequestStatistics | ForEach-Object { 'row|' + $_.RequestGuid + "
        "'|' + $_.Status + '|' + $_.StatusDetail + '|' + $_.PercentComplete + '|' + $_.SourceAlias }\r\n");
    const RunResult r = pwsh(rows + rows);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("row|%1|InProgress|CopyingMessages|45|oldprojects").arg(running)));
    EXPECT_TRUE(r.out.contains(QStringLiteral("row|%1|InProgress|CopyingMessages|70|oldprojects").arg(running)));
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("row|%1|InProgress|StalledDueToSource_DiskLatency|40|hrrecords").arg(stalled)));
    EXPECT_TRUE(r.out.contains(QStringLiteral("row|%1|Completed|Completed|100|yclark").arg(completed)));

    const RunResult s =
        pwsh(QStringLiteral("Suspend-MailboxExportRequest %1 -SuspendComment 'backup window' -Confirm:$false\r\n"
                            "Suspend-MailboxExportRequest %2 -Confirm:$false\r\n"
                            "Set-MailboxExportRequest %1 -BadItemLimit 51 -Confirm:$false\r\n"
                            "Set-MailboxExportRequest %1 -BadItemLimit 51 -AcceptLargeDataLoss -Confirm:$false\r\n"
                            "(Get-MailboxExportRequestStatistics %1).Message")
                 .arg(running, completed));
    ASSERT_EQ(s.exitCode, 0) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("can't be suspended because its status is Completed")))
        << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("When BadItemLimit is specified as greater than 50")))
        << s.err.toStdString();
    EXPECT_TRUE(s.out.trimmed().endsWith(QStringLiteral("backup window"))) << s.out.toStdString();
    EXPECT_EQ(exportRequest(running).value(QStringLiteral("status")).toString(), QStringLiteral("Suspended"));
    EXPECT_EQ(exportRequest(running).value(QStringLiteral("badItemLimit")).toInt(), 51);
    EXPECT_EQ(exportRequest(completed).value(QStringLiteral("status")).toString(), QStringLiteral("Completed"));
    const QJsonArray calls = org.calls(QStringLiteral("Suspend-MailboxExportRequest"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].toObject()[QStringLiteral("parameters")].toObject()[QStringLiteral("Identity")].toString(),
              running);

    // Resumed by the request's own identity text as well; a failed export is retried.
    const RunResult back = pwsh(
        QStringLiteral(
            "Resume-MailboxExportRequest 'corp.example.com/Archive/Old Projects\\MailboxExport' -Confirm:$false\r\n"
            "Get-MailboxExportRequest -Status Failed | Resume-MailboxExportRequest -Confirm:$false\r\n"
            "Resume-MailboxExportRequest %1 -Confirm:$false")
            .arg(stalled));
    EXPECT_TRUE(back.err.contains(QStringLiteral("can't be resumed because its status is InProgress")))
        << back.err.toStdString();
    EXPECT_EQ(exportRequest(running).value(QStringLiteral("status")).toString(), QStringLiteral("Queued"));
    EXPECT_EQ(exportRequest(QStringLiteral("6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d03"))
                  .value(QStringLiteral("status"))
                  .toString(),
              QStringLiteral("Queued"));
}

TEST_F(SimRequests, WithoutTheMailboxImportExportRoleTheExportCmdletsAreMissing)
{
    QJsonObject state = org.state();
    state.insert(QStringLiteral("administratorRoles"), QJsonArray{QStringLiteral("Organization Management")});
    testenv::writeAll(org.statePath(), QJsonDocument(state).toJson());
    for (const char* cmdlet : {"Get-MailboxExportRequestStatistics", "Suspend-MailboxExportRequest",
                               "Resume-MailboxExportRequest", "Set-MailboxExportRequest"}) {
        SCOPED_TRACE(cmdlet);
        const RunResult r = pwsh(QString::fromLatin1(cmdlet) + QStringLiteral(" 6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d01"));
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(cmdlet) + QStringLiteral("' is not recognized")))
            << r.err.toStdString();
    }
    EXPECT_TRUE(org.calls(QStringLiteral("Get-MailboxExportRequestStatistics")).isEmpty());
    // The move cmdlets stay.
    const RunResult moves = pwsh(QStringLiteral("(Get-Command Suspend-MoveRequest).Name"));
    EXPECT_TRUE(moves.out.contains(QStringLiteral("Suspend-MoveRequest"))) << moves.err.toStdString();
}

TEST_F(SimRequests, TheMonitorOrganisationIsWhatGenOrgWritesAndALargeOneHasRequestsInEveryState)
{
    const QString out = org.tmpPath() + QStringLiteral("/monitor.json");
    QProcess gen;
    gen.start(testenv::sourceDir() + QStringLiteral("/tools/exchange-sim/gen-org"), {QStringLiteral("--monitor"), out});
    ASSERT_TRUE(gen.waitForFinished(600000)) << "gen-org --monitor did not end";
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(testenv::readAll(out)).object(),
              QJsonDocument::fromJson(
                  testenv::readAll(testenv::sourceDir() + QStringLiteral("/tools/exchange-sim/orgs/monitor.json")))
                  .object())
        << "orgs/monitor.json is out of date: tools/exchange-sim/gen-org --monitor "
           "tools/exchange-sim/orgs/monitor.json";

    const QString large = org.tmpPath() + QStringLiteral("/large.json");
    gen.start(testenv::sourceDir() + QStringLiteral("/tools/exchange-sim/gen-org"),
              {QStringLiteral("3000"), large, QStringLiteral("--moves"), QStringLiteral("2500")});
    ASSERT_TRUE(gen.waitForFinished(600000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    const QJsonObject state = QJsonDocument::fromJson(testenv::readAll(large)).object();
    const QJsonArray moves = state.value(QStringLiteral("moveRequests")).toArray();
    EXPECT_EQ(moves.size(), 2500);
    QMap<QString, int> byState;
    QSet<QString> mailboxes;
    for (const auto& m : moves) {
        const QJsonObject o = m.toObject();
        QString key = o.value(QStringLiteral("status")).toString();
        if (o.value(QStringLiteral("progress")).toObject().contains(QStringLiteral("stallAtPercent")))
            key += QStringLiteral(" stalled");
        else if (o.value(QStringLiteral("progress")).toObject().value(QStringLiteral("percentPerCall")).toInt() > 0)
            key += QStringLiteral(" moving");
        ++byState[key];
        mailboxes.insert(o.value(QStringLiteral("mailbox")).toString());
    }
    EXPECT_EQ(mailboxes.size(), 2500) << "one request per mailbox";
    for (const char* k : {"Completed", "InProgress", "InProgress moving", "InProgress stalled", "Queued moving",
                          "Failed", "Suspended", "AutoSuspended", "CompletionInProgress"})
        EXPECT_GT(byState.value(QString::fromLatin1(k)), 100) << k;
}

} // namespace
