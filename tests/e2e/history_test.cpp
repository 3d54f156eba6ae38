// The action history beside real runs on the simulated organisation: Ctrl+H opens it while a run is
// under way, the open window shows the run's record once it ends, and the record's script is kept
// beside the audit file as the exact bytes that ran, under their SHA-256.
#include "audit_file.h"
#include "bulk_actions.h"
#include "history_model.h"
#include "history_window.h"
#include "quoted_lists.h"
#include "script_envelope.h"
#include "sim_window_test.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class HistoryRuns : public SimWindowTest {
protected:
    void SetUp() override
    {
        SimWindowTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        if (form->historyWindow())
            form->historyWindow()->close();
    }
    QByteArray scriptOf(actions::BulkAction action, runs::RunMode mode)
    {
        actions::ActionInput input;
        input.action = action;
        input.modes = form->menuState().modes;
        input.rows = quoting::rowsOfModel(*grid().resultsModel(), grid().selectedRows());
        return envelope::scriptFileBytes(FirstServer, actions::planAction(input).scriptBody(mode));
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(HistoryRuns, CtrlHDuringARunAndTheRecordShowsTheScriptThatRan)
{
    query(0);
    pick({rowWhere(0, QStringLiteral("DB01")), rowWhere(0, QStringLiteral("DB02"))});
    ASSERT_TRUE(form->PopupMenu1Popup());
    const QByteArray testScript = scriptOf(actions::BulkAction::M2, runs::RunMode::Test);
    const QByteArray realScript = scriptOf(actions::BulkAction::M2, runs::RunMode::Real);

    // The first events the run lets through: Ctrl+H pressed in the grid while it is under way.
    bool wasRunning = false;
    HistoryWindow* openedDuringRun = nullptr;
    QTimer::singleShot(0, form.get(), [&] {
        wasRunning = form->runs().isRunning();
        QTest::keyClick(form->AdvStringGrid1, Qt::Key_H, Qt::ControlModifier);
        openedDuringRun = form->historyWindow();
    });
    dialogs().answerTestRun();
    choose(form->M2);
    EXPECT_TRUE(wasRunning);
    ASSERT_NE(openedDuringRun, nullptr);
    HistoryWindow& w = *openedDuringRun;
    EXPECT_TRUE(w.isVisible());
    // Opened before the record was written, it shows the record now.
    ASSERT_EQ(w.model()->rowCount(), 1);
    EXPECT_TRUE(w.model()->record(0).test);

    dialogs().answerConfirm(true);
    choose(form->M2);
    ASSERT_EQ(w.model()->rowCount(), 2);
    const audit::Record& real = w.model()->record(0);
    const audit::Record& test = w.model()->record(1);
    EXPECT_FALSE(real.test);
    EXPECT_EQ(real.status, QStringLiteral("succeeded"));
    EXPECT_EQ(real.computer, QSysInfo::machineHostName());
    EXPECT_FALSE(real.computer.isEmpty());

    // Each script is kept as the bytes that ran, named by the hash the record holds.
    const std::pair<const audit::Record*, QByteArray> runs[] = {{&real, realScript}, {&test, testScript}};
    for (const auto& [record, script] : runs) {
        const QByteArray kept = bytesOf(audit::keptScriptPath(fs.auditFile, record->scriptSha256));
        EXPECT_EQ(QCryptographicHash::hash(kept, QCryptographicHash::Sha256).toHex(), record->scriptSha256);
        EXPECT_EQ(kept, script);
    }
    EXPECT_NE(real.scriptSha256, test.scriptSha256);

    // The details pane shows the real run's script and its hash.
    w.HistoryView->setCurrentIndex(w.model()->index(0, 0));
    const QString shown = w.ScriptEdit->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Dismount-Database"))) << shown.left(2000).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("DB01"))) << shown.left(2000).toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("-WhatIf")));
    EXPECT_TRUE(w.DetailsEdit->toPlainText().contains(QString::fromLatin1(real.scriptSha256)));
}

} // namespace
