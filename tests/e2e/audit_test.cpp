// The audit trail end to end: actions run on the simulated organisation through the window, each
// appends one record to the audit file, and the history window lists them.
#include "audit_file.h"
#include "bulk_actions.h"
#include "history_model.h"
#include "history_window.h"
#include "quoted_lists.h"
#include "script_envelope.h"
#include "sim_window_test.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

class Audit : public SimWindowTest {
protected:
    audit::History history() const { return audit::readHistory(fs.auditFile); }

    // The plan the window makes of the selected rows, composed here too, for its script's hash.
    actions::ActionPlan planOfSelection(actions::BulkAction action)
    {
        actions::ActionInput input;
        input.action = action;
        input.modes = form->menuState().modes;
        input.rows = quoting::rowsOfModel(*grid().resultsModel(), grid().selectedRows());
        return actions::planAction(input);
    }

    int componentRow(const QString& server, const QString& component)
    {
        for (int r = 0; r < grid().dataRowCount(); ++r)
            if (grid().cellText(r, 0).startsWith(server, Qt::CaseInsensitive) && grid().cellText(r, 1) == component)
                return r;
        ADD_FAILURE() << "no row " << server.toStdString() << " " << component.toStdString();
        return -1;
    }
};

TEST_F(Audit, ARealActionAppendsOneRecordWithItsRowsScriptAndOutcome)
{
    query(0);
    grid().sortByHeaderClick(0);
    grid().sortByHeaderClick(0); // the rows in the order shown: DB02 before DB01
    pick({rowWhere(0, QStringLiteral("DB01")), rowWhere(0, QStringLiteral("DB02"))});
    ASSERT_TRUE(form->PopupMenu1Popup());
    const QByteArray script =
        envelope::scriptFileBytes(FirstServer, planOfSelection(actions::BulkAction::M2).scriptBody());
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

    dialogs().answerConfirm(true);
    choose(form->M2);
    ASSERT_EQ(dialogs().texts(QStringLiteral("information")),
              QStringList({QStringLiteral("The selected databases were successfully dismounted!")}));
    EXPECT_TRUE(dialogs().texts(QStringLiteral("warning")).isEmpty());

    const audit::History h = history();
    ASSERT_EQ(h.records.size(), 1);
    EXPECT_EQ(h.skippedLines, 0);
    const audit::Record& r = h.records[0];
    EXPECT_GE(r.time, before);
    EXPECT_LE(r.time, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(r.time.timeSpec(), Qt::UTC);
    EXPECT_EQ(r.user, QStringLiteral("jsmith@corp.example.com"));
    EXPECT_EQ(r.server, FirstServer);
    EXPECT_EQ(r.action, QStringLiteral("Dismount databases"));
    EXPECT_EQ(r.item, QStringLiteral("M2"));
    EXPECT_EQ(r.rows, QJsonObject({{QStringLiteral("$mailbases"),
                                    QJsonArray{QStringLiteral("DB02"), QStringLiteral("DB01")}}}));
    EXPECT_EQ(r.rowCount, 2);
    EXPECT_EQ(r.scriptSha256, QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex());
    // "Save script…" in the confirmation writes the bytes that ran.
    ASSERT_EQ(dialogs().confirmations().size(), 1);
    const RunConfirmation& confirmation = dialogs().confirmations()[0];
    EXPECT_EQ(r.scriptSha256,
              QCryptographicHash::hash(envelope::scriptFileBytes(confirmation.server, confirmation.body),
                                       QCryptographicHash::Sha256)
                  .toHex());
    EXPECT_FALSE(r.test);
    EXPECT_EQ(r.status, QStringLiteral("succeeded"));
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_TRUE(r.tally.has_value());
    EXPECT_EQ(*r.tally, (audit::RowTally{2, 2, {}}));

    // The file holds one line: the record, as the reader gave it back.
    QFile file(fs.auditFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), audit::toJsonLine(r));
}

// A test run is recorded as one: its script is the -WhatIf one, and its done rows are the rows it
// would change; the real run after it is recorded apart, with its own script.
TEST_F(Audit, ATestRunIsRecordedWithItsOwnScriptAndTheRowsItWouldChange)
{
    query(0);
    pick({rowWhere(0, QStringLiteral("DB01")), rowWhere(0, QStringLiteral("DB02"))});
    ASSERT_TRUE(form->PopupMenu1Popup());
    const actions::ActionPlan plan = planOfSelection(actions::BulkAction::M2);

    dialogs().answerTestRun();
    choose(form->M2);
    dialogs().answerConfirm(true);
    choose(form->M2);

    const audit::History h = history();
    ASSERT_EQ(h.records.size(), 2);
    const audit::Record& real = h.records[0]; // newest first
    const audit::Record& test = h.records[1];
    EXPECT_TRUE(test.test);
    EXPECT_EQ(test.status, QStringLiteral("succeeded"));
    EXPECT_EQ(test.rows, real.rows);
    EXPECT_EQ(test.scriptSha256,
              QCryptographicHash::hash(envelope::scriptFileBytes(FirstServer, plan.scriptBody(runs::RunMode::Test)),
                                       QCryptographicHash::Sha256)
                  .toHex());
    ASSERT_TRUE(test.tally.has_value());
    EXPECT_EQ(*test.tally, (audit::RowTally{2, 2, {}}));

    EXPECT_FALSE(real.test);
    EXPECT_NE(real.scriptSha256, test.scriptSha256);
    ASSERT_TRUE(real.tally.has_value());
    EXPECT_EQ(*real.tally, (audit::RowTally{2, 2, {}}));
}

// A component another requester holds stays down: the record names the row and its reason, and the
// history lists both runs newest first; its filter narrows them and Copy takes what is chosen.
TEST_F(Audit, ARowNotDoneIsRecordedWithItsReasonAndTheHistoryListsIt)
{
    query(0);
    pick({rowWhere(0, QStringLiteral("DB03"))});
    dialogs().answerConfirm(true);
    choose(form->E1);

    query(1, true);
    pick({componentRow(QStringLiteral("EXSRV02"), QStringLiteral("ImapProxy"))});
    dialogs().answerConfirm(true);
    choose(form->S2);
    ASSERT_EQ(dialogs().texts(QStringLiteral("warning")).size(), 1)
        << "the run's own warning, and no second one about the audit";
    EXPECT_TRUE(dialogs().texts(QStringLiteral("warning"))[0].startsWith(QStringLiteral("The job ended with errors.")));

    const audit::History h = history();
    ASSERT_EQ(h.records.size(), 2);
    const audit::Record& r = h.records[0];
    EXPECT_EQ(r.action, QStringLiteral("Start component")); // the caption for one row
    EXPECT_EQ(r.item, QStringLiteral("S2"));
    EXPECT_EQ(r.status, QStringLiteral("ended with errors"));
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_TRUE(r.tally.has_value());
    EXPECT_EQ(r.tally->done, 0);
    EXPECT_EQ(r.tally->total, 1);
    ASSERT_EQ(r.tally->notDone.size(), 1);
    EXPECT_TRUE(r.tally->notDone[0].row.endsWith(QStringLiteral(" ImapProxy")))
        << r.tally->notDone[0].row.toStdString();
    EXPECT_TRUE(r.tally->notDone[0].reason.contains(QStringLiteral("Maintenance")))
        << r.tally->notDone[0].reason.toStdString();
    EXPECT_EQ(r.rows[QStringLiteral("$component_names")].toArray(), QJsonArray{QStringLiteral("ImapProxy")});

    form->H1->trigger();
    HistoryWindow* w = form->historyWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    const audit::HistoryModel& m = *w->model();
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.text(0, audit::HistoryModel::Action), QStringLiteral("Start component"));
    EXPECT_EQ(m.text(0, audit::HistoryModel::Rows), QStringLiteral("0 of 1"));
    EXPECT_EQ(m.text(0, audit::HistoryModel::Outcome), QStringLiteral("Ended with errors (exit 1), 1 not done"));
    EXPECT_TRUE(m.text(1, audit::HistoryModel::Action).endsWith(QStringLiteral("able circual logging")));
    EXPECT_EQ(m.record(1).item, QStringLiteral("E1"));
    EXPECT_EQ(m.text(1, audit::HistoryModel::User), QStringLiteral("jsmith@corp.example.com"));
    EXPECT_EQ(m.text(1, audit::HistoryModel::RealOrTest), QStringLiteral("Real"));

    w->FilterEdit->setText(QStringLiteral("db03"));
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_TRUE(m.text(0, audit::HistoryModel::Action).endsWith(QStringLiteral("circual logging")));
    w->FilterEdit->setText(QStringLiteral("maintenance"));
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.text(0, audit::HistoryModel::Action), QStringLiteral("Start component"));

    w->FilterEdit->clear();
    w->HistoryView->selectionModel()->select(m.index(1, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w->BtnCopy->click();
    const QStringList copied = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 2) << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(copied[1].contains(QStringLiteral("DB03")));
    w->close();
}

// The record cannot be written: the run stands and is reported as usual, and then a warning says so.
TEST_F(Audit, AFailedRecordIsToldAfterTheRunsOwnReport)
{
    ASSERT_TRUE(QDir().mkpath(fs.auditFile)); // a folder where the file should be
    query(0);
    pick({rowWhere(0, QStringLiteral("DB01"))});
    dialogs().answerConfirm(true);
    choose(form->M2);
    EXPECT_EQ(org.calls(QStringLiteral("Dismount-Database")).size(), 1);
    QStringList kinds;
    for (const auto& box : dialogs().shown())
        kinds << box.kind;
    EXPECT_EQ(kinds,
              QStringList({QStringLiteral("confirm"), QStringLiteral("information"), QStringLiteral("warning")}));
    ASSERT_EQ(dialogs().texts(QStringLiteral("warning")).size(), 1);
    EXPECT_TRUE(dialogs().texts(QStringLiteral("warning"))[0].startsWith(
        QStringLiteral("The run was not recorded in the audit file \"%1\":\n").arg(fs.auditFile)))
        << dialogs().texts(QStringLiteral("warning"))[0].toStdString();
}

} // namespace
