#include "monitor_actions.h"
#include "query_catalogue.h"

#include "print_qstring.h"
#include "what_if_calls.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <vector>

using actions::ActionPlan;
using actions::MonitorAction;
using actions::MonitorInput;
using actions::MonitorKind;

namespace {

namespace cols = queries::monitor_columns;

// A monitor row: its name, Status and GUID where the monitors put them.
QStringList monitorRow(const QString& name, const QString& status, const QString& guid)
{
    QStringList row(cols::Count);
    row[cols::State] = QStringLiteral("In progress");
    row[cols::Name] = name;
    row[cols::Status] = status;
    row[cols::Guid] = guid;
    return row;
}

quoting::SelectedRows rowsOf(const std::vector<QStringList>& table)
{
    return {int(table.size()), [table](int row, int column) { return table.at(size_t(row)).value(column); }};
}

MonitorInput input(MonitorAction action, MonitorKind kind, const std::vector<QStringList>& table)
{
    MonitorInput in;
    in.action = action;
    in.kind = kind;
    in.rows = rowsOf(table);
    return in;
}

const std::vector<QStringList> twoRows = {
    monitorRow(QStringLiteral("Ann O'Neil"), QStringLiteral("InProgress"),
               QStringLiteral("0d6f3a52-1b43-4a43-9f7e-0c1b2a3d4e5f")),
    monitorRow(QStringLiteral("Bob"), QStringLiteral("Suspended"),
               QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7")),
};

TEST(MonitorActions, TheMenuKnowsTheMonitorsByTheirFirstTwoHeaders)
{
    EXPECT_EQ(actions::monitorKindOf(QStringLiteral("State"), QStringLiteral("DisplayName")), MonitorKind::Move);
    EXPECT_EQ(actions::monitorKindOf(QStringLiteral("State"), QStringLiteral("Name")), MonitorKind::Export);
    EXPECT_FALSE(actions::monitorKindOf(QStringLiteral("DisplayName"), QStringLiteral("Alias"))); // Move Requests
    EXPECT_FALSE(actions::monitorKindOf(QStringLiteral("State"), QStringLiteral("Other")));

    using Items = std::array<bool, actions::MonitorActionCount>;
    EXPECT_EQ(actions::monitorItems(MonitorKind::Move, 1), (Items{true, true, true, true, true}));
    EXPECT_EQ(actions::monitorItems(MonitorKind::Move, 2), (Items{true, true, true, true, false}));
    // Holding before completion is Resume-MoveRequest's alone.
    EXPECT_EQ(actions::monitorItems(MonitorKind::Export, 1), (Items{true, true, false, true, true}));
    EXPECT_EQ(actions::monitorItems(MonitorKind::Export, 0), Items{});
}

TEST(MonitorActions, EachActionCallsItsCmdletOnEveryRowByGuidAndTestRunsWithWhatIf)
{
    const struct {
        MonitorAction action;
        MonitorKind kind;
        const char* call;  // in the real body
        const char* check; // in the read-back
    } cases[] = {
        {MonitorAction::Suspend, MonitorKind::Move,
         "foreach($request in $requests) {Suspend-MoveRequest -Identity $request -SuspendComment $suspendComment "
         "-Confirm:$False}",
         "Get-MoveRequest -Identity $request"},
        {MonitorAction::Resume, MonitorKind::Move,
         "foreach($request in $requests) {Resume-MoveRequest -Identity $request -Confirm:$False}",
         "Get-MoveRequest -Identity $request"},
        {MonitorAction::ResumeHold, MonitorKind::Move,
         "foreach($request in $requests) {Resume-MoveRequest -Identity $request -SuspendWhenReadyToComplete "
         "-Confirm:$False}",
         "Get-MoveRequest -Identity $request"},
        {MonitorAction::SetBadItemLimit, MonitorKind::Move,
         "foreach($request in $requests) {Set-MoveRequest -Identity $request -BadItemLimit $badItemLimit "
         "-Confirm:$False}",
         "Get-MoveRequestStatistics -Identity $request"},
        {MonitorAction::Suspend, MonitorKind::Export,
         "foreach($request in $requests) {Suspend-MailboxExportRequest -Identity $request -SuspendComment "
         "$suspendComment -Confirm:$False}",
         "Get-MailboxExportRequest -Identity $request"},
        {MonitorAction::Resume, MonitorKind::Export,
         "foreach($request in $requests) {Resume-MailboxExportRequest -Identity $request -Confirm:$False}",
         "Get-MailboxExportRequest -Identity $request"},
        {MonitorAction::SetBadItemLimit, MonitorKind::Export,
         "foreach($request in $requests) {Set-MailboxExportRequest -Identity $request -BadItemLimit $badItemLimit "
         "-Confirm:$False}",
         "Get-MailboxExportRequestStatistics -Identity $request"},
    };
    const std::vector<QStringList> rows = {twoRows[0], twoRows[0]};
    for (const auto& c : cases) {
        MonitorInput in = input(c.action, c.kind, rows);
        in.limit = QStringLiteral("10");
        const ActionPlan plan = actions::planMonitorAction(in);
        ASSERT_EQ(plan.kind, ActionPlan::Kind::Run) << c.call;
        const QStringList body = plan.bodyLines.text();
        // The rows by GUID, every value in apostrophes with its own apostrophes doubled.
        EXPECT_EQ(body.at(0).toStdString(), "$requests = @('0d6f3a52-1b43-4a43-9f7e-0c1b2a3d4e5f',"
                                            "'0d6f3a52-1b43-4a43-9f7e-0c1b2a3d4e5f')");
        EXPECT_EQ(body.at(1).toStdString(), "$names = @('Ann O''Neil','Ann O''Neil')");
        EXPECT_TRUE(body.contains(QString::fromUtf8(c.call))) << body.join(u'\n').toStdString();
        EXPECT_TRUE(plan.checkLines.join(u'\n').contains(QString::fromUtf8(c.check))) << c.check;
        EXPECT_TRUE(plan.confirmation.has_value());
        EXPECT_EQ(plan.rowCount, 2);
        // The test run's body: -WhatIf on the changing call, nothing else changed.
        EXPECT_EQ(whatIfFaults(plan.testBodyLines.text()), QStringList()) << c.call;
        EXPECT_NE(plan.testBodyLines.text(), body);
        // The session is asked for what the script uses before it changes anything.
        EXPECT_TRUE(plan.needs().contains(QString::fromUtf8(c.call).section(u'{', 1).section(u' ', 0, 0)));
    }
}

TEST(MonitorActions, SuspensionOfACompletingOrCompletedRowIsRefusedNamingTheRows)
{
    std::vector<QStringList> rows = twoRows;
    rows.push_back(monitorRow(QStringLiteral("Cy"), QStringLiteral("CompletionInProgress"), QStringLiteral("g-cy")));
    rows.push_back(monitorRow(QStringLiteral("Di"), QStringLiteral("Completed"), QStringLiteral("g-di")));
    rows.push_back(monitorRow(QStringLiteral("Ed"), QStringLiteral("CompletedWithWarning"), QStringLiteral("g-ed")));
    const ActionPlan plan = actions::planMonitorAction(input(MonitorAction::Suspend, MonitorKind::Move, rows));
    ASSERT_EQ(plan.kind, ActionPlan::Kind::Refused);
    EXPECT_TRUE(plan.bodyLines.text().isEmpty());
    for (const char* named :
         {"Cy (g-cy): CompletionInProgress", "Di (g-di): Completed", "Ed (g-ed): CompletedWithWarning"})
        EXPECT_TRUE(plan.error.contains(QString::fromUtf8(named))) << plan.error.toStdString();
    EXPECT_FALSE(plan.error.contains(u"Ann"));
    // Resuming the same rows is Exchange's to judge.
    EXPECT_EQ(actions::planMonitorAction(input(MonitorAction::Resume, MonitorKind::Move, rows)).kind,
              ActionPlan::Kind::Run);
}

TEST(MonitorActions, TheCommentAndThePathStayOneLiteralValue)
{
    MonitorInput in = input(MonitorAction::Suspend, MonitorKind::Move, {twoRows[0]});
    in.comment = QStringLiteral("night's window'; Remove-MoveRequest x; '$(calc)");
    ActionPlan plan = actions::planMonitorAction(in);
    EXPECT_TRUE(plan.bodyLines.text().contains(
        QStringLiteral("$suspendComment = 'night''s window''; Remove-MoveRequest x; ''$(calc)'")));

    in = input(MonitorAction::SaveReport, MonitorKind::Move, {twoRows[0]});
    in.reportPath = QStringLiteral("/home/ann/it's report %1.xml");
    plan = actions::planMonitorAction(in);
    ASSERT_EQ(plan.kind, ActionPlan::Kind::Run);
    const QStringList body = plan.bodyLines.text();
    EXPECT_TRUE(body.contains(QStringLiteral("$reportPath = '/home/ann/it''s report %1.xml'")))
        << body.join(u'\n').toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Get-MoveRequestStatistics -Identity $requests[0] -IncludeReport | "
                                             "Export-Clixml -LiteralPath $reportPath -Depth 5")));
    EXPECT_EQ(whatIfFaults(plan.testBodyLines.text()), QStringList());
    // A report is one row's, and needs a file.
    in.rows = rowsOf(twoRows);
    EXPECT_EQ(actions::planMonitorAction(in).kind, ActionPlan::Kind::NoEffect);
    in.rows = rowsOf({twoRows[0]});
    in.reportPath.clear();
    EXPECT_EQ(actions::planMonitorAction(in).kind, ActionPlan::Kind::NoEffect);
}

TEST(MonitorActions, TheBadItemLimitIsCheckedAndLargeLimitsAcceptTheLoss)
{
    const struct {
        const char* typed;
        std::optional<qint64> value;
    } limits[] = {{"0", 0},           {"50", 50},     {" 51 ", 51},        {"2147483647", 2147483647},
                  {"2147483648", {}}, {"-1", {}},     {"Unlimited", {}},   {"", {}},
                  {"1e3", {}},        {"12; rm", {}}, {"99999999999", {}}, {"٣", {}}};
    for (const auto& l : limits)
        EXPECT_EQ(actions::badItemLimit(QString::fromUtf8(l.typed)), l.value) << l.typed;

    MonitorInput in = input(MonitorAction::SetBadItemLimit, MonitorKind::Move, {twoRows[0]});
    in.limit = QStringLiteral("abc");
    ActionPlan plan = actions::planMonitorAction(in);
    EXPECT_EQ(plan.kind, ActionPlan::Kind::Refused);
    EXPECT_EQ(plan.error, actions::BadItemLimitError);

    in.limit = QStringLiteral("50");
    plan = actions::planMonitorAction(in);
    EXPECT_TRUE(plan.bodyLines.text().contains(QStringLiteral("$badItemLimit = 50")));
    EXPECT_FALSE(plan.bodyLines.text().join(u'\n').contains(u"AcceptLargeDataLoss"));
    in.limit = QStringLiteral("51");
    plan = actions::planMonitorAction(in);
    EXPECT_TRUE(plan.bodyLines.text().join(u'\n').contains(u"-BadItemLimit $badItemLimit -AcceptLargeDataLoss"));
    EXPECT_TRUE(plan.needs().contains(QStringLiteral("Set-MoveRequest -AcceptLargeDataLoss")));
}

TEST(MonitorActions, TheAuditRecordNamesTheItemAndTheRows)
{
    MonitorInput in = input(MonitorAction::ResumeHold, MonitorKind::Move, twoRows);
    const audit::Record r = actions::monitorAuditRecord(in, QDateTime::currentDateTimeUtc(), QStringLiteral("ann@x"),
                                                        QStringLiteral("ex01"), runs::RunMode::Test);
    EXPECT_EQ(r.action, QStringLiteral("Resume and hold before completion"));
    EXPECT_EQ(r.item, QStringLiteral("MH1"));
    EXPECT_EQ(r.rowCount, 2);
    EXPECT_TRUE(r.test);
    EXPECT_EQ(r.rows[QStringLiteral("$requests")].toArray().at(1).toString(),
              QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    EXPECT_EQ(r.rows[QStringLiteral("$names")].toArray().at(0).toString(), QStringLiteral("Ann O'Neil"));
}

} // namespace
