// The move and export monitors through the window against the simulated organisation: the State
// column across refreshes, the actions on their rows with their read-back, and the export monitor
// of a session without the "Mailbox Import Export" role.
#include "query_catalogue.h"
#include "sim_window_test.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <unistd.h>

namespace {

namespace cols = queries::monitor_columns;

// Mailboxes of the fixture organisation without a move request.
const QString Throttled = QStringLiteral("aa0d1396-d6b8-58da-b75d-7a56f00b79fa");  // aschmidt, DB01
const QString Stuck = QStringLiteral("c8b421f7-daf2-5dc0-b7ec-db48dfe9bb93");      // divanov, DB02
const QString Moving = QStringLiteral("d509ee7f-b8f2-57c5-b612-87066a2613a0");     // leriksen, DB03
const QString Completing = QStringLiteral("7e55db67-eeab-5628-8d4e-948111bcbb61"); // mkowalska, DB04

const QString DoneOne = QStringLiteral("Done: 1 of 1 rows.");

class Monitor : public SimWindowTest {
protected:
    void SetUp() override
    {
        SimWindowTest::SetUp();
        editState([](QJsonObject& state) {
            QJsonArray requests = state[QStringLiteral("moveRequests")].toArray();
            const auto request = [](const QString& mailbox, const char* status, int percent, const char* source,
                                    const char* target, QJsonObject progress) {
                QJsonObject r{{QStringLiteral("mailbox"), mailbox},
                              {QStringLiteral("status"), QString::fromUtf8(status)},
                              {QStringLiteral("percentComplete"), percent},
                              {QStringLiteral("sourceDatabase"), QString::fromUtf8(source)},
                              {QStringLiteral("targetDatabase"), QString::fromUtf8(target)},
                              {QStringLiteral("batchName"), QStringLiteral("Rebalance")},
                              {QStringLiteral("queuedTimestamp"), QStringLiteral("2026-12-13T08:00:00")},
                              {QStringLiteral("startTimestamp"), QStringLiteral("2026-12-13T08:01:00")},
                              {QStringLiteral("lastUpdateTimestamp"), QStringLiteral("2026-12-13T08:30:00")}};
                if (!progress.isEmpty())
                    r.insert(QStringLiteral("progress"), progress);
                return r;
            };
            // Exchange pacing one request for as long as it likes, one that stands still, one that moves.
            requests.append(
                request(Throttled, "InProgress", 30, "DB01", "DB02",
                        {{QStringLiteral("percentPerCall"), 5},
                         {QStringLiteral("stallAtPercent"), 30},
                         {QStringLiteral("stallDetail"), QStringLiteral("StalledDueToTarget_MdbReplication")}}));
            requests.append(request(Stuck, "InProgress", 40, "DB02", "DB03", {{QStringLiteral("percentPerCall"), 0}}));
            requests.append(request(Moving, "InProgress", 10, "DB03", "DB01", {{QStringLiteral("percentPerCall"), 5}}));
            requests.append(request(Completing, "CompletionInProgress", 95, "DB04", "DB05", {}));
            state.insert(QStringLiteral("moveRequests"), requests);
        });
        form->setMonitorClock([this] { return now; });
    }

    void editState(const std::function<void(QJsonObject&)>& edit)
    {
        QJsonObject state = org.state();
        edit(state);
        testenv::writeAll(org.statePath(), QJsonDocument(state).toJson());
    }

    // Executes the monitor (a refresh when it is shown already) at the given minute of the clock.
    void refreshAt(int minute, int kind = queries::MoveMonitor)
    {
        now = Start.addSecs(60 * minute);
        execute(kind, false);
        ASSERT_EQ(grid().headerText(0), QStringLiteral("State")) << form->Memo1->toPlainText().toStdString();
    }

    QString stateOf(const QString& guid) { return grid().cellText(rowWhere(cols::Guid, guid), cols::State); }
    QString statusOf(const QString& guid) { return grid().cellText(rowWhere(cols::Guid, guid), cols::Status); }

    QJsonObject lastCall(const QString& cmdlet) const
    {
        const QJsonArray calls = org.calls(cmdlet);
        return calls.isEmpty() ? QJsonObject() : calls.last().toObject()[QStringLiteral("parameters")].toObject();
    }

    QString log() const { return form->Memo1->toPlainText(); }

    QJsonObject lastAuditRecord() const
    {
        QFile file(fs.auditFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object();
    }

    const QDateTime Start = QDateTime(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
    QDateTime now = Start;
};

TEST_F(Monitor, AThrottledRowAndAStuckRowAreToldApartAcrossRefreshes)
{
    refreshAt(0);
    EXPECT_EQ(org.calls(QStringLiteral("Get-MoveRequestStatistics")).size(), grid().dataRowCount());
    // At the first look nothing has stood still yet.
    EXPECT_EQ(stateOf(Throttled), QStringLiteral("Throttled"));
    EXPECT_EQ(grid().cellText(rowWhere(cols::Guid, Throttled), cols::StatusDetail),
              QStringLiteral("StalledDueToTarget_MdbReplication"));
    EXPECT_EQ(stateOf(Stuck), QStringLiteral("In progress"));
    EXPECT_EQ(stateOf(Moving), QStringLiteral("In progress"));
    EXPECT_EQ(stateOf(Completing), QStringLiteral("Completing"));
    EXPECT_EQ(stateOf(QStringLiteral("5a265d72-4111-57be-8dde-ca5b694c65bf")), QStringLiteral("Failed"));
    EXPECT_EQ(stateOf(QStringLiteral("4612809d-b857-55bc-beda-ec3dd47ce6ab")), QStringLiteral("Completed"));
    // The log says why a throttled row is no fault.
    EXPECT_TRUE(log().contains(QStringLiteral("1 request(s) Throttled.")) && log().contains(u"usually normal"))
        << log().toStdString();
    EXPECT_TRUE(form->CBAutoRefresh->isEnabled());

    // The user sorts by name, keeps the InProgress rows and selects the stuck one.
    grid().sortByHeaderClick(cols::Name);
    grid().sortByHeaderClick(cols::Name); // descending
    grid().applyFilter(cols::Status, QStringLiteral("InProgress"));
    pick({rowWhere(cols::Guid, Stuck)});

    refreshAt(15);
    EXPECT_EQ(stateOf(Stuck), QStringLiteral("In progress")); // 15 minutes: not yet
    refreshAt(31);
    EXPECT_EQ(stateOf(Stuck), QStringLiteral("No progress"));
    EXPECT_EQ(stateOf(Throttled), QStringLiteral("Throttled"));
    EXPECT_EQ(stateOf(Moving), QStringLiteral("In progress"));
    // The fixture's own running and queued requests have no progress settings: they stand still too.
    EXPECT_TRUE(log().contains(QStringLiteral("3 request(s) with No progress"))) << log().toStdString();
    EXPECT_EQ(stateOf(QStringLiteral("c579a3fc-ec37-5933-b746-e767af0c5428")), QStringLiteral("No progress"));
    // The moving request did move, the stuck one did not.
    EXPECT_EQ(grid().cellText(rowWhere(cols::Guid, Moving), cols::PercentComplete), QStringLiteral("25"));
    EXPECT_EQ(grid().cellText(rowWhere(cols::Guid, Stuck), cols::PercentComplete), QStringLiteral("40"));

    // Sort, filter and selection stayed, the selection matched by GUID.
    EXPECT_EQ(grid().resultsModel()->sortColumn(), cols::Name);
    EXPECT_EQ(grid().resultsModel()->sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(grid().resultsModel()->columnFilter(cols::Status), QStringLiteral("InProgress"));
    for (int r = 0; r < grid().resultsModel()->rowCount(); ++r)
        EXPECT_EQ(grid().cellText(grid().resultsModel()->sourceRow(r), cols::Status), QStringLiteral("InProgress"));
    const QVector<int> selected = grid().selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(grid().cellText(selected.front(), cols::Guid), Stuck);
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

TEST_F(Monitor, SuspendAndResumeAreReadBackAndRecorded)
{
    refreshAt(0);
    org.clearJournal();
    pick({rowWhere(cols::Guid, Moving)});
    dialogs().answerInput(QStringLiteral("Night window: resume after 22:00 o'clock"));
    dialogs().answerConfirm(true);
    choose(form->monitorItems[0]);
    ASSERT_EQ(dialogs().confirmations().size(), 1);
    EXPECT_TRUE(dialogs().confirmations().front().scriptLines.text().join(u'\n').contains(Moving));
    const QJsonObject suspend = lastCall(QStringLiteral("Suspend-MoveRequest"));
    EXPECT_EQ(suspend[QStringLiteral("Identity")].toString(), Moving);
    EXPECT_EQ(suspend[QStringLiteral("SuspendComment")].toString(),
              QStringLiteral("Night window: resume after 22:00 o'clock"));
    EXPECT_TRUE(log().contains(DoneOne)) << log().toStdString();
    EXPECT_TRUE(dialogs()
                    .texts(QStringLiteral("information"))
                    .contains(QStringLiteral("The selected move requests were successfully suspended!")));
    EXPECT_EQ(lastAuditRecord()[QStringLiteral("item")].toString(), QStringLiteral("MS1"));
    EXPECT_EQ(lastAuditRecord()[QStringLiteral("status")].toString(), QStringLiteral("succeeded"));

    refreshAt(2);
    EXPECT_EQ(stateOf(Moving), QStringLiteral("Suspended"));

    org.clearJournal();
    dialogs().clear();
    pick({rowWhere(cols::Guid, Moving)});
    dialogs().answerConfirm(true);
    choose(form->monitorItems[1]);
    EXPECT_EQ(lastCall(QStringLiteral("Resume-MoveRequest"))[QStringLiteral("Identity")].toString(), Moving);
    EXPECT_TRUE(log().contains(DoneOne)) << log().toStdString();
    refreshAt(4);
    EXPECT_EQ(stateOf(Moving), QStringLiteral("In progress"));
    EXPECT_EQ(statusOf(Moving), QStringLiteral("InProgress"));
}

TEST_F(Monitor, ASuspensionOfACompletingRowIsRefusedBeforeAnyScript)
{
    refreshAt(0);
    org.clearJournal();
    pick({rowWhere(cols::Guid, Moving), rowWhere(cols::Guid, Completing)});
    choose(form->monitorItems[0]);
    const QStringList errors = dialogs().texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("(%1): CompletionInProgress").arg(Completing)))
        << errors.front().toStdString();
    EXPECT_FALSE(errors.front().contains(Moving));
    // Nothing asked, nothing run.
    EXPECT_TRUE(dialogs().texts(QStringLiteral("input")).isEmpty());
    EXPECT_TRUE(dialogs().confirmations().isEmpty());
    EXPECT_TRUE(org.journal().isEmpty());
}

TEST_F(Monitor, TestRunBadItemLimitAndReportOfOneRow)
{
    refreshAt(0);
    org.clearJournal();
    // A test run changes nothing and says so.
    pick({rowWhere(cols::Guid, Moving)});
    dialogs().answerInput(QStringLiteral("60"));
    dialogs().answerTestRun();
    choose(form->monitorItems[3]);
    QJsonObject set = lastCall(QStringLiteral("Set-MoveRequest"));
    EXPECT_TRUE(set.contains(QStringLiteral("WhatIf")));
    EXPECT_FALSE(log().contains(u"Done: ")) << log().toStdString();

    // The real run: above 50 the loss is accepted, and the limit is read back.
    org.clearJournal();
    dialogs().clear();
    pick({rowWhere(cols::Guid, Moving)});
    dialogs().answerInput(QStringLiteral("abc"));
    choose(form->monitorItems[3]);
    EXPECT_EQ(dialogs().texts(QStringLiteral("error")), QStringList{actions::BadItemLimitError});
    EXPECT_TRUE(org.journal().isEmpty());
    dialogs().answerInput(QStringLiteral("60"));
    dialogs().answerConfirm(true);
    choose(form->monitorItems[3]);
    set = lastCall(QStringLiteral("Set-MoveRequest"));
    EXPECT_EQ(set[QStringLiteral("Identity")].toString(), Moving);
    EXPECT_EQ(set[QStringLiteral("BadItemLimit")].toVariant().toString(), QStringLiteral("60"));
    EXPECT_TRUE(set.contains(QStringLiteral("AcceptLargeDataLoss")));
    EXPECT_TRUE(log().contains(DoneOne)) << log().toStdString();

    // The report of one row, saved where the user chose, as XML PowerShell reads back.
    const QString path = QDir(org.tmpPath()).filePath(QStringLiteral("moving report.xml"));
    dialogs().answerSave(path);
    dialogs().answerConfirm(true);
    choose(form->monitorItems[4]);
    EXPECT_TRUE(lastCall(QStringLiteral("Get-MoveRequestStatistics")).contains(QStringLiteral("IncludeReport")));
    EXPECT_TRUE(log().contains(DoneOne)) << log().toStdString();
    QFile report(path);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << log().toStdString();
    const QByteArray xml = report.readAll();
    EXPECT_TRUE(xml.startsWith("<Objs ")) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains(Moving.toUtf8()));
    // A report is one row's: with two rows the item is not offered.
    pick({rowWhere(cols::Guid, Moving), rowWhere(cols::Guid, Stuck)});
    ASSERT_TRUE(form->PopupMenu1Popup());
    EXPECT_FALSE(form->monitorItems[4]->isVisible());
    EXPECT_FALSE(form->D2->isVisible());
}

// Exchange's shell limit as the simulated organisation counts it: the user holds every shell allowed.
void holdAllShells(const SimOrg& org)
{
    // The simulator names the user as .NET does on Unix: the host name before its first dot, a
    // backslash, the account name.
    const QString user =
        QSysInfo::machineHostName().section(u'.', 0, 0) + u'\\' + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    QJsonArray sessions;
    for (int i = 0; i < 18; ++i)
        sessions.append(
            QJsonObject{{QStringLiteral("User"), user},
                        {QStringLiteral("Id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {QStringLiteral("LastUsed"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
    testenv::writeAll(org.statePath() + QStringLiteral(".sessions"), QJsonDocument(sessions).toJson());
}

TEST_F(Monitor, AutoRefreshWaitsForOtherRunsAndBacksOffOnTheShellLimit)
{
    refreshAt(0);
    ASSERT_TRUE(form->CBAutoRefresh->isEnabled());
    EXPECT_FALSE(form->CBAutoRefresh->isChecked()); // off until chosen
    QTest::mouseClick(form->CBAutoRefresh, Qt::LeftButton);
    ASSERT_TRUE(form->CBAutoRefresh->isChecked());
    ASSERT_TRUE(form->refreshTimer()->isActive());
    EXPECT_EQ(form->refreshTimer()->interval(), 120000);
    const int rows = grid().dataRowCount();

    // Another run under way: the refresh waits for it instead of starting beside it.
    org.clearJournal();
    form->showWaitIndicator(QStringLiteral("Another run"));
    form->refreshTimerTick();
    form->hideWaitIndicator();
    EXPECT_TRUE(org.journal().isEmpty());
    EXPECT_EQ(form->refreshTimer()->interval(), 15000);

    // Refused for the shell limit: told in the log only, the rows stay, the next wait doubles.
    holdAllShells(org);
    now = Start.addSecs(120);
    form->refreshTimerTick();
    EXPECT_TRUE(log().contains(u"concurrent shells, which has been exceeded")) << log().toStdString();
    EXPECT_TRUE(log().contains(u"the next one waits 240 seconds")) << log().toStdString();
    EXPECT_EQ(form->refreshTimer()->interval(), 240000);
    EXPECT_EQ(grid().dataRowCount(), rows);
    EXPECT_TRUE(dialogs().shown().isEmpty());
    form->refreshTimerTick();
    EXPECT_EQ(form->refreshTimer()->interval(), 480000);

    // The shells freed: the next refresh runs and the interval is back.
    QFile::remove(org.statePath() + QStringLiteral(".sessions"));
    org.clearJournal();
    now = Start.addSecs(600);
    form->refreshTimerTick();
    EXPECT_FALSE(org.calls(QStringLiteral("Get-MoveRequestStatistics")).isEmpty());
    EXPECT_EQ(form->refreshTimer()->interval(), 120000);
    EXPECT_EQ(stateOf(Moving), QStringLiteral("In progress"));

    // Unchecked, nothing more is due.
    QTest::mouseClick(form->CBAutoRefresh, Qt::LeftButton);
    EXPECT_FALSE(form->refreshTimer()->isActive());
}

TEST_F(Monitor, AnExportMonitorWithoutTheRoleSaysWhichRoleInOneBox)
{
    editState([](QJsonObject& state) {
        state.insert(QStringLiteral("administratorRoles"), QJsonArray{QStringLiteral("Organization Management")});
    });
    execute(queries::ExportMonitor, false);
    const QStringList boxes = dialogs().texts(QStringLiteral("information"));
    ASSERT_EQ(dialogs().shown().size(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.front().contains(QStringLiteral("\"Mailbox Import Export\" role")))
        << boxes.front().toStdString();
    EXPECT_EQ(grid().dataRowCount(), 0);
    EXPECT_TRUE(org.calls(QStringLiteral("Get-MailboxExportRequestStatistics")).isEmpty());
    EXPECT_FALSE(form->CBAutoRefresh->isEnabled());

    // With the role the same query lists the organisation's export request.
    editState([](QJsonObject& state) {
        state.insert(QStringLiteral("administratorRoles"),
                     QJsonArray{QStringLiteral("Organization Management"), QStringLiteral("Mailbox Import Export")});
    });
    dialogs().clear();
    refreshAt(0, queries::ExportMonitor);
    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_EQ(grid().headerText(cols::Name), QStringLiteral("Name"));
    EXPECT_EQ(stateOf(QStringLiteral("554a8830-21f0-5295-a068-be2c14468ce4")), QStringLiteral("Completed"));
}

// The export monitor on the monitor organisation of the simulator (tools/exchange-sim/orgs/monitor.json).
class ExportMonitor : public SimWindowTest {
protected:
    void SetUp() override
    {
        SimWindowTest::SetUp();
        QFile monitor(testenv::sourceDir() + QStringLiteral("/tools/exchange-sim/orgs/monitor.json"));
        ASSERT_TRUE(monitor.open(QIODevice::ReadOnly));
        testenv::writeAll(org.statePath(), monitor.readAll());
    }
    void show()
    {
        execute(queries::ExportMonitor, false);
        ASSERT_EQ(grid().headerText(cols::Name), QStringLiteral("Name")) << form->Memo1->toPlainText().toStdString();
    }
    QString stateOf(const QString& guid) { return grid().cellText(rowWhere(cols::Guid, guid), cols::State); }
    QString parameter(const QString& cmdlet, const QString& name) const
    {
        const QJsonArray calls = org.calls(cmdlet);
        return calls.isEmpty() ? QString()
                               : calls.last().toObject()[QStringLiteral("parameters")].toObject()[name].toString();
    }
    QString log() const { return form->Memo1->toPlainText(); }
};

const QString OldProjects = QStringLiteral("6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d01");
const QString HrRecords = QStringLiteral("6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d02");
const QString SvcJournal = QStringLiteral("6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d03");

TEST_F(ExportMonitor, ExportRequestsAreSuspendedAndResumedByTheirGuid)
{
    show();
    EXPECT_EQ(stateOf(HrRecords), QStringLiteral("Throttled"));
    EXPECT_EQ(stateOf(SvcJournal), QStringLiteral("Failed"));
    EXPECT_TRUE(grid().cellText(rowWhere(cols::Guid, SvcJournal), cols::Message).contains(u"is denied"));
    EXPECT_EQ(stateOf(OldProjects), QStringLiteral("In progress"));
    EXPECT_EQ(stateOf(QStringLiteral("6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d04")), QStringLiteral("Suspended"));

    org.clearJournal();
    dialogs().clear();
    pick({rowWhere(cols::Guid, OldProjects)});
    ASSERT_TRUE(form->PopupMenu1Popup());
    EXPECT_FALSE(form->monitorItems[2]->isVisible()); // holding before completion is a move's
    dialogs().answerInput(QStringLiteral("Share maintenance"));
    dialogs().answerConfirm(true);
    choose(form->monitorItems[0]);
    EXPECT_EQ(parameter(QStringLiteral("Suspend-MailboxExportRequest"), QStringLiteral("Identity")), OldProjects);
    EXPECT_TRUE(log().contains(QStringLiteral("Done: 1 of 1 rows."))) << log().toStdString();

    // The failed request resumed: it leaves Failed and moves on.
    org.clearJournal();
    pick({rowWhere(cols::Guid, SvcJournal)});
    dialogs().answerConfirm(true);
    choose(form->monitorItems[1]);
    EXPECT_EQ(parameter(QStringLiteral("Resume-MailboxExportRequest"), QStringLiteral("Identity")), SvcJournal);
    EXPECT_TRUE(log().contains(QStringLiteral("Done: 1 of 1 rows."))) << log().toStdString();
    show();
    EXPECT_EQ(stateOf(OldProjects), QStringLiteral("Suspended"));
    EXPECT_NE(stateOf(SvcJournal), QStringLiteral("Failed"));
    const QStringList warnings = dialogs().texts(QStringLiteral("warning")) + dialogs().texts(QStringLiteral("error"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace
