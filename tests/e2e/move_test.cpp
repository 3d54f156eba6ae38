// The move dialog end to end: a "User Mailboxes" query fills the grid from the simulated
// organisation, rows are picked as a user picks them, the action menu opens the real dialog
// modally, and the journal shows which move requests Exchange received.
#include "audit_file.h"
#include "sim_window_test.h"
#include "tform2.h"

#include "move_scripts.h"
#include "outcome.h"
#include "scripted_dialogs.h"
#include "test_env.h"
#include "test_run.h"

#include "print_qstring.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

const QString Server1 = QStringLiteral("EXSRV01.corp.example.com");
const QString Server2 = QStringLiteral("EXSRV02.corp.example.com");
const QString Completed = QStringLiteral("Job completed!\n See the move requests queue.");
const QString EndedWithErrors =
    QStringLiteral("The job ended with errors.\nPlease, see the powershell log for more information.");

// Mailboxes of the fixture organisation, by GUID.
const QString Anna = QStringLiteral("aa0d1396-d6b8-58da-b75d-7a56f00b79fa");    // DB01
const QString Lars = QStringLiteral("d509ee7f-b8f2-57c5-b612-87066a2613a0");    // DB03
const QString Marta = QStringLiteral("7e55db67-eeab-5628-8d4e-948111bcbb61");   // DB04
const QString Dmitriy = QStringLiteral("c8b421f7-daf2-5dc0-b7ec-db48dfe9bb93"); // DB02, archive DB04
const QString Robert = QStringLiteral("1f24a6a4-ae3e-5cb9-aa62-270b2cf66e92");  // DB03, archive DB01
const QString Hans = QStringLiteral("5a265d72-4111-57be-8dde-ca5b694c65bf");    // has a move request

class Move : public SimWindowTest {
protected:
    void queryMailboxes() { query(2, true); }

    TForm2& dialog() { return *form->form2(); }

    // The primary mailboxes' rows (not their archives'), clicked as a user clicks them.
    void pick(const QStringList& guids)
    {
        QList<int> rows;
        for (const QString& guid : guids)
            rows << rowWhere(column(QStringLiteral("MailboxGuid")), guid);
        SimWindowTest::pick(rows);
    }

    // Opens the dialog through the action menu, modally as the user gets it, runs the steps while it
    // is shown once its first refresh (if any) is over, and closes it.
    void openDialog(const std::function<void(TForm2&)>& steps)
    {
        bool ran = false;
        QTimer::singleShot(0, form.get(), [&] {
            TForm2& d = dialog();
            waitUntilMoveDialogIsReady(d);
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(d.isModal());
            steps(d);
            ran = true;
            d.BtnCancelClick();
        });
        ASSERT_TRUE(form->PopupMenu1Popup());
        ASSERT_TRUE(form->M1->isVisible());
        ASSERT_TRUE(form->M1->isEnabled());
        form->M1->trigger();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(dialog().isVisible());
    }

    static void chooseServer(QComboBox* box, const QString& name)
    {
        const int i = box->findText(name, Qt::MatchFixedString);
        ASSERT_GE(i, 0) << name.toStdString();
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    }
    static QStringList entries(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static void chooseDatabase(QListWidget* list, const QString& name)
    {
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->setCurrentItem(found[0]);
    }
    static QStringList listedNames(const TForm2& d)
    {
        QStringList out;
        for (int r = 0; r < d.LBMailboxes->rowCount(); ++r)
            out << d.LBMailboxes->item(r, 0)->text();
        return out;
    }

    QJsonObject parameters(const QJsonValue& call) { return call.toObject()[QStringLiteral("parameters")].toObject(); }
    QString value(const QJsonObject& p, const char* name)
    {
        return p[QString::fromLatin1(name)].toVariant().toString();
    }
    QStringList cmdlets()
    {
        QStringList out;
        for (const auto& call : org.journal())
            out << call.toObject()[QStringLiteral("cmdlet")].toString();
        return out;
    }
};

TEST_F(Move, PrimaryOnlyForThreeMailboxesToOneDatabase)
{
    queryMailboxes();
    // Sorted by display name, descending: the list follows what the grid shows.
    grid().sortByHeaderClick(0);
    grid().sortByHeaderClick(0);
    pick({Anna, Lars, Marta});
    QStringList shownOrder;
    for (int row : grid().selectedRows())
        shownOrder << grid().cellText(row, 0).trimmed();
    ASSERT_EQ(shownOrder.size(), 3);

    openDialog([&](TForm2& d) {
        EXPECT_EQ(listedNames(d), shownOrder);
        EXPECT_EQ(d.listedGuids().size(), 3);
        EXPECT_EQ(d.Records_found->text(), QStringLiteral("Items count: 3"));
        EXPECT_TRUE(d.LBMailboxes->isColumnHidden(1));
        // The first showing loaded the database table through its own short script.
        EXPECT_EQ(org.calls(QStringLiteral("Get-MailboxDatabase")).size(), 1);
        ASSERT_GE(d.databaseTable().size(), 7);
        EXPECT_EQ(d.databaseTable()[0], QStringList({QStringLiteral("Identity"), QStringLiteral("MountedOnServer")}));
        EXPECT_TRUE(d.Memo1->toPlainText().isEmpty()) << "a refresh writes no log";
        EXPECT_TRUE(QDir(org.tmpPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << "commands2.ps1 and results2.csv are gone";

        d.CBMoveArch->click();
        EXPECT_FALSE(d.CBDestArchServer->isEnabled());
        EXPECT_FALSE(d.LBArchDatabases->isEnabled());
        chooseServer(d.CBDestServer, Server1);
        EXPECT_EQ(entries(d.LBDatabases), QStringList({QStringLiteral("DB01"), QStringLiteral("DB02")}));
        chooseDatabase(d.LBDatabases, QStringLiteral("DB02"));

        org.clearJournal();
        dialogs().answerConfirm(true);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("confirm")),
                  QStringList({QStringLiteral("Do you really want to move selected mailboxes/archives?")}));
        EXPECT_EQ(dialogs().texts(QStringLiteral("information")), QStringList({Completed}))
            << d.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(d.Memo1->toPlainText().contains(QStringLiteral("Done: 3 of 3 rows.")))
            << "the move's output, its read-back included, goes to the dialog's log";
        EXPECT_TRUE(form->Memo1->toPlainText().contains(QStringLiteral("Please wait"))) << "not the main window's";
        EXPECT_FALSE(d.isBusy());
        EXPECT_TRUE(d.BtnMove->isEnabled());
        EXPECT_TRUE(d.BtnCancel->isEnabled());
        EXPECT_FALSE(d.CBDestArchServer->isEnabled()) << "a move gives each control back its own state";
        EXPECT_TRUE(QDir(org.tmpPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    });

    // One session, one request per listed mailbox in list order, each read back, and the session closed.
    EXPECT_EQ(cmdlets(), QStringList({QStringLiteral("New-PSSession"), QStringLiteral("Import-PSSession"),
                                      QStringLiteral("New-MoveRequest"), QStringLiteral("New-MoveRequest"),
                                      QStringLiteral("New-MoveRequest"), QStringLiteral("Get-MoveRequest"),
                                      QStringLiteral("Get-MoveRequest"), QStringLiteral("Get-MoveRequest"),
                                      QStringLiteral("Remove-PSSession")}));
    const QJsonArray calls = org.calls(QStringLiteral("New-MoveRequest"));
    ASSERT_EQ(calls.size(), 3);
    QStringList identities;
    for (const auto& call : calls) {
        const QJsonObject p = parameters(call);
        identities << value(p, "Identity");
        EXPECT_EQ(value(p, "TargetDatabase"), QStringLiteral("DB02"));
        EXPECT_EQ(value(p, "BadItemLimit"), QStringLiteral("100"));
        EXPECT_TRUE(p.contains(QStringLiteral("PrimaryOnly")));
        EXPECT_TRUE(p.contains(QStringLiteral("AcceptLargeDataLoss")));
        EXPECT_FALSE(p.contains(QStringLiteral("ArchiveTargetDatabase")));
    }
    QStringList expectedGuids;
    for (int row : grid().selectedRows())
        expectedGuids << grid().cellText(row, column(QStringLiteral("MailboxGuid")));
    EXPECT_EQ(identities, expectedGuids);

    // The audit record holds what was asked: the mailboxes by GUID and name and the target, and the read-back.
    const audit::History history = audit::readHistory(fs.auditFile);
    ASSERT_EQ(history.records.size(), 1);
    const audit::Record& record = history.records[0];
    EXPECT_EQ(record.action, QStringLiteral("Move mailboxes"));
    EXPECT_EQ(record.item, QStringLiteral("M1"));
    EXPECT_EQ(record.user, QStringLiteral("jsmith@corp.example.com"));
    EXPECT_EQ(record.server, FirstServer);
    EXPECT_EQ(record.rows[QStringLiteral("guids")].toArray(), QJsonArray::fromStringList(expectedGuids));
    EXPECT_EQ(record.rows[QStringLiteral("names")].toArray(), QJsonArray::fromStringList(shownOrder));
    EXPECT_EQ(record.rows[QStringLiteral("targetDatabase")].toArray(), QJsonArray{QStringLiteral("DB02")});
    EXPECT_FALSE(record.rows.contains(QStringLiteral("targetArchiveDatabase")));
    EXPECT_EQ(record.rowCount, 3);
    EXPECT_EQ(record.scriptSha256.size(), 64);
    EXPECT_EQ(record.status, QStringLiteral("succeeded"));
    EXPECT_FALSE(record.test);
    ASSERT_TRUE(record.tally.has_value());
    EXPECT_EQ(*record.tally, (audit::RowTally{3, 3, {}}));

    // The "Move Requests" query then lists them, bound for DB02.
    query(3, false);
    for (const QString& name : shownOrder) {
        bool found = false;
        for (int r = 0; r < grid().dataRowCount(); ++r)
            if (grid().cellText(r, 0).trimmed() == name && grid().cellText(r, 8) == QStringLiteral("DB02"))
                found = true;
        EXPECT_TRUE(found) << name.toStdString();
    }
}

TEST_F(Move, ArchiveOnlyAndBothKinds)
{
    queryMailboxes();
    pick({Dmitriy});
    openDialog([&](TForm2& d) {
        d.CBMoveMailbox->click();
        EXPECT_FALSE(d.CBDestServer->isEnabled());
        EXPECT_FALSE(d.LBDatabases->isEnabled());
        chooseServer(d.CBDestArchServer, Server1);
        chooseDatabase(d.LBArchDatabases, QStringLiteral("DB01"));
        dialogs().answerConfirm(true);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("information")), QStringList({Completed}))
            << d.Memo1->toPlainText().toStdString();
        d.CBMoveMailbox->click(); // both kinds again for the next opening
    });
    QJsonArray calls = org.calls(QStringLiteral("New-MoveRequest"));
    ASSERT_EQ(calls.size(), 1);
    QJsonObject p = parameters(calls[0]);
    EXPECT_EQ(value(p, "Identity"), Dmitriy);
    EXPECT_TRUE(p.contains(QStringLiteral("ArchiveOnly")));
    EXPECT_EQ(value(p, "ArchiveTargetDatabase"), QStringLiteral("DB01"));
    EXPECT_FALSE(p.contains(QStringLiteral("TargetDatabase")));
    EXPECT_EQ(value(p, "BadItemLimit"), QStringLiteral("100"));

    org.clearJournal();
    dialogs().clear();
    pick({Robert});
    openDialog([&](TForm2& d) {
        EXPECT_EQ(listedNames(d).size(), 1);
        chooseServer(d.CBDestServer, Server2);
        chooseDatabase(d.LBDatabases, QStringLiteral("DB04"));
        chooseServer(d.CBDestArchServer, Server1);
        chooseDatabase(d.LBArchDatabases, QStringLiteral("DB02"));
        dialogs().answerConfirm(true);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("information")), QStringList({Completed}))
            << d.Memo1->toPlainText().toStdString();
    });
    EXPECT_TRUE(org.calls(QStringLiteral("Get-MailboxDatabase")).isEmpty()) << "the table is loaded once";
    calls = org.calls(QStringLiteral("New-MoveRequest"));
    ASSERT_EQ(calls.size(), 1);
    p = parameters(calls[0]);
    EXPECT_EQ(value(p, "Identity"), Robert);
    EXPECT_EQ(value(p, "TargetDatabase"), QStringLiteral("DB04"));
    EXPECT_EQ(value(p, "ArchiveTargetDatabase"), QStringLiteral("DB02"));
    EXPECT_FALSE(p.contains(QStringLiteral("PrimaryOnly")));
    EXPECT_FALSE(p.contains(QStringLiteral("ArchiveOnly")));
    EXPECT_TRUE(p.contains(QStringLiteral("AcceptLargeDataLoss")));
}

TEST_F(Move, RefusalsAndCancelRunNothing)
{
    queryMailboxes();
    pick({Anna, Lars});
    openDialog([&](TForm2& d) {
        org.clearJournal();
        d.Memo1->setPlainText(QStringLiteral("kept"));
        // Both kinds, the archive side without a database.
        chooseServer(d.CBDestServer, Server1);
        chooseDatabase(d.LBDatabases, QStringLiteral("DB02"));
        chooseServer(d.CBDestArchServer, Server2);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("warning")),
                  QStringList({QStringLiteral("You didn't specify all the needed information!")}));
        EXPECT_TRUE(dialogs().texts(QStringLiteral("confirm")).isEmpty());

        // Cancel at the confirmation leaves everything as it was.
        chooseDatabase(d.LBArchDatabases, QStringLiteral("DB03"));
        dialogs().clear();
        dialogs().answerConfirm(false);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("confirm")).size(), 1);
        EXPECT_EQ(dialogs().shown().size(), 1) << "no message after Cancel";
        EXPECT_EQ(d.Memo1->toPlainText(), QStringLiteral("kept"));
        EXPECT_EQ(d.LBDatabases->selectedItems().value(0)->text(), QStringLiteral("DB02"));
        EXPECT_EQ(d.LBArchDatabases->selectedItems().value(0)->text(), QStringLiteral("DB03"));
        EXPECT_EQ(d.LBMailboxes->rowCount(), 2);

        // Both switches ticked.
        dialogs().clear();
        d.CBMoveMailbox->click();
        d.CBMoveArch->click();
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("error")), QStringList({QStringLiteral("There is nothing to move!")}));

        // Every mailbox removed with the Delete key.
        dialogs().clear();
        d.CBMoveMailbox->click();
        d.CBMoveArch->click();
        d.LBMailboxes->setFocus();
        for (int i = 0; i < 2; ++i) {
            d.LBMailboxes->setCurrentCell(0, 0);
            QTest::keyClick(d.LBMailboxes, Qt::Key_Delete);
        }
        EXPECT_EQ(d.LBMailboxes->rowCount(), 0);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("error")), QStringList({QStringLiteral("There is nothing to move!")}));
        EXPECT_TRUE(dialogs().texts(QStringLiteral("confirm")).isEmpty());
    });
    EXPECT_TRUE(org.journal().isEmpty()) << "nothing ran";
    EXPECT_TRUE(QDir(org.tmpPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(Move, TwoMovesInARowKeepBothLogsAndAnExistingRequestIsAWarning)
{
    queryMailboxes();
    pick({Marta});
    openDialog([&](TForm2& d) {
        d.CBMoveArch->click();
        chooseServer(d.CBDestServer, Server1);
        chooseDatabase(d.LBDatabases, QStringLiteral("DB01"));
        dialogs().answerConfirm(true);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("information")), QStringList({Completed}))
            << d.Memo1->toPlainText().toStdString();
        const QString firstLog = d.Memo1->toPlainText();
        ASSERT_FALSE(firstLog.isEmpty());

        // The same mailbox again: Exchange refuses, the job is not reported as completed.
        dialogs().clear();
        dialogs().answerConfirm(true);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({EndedWithErrors}));
        EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
        EXPECT_TRUE(d.Memo1->toPlainText().startsWith(firstLog)) << "the first run's output stays";
        EXPECT_TRUE(d.Memo1->toPlainText().contains(QStringLiteral("already has a move request")))
            << d.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(d.BtnMove->isEnabled());
        EXPECT_TRUE(d.BtnCancel->isEnabled());
    });
    EXPECT_EQ(org.calls(QStringLiteral("New-MoveRequest")).size(), 2);

    // A mailbox that had a move request before the dialog opened.
    dialogs().clear();
    pick({Hans});
    openDialog([&](TForm2& d) {
        dialogs().answerConfirm(true);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({EndedWithErrors}));
        EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
        // Its earlier request goes to DB06, not where this run sent it: the read-back says so.
        const QString log = d.Memo1->toPlainText();
        EXPECT_TRUE(log.contains(QStringLiteral("Done: 0 of 1 rows."))) << log.toStdString();
        EXPECT_TRUE(log.contains(Hans + QStringLiteral(": its move request goes to DB06"))) << log.toStdString();
    });
}

// Stop during a move: PowerShell takes it as Ctrl+C, the read-back in the body's finally reads the
// listed mailboxes, and the log, the box and the audit record tell how many got their request.
TEST_F(Move, AStoppedMoveReportsTheMailboxesThatGotTheirRequest)
{
    queryMailboxes();
    pick({Anna, Lars, Marta});
    testenv::ScopedEnv slow("EXCHANGE_SIM_COSTS", QStringLiteral("New-MoveRequest=1500"));
    openDialog([&](TForm2& d) {
        d.CBMoveArch->click();
        chooseServer(d.CBDestServer, Server1);
        chooseDatabase(d.LBDatabases, QStringLiteral("DB02"));
        auto* stop = d.findChild<QPushButton*>(QStringLiteral("BtnStop"));
        ASSERT_NE(stop, nullptr);
        auto* poll = new QTimer(&d);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            if (org.calls(QStringLiteral("New-MoveRequest")).size() < 2)
                return;
            poll->stop();
            QTest::mouseClick(stop, Qt::LeftButton);
        });
        poll->start(20);
        org.clearJournal();
        dialogs().answerConfirm(true);
        d.BtnMove->click();
    });

    int made = 0;
    for (const QJsonValue& r : org.state().value(QStringLiteral("moveRequests")).toArray()) {
        const QString mailbox = r.toObject().value(QStringLiteral("mailbox")).toString();
        made += mailbox == Anna || mailbox == Lars || mailbox == Marta;
    }
    ASSERT_GT(made, 0);
    ASSERT_LT(made, 3);
    const QStringList log = dialog().Memo1->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.constLast(), runs::stoppedLine(made, 3)) << log.join(u'\n').toStdString();
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({runs::stoppedMessage(made, 3)}));
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_EQ(org.calls(QStringLiteral("Remove-PSSession")).size(), 1) << "the session was removed";

    const audit::History history = audit::readHistory(fs.auditFile);
    ASSERT_EQ(history.records.size(), 1);
    EXPECT_EQ(history.records[0].status, QStringLiteral("stopped"));
    ASSERT_TRUE(history.records[0].tally.has_value());
    EXPECT_EQ(history.records[0].tally->done, made);
    EXPECT_EQ(history.records[0].tally->total, 3);
}

TEST_F(Move, ADatabaseNameWithBlanksQuotesAndDollarArrivesUnchanged)
{
    // A database whose name PowerShell would otherwise read as code.
    const QString odd = QStringLiteral("Sales \"EU\" $Main `DB \u201c2\u201d");
    QJsonObject state = org.state();
    QJsonArray databases = state[QStringLiteral("databases")].toArray();
    QJsonObject db = databases[2].toObject(); // DB03 on EXSRV02
    db[QStringLiteral("name")] = odd;
    databases.append(db);
    state[QStringLiteral("databases")] = databases;
    QFile file(org.statePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(state).toJson());
    file.close();

    queryMailboxes();
    pick({Anna});
    openDialog([&](TForm2& d) {
        d.CBMoveArch->click();
        chooseServer(d.CBDestServer, Server2);
        EXPECT_EQ(entries(d.LBDatabases), QStringList({QStringLiteral("DB03"), QStringLiteral("DB04"), odd}));
        chooseDatabase(d.LBDatabases, odd);
        dialogs().answerConfirm(true);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("information")), QStringList({Completed}))
            << d.Memo1->toPlainText().toStdString();
    });
    const QJsonArray calls = org.calls(QStringLiteral("New-MoveRequest"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(value(parameters(calls[0]), "TargetDatabase"), odd);
}

TEST_F(Move, ReopeningKeepsTheChoicesButRefillsTheMailboxesAndDeleteDropsOne)
{
    queryMailboxes();
    pick({Anna, Lars});
    openDialog([&](TForm2& d) {
        d.CBMoveArch->click();
        chooseServer(d.CBDestServer, Server2);
        chooseDatabase(d.LBDatabases, QStringLiteral("DB04"));
        d.Memo1->setPlainText(QStringLiteral("earlier output"));
    });

    org.clearJournal();
    pick({Marta, Dmitriy, Robert});
    QStringList names;
    for (int row : grid().selectedRows())
        names << grid().cellText(row, 0).trimmed();
    openDialog([&](TForm2& d) {
        EXPECT_EQ(listedNames(d), names);
        EXPECT_EQ(d.Records_found->text(), QStringLiteral("Items count: 3"));
        EXPECT_TRUE(d.CBMoveArch->isChecked());
        EXPECT_FALSE(d.LBArchDatabases->isEnabled());
        EXPECT_EQ(d.CBDestServer->currentText(), Server2);
        EXPECT_EQ(entries(d.LBDatabases), QStringList({QStringLiteral("DB03"), QStringLiteral("DB04")}));
        EXPECT_EQ(d.LBDatabases->selectedItems().value(0)->text(), QStringLiteral("DB04"));
        EXPECT_EQ(d.Memo1->toPlainText(), QStringLiteral("earlier output"));
        EXPECT_TRUE(org.journal().isEmpty()) << "the second opening does not reload the table";

        // Marta is already in DB04: drop her from the move with the Delete key.
        d.LBMailboxes->setFocus();
        d.LBMailboxes->setCurrentCell(names.indexOf(QStringLiteral("Marta Kowalska")), 0);
        QTest::keyClick(d.LBMailboxes, Qt::Key_Delete);
        EXPECT_EQ(d.LBMailboxes->rowCount(), 2);
        EXPECT_FALSE(listedNames(d).contains(QStringLiteral("Marta Kowalska")));
        EXPECT_EQ(d.Records_found->text(), QStringLiteral("Items count: 3")) << "until the dialog is next activated";
        dialogs().answerConfirm(true);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("information")), QStringList({Completed}))
            << d.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(d.Memo1->toPlainText().startsWith(QStringLiteral("earlier output")));
    });
    QStringList identities;
    for (const auto& call : org.calls(QStringLiteral("New-MoveRequest")))
        identities << value(parameters(call), "Identity");
    EXPECT_EQ(identities.size(), 2);
    EXPECT_FALSE(identities.contains(Marta));
    EXPECT_TRUE(identities.contains(Dmitriy));
    EXPECT_TRUE(identities.contains(Robert));

    // The refresh button reloads the table.
    org.clearJournal();
    pick({Anna});
    openDialog([&](TForm2& d) {
        d.BtnRefreshServers->click();
        EXPECT_EQ(org.calls(QStringLiteral("Get-MailboxDatabase")).size(), 1);
        EXPECT_TRUE(d.CBDestServer->isEnabled());
        EXPECT_TRUE(d.CBDestArchServer->isEnabled()) << "both boxes come back after a refresh, switch or not";
        EXPECT_FALSE(d.LBArchDatabases->isEnabled());
        EXPECT_EQ(entries(d.LBDatabases), QStringList({QStringLiteral("DB03"), QStringLiteral("DB04")}))
            << "a refresh leaves the lists as they were";
    });
}

TEST_F(Move, AFailedRefreshOrSubmissionSaysErrorBeforeTheDialogIsBack)
{
    queryMailboxes();
    pick({Anna});
    openDialog([&](TForm2& d) {
        ASSERT_FALSE(moves::databasesOnServer(d.databaseTable(), Server1).isEmpty())
            << "the first refresh filled the lists";
        QStringList seen;
        dialogs().onShow = [&](const ScriptedDialogs::Shown& box) {
            seen << box.kind + (d.isBusy() ? QStringLiteral(" busy") : QStringLiteral(" idle"));
        };
        // PowerShell killed in its export, the file cut mid-row, the file cut inside its header.
        for (const char* fault : {"kill-in-export", "export-cut", "export-cut:20"}) {
            SCOPED_TRACE(fault);
            seen.clear();
            dialogs().clear();
            {
                const testenv::ScopedEnv env("EXCHANGE_SIM_FAULT", QString::fromLatin1(fault));
                d.BtnRefreshServers->click();
            }
            EXPECT_EQ(dialogs().texts(QStringLiteral("error")), QStringList({QStringLiteral("Error!")}));
            EXPECT_EQ(seen, QStringList({QStringLiteral("error busy")}));
            EXPECT_FALSE(d.isBusy());
            EXPECT_TRUE(d.BtnMove->isEnabled());
            EXPECT_TRUE(moves::databasesOnServer(d.databaseTable(), Server1).isEmpty())
                << "no list from a result cut short";
            EXPECT_TRUE(QDir(org.tmpPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        }

        // A whole refresh says nothing and fills the lists again.
        seen.clear();
        dialogs().clear();
        d.BtnRefreshServers->click();
        EXPECT_TRUE(seen.isEmpty());
        ASSERT_FALSE(moves::databasesOnServer(d.databaseTable(), Server1).isEmpty());

        // The submission's "Error!" also comes while the wait indicator shows.
        d.CBMoveArch->click();
        ASSERT_FALSE(d.CBDestArchServer->isEnabled()) << "archives stay where they are";
        chooseServer(d.CBDestServer, Server1);
        chooseDatabase(d.LBDatabases, QStringLiteral("DB02"));
        seen.clear();
        dialogs().clear();
        {
            const testenv::ScopedEnv tmp("TMP", org.tmpPath() + QStringLiteral("/missing"));
            dialogs().answerConfirm(true);
            d.BtnMove->click();
        }
        EXPECT_EQ(dialogs().texts(QStringLiteral("error")), QStringList({QStringLiteral("Error!")}));
        EXPECT_EQ(seen, QStringList({QStringLiteral("confirm idle"), QStringLiteral("error busy")}))
            << dialogs().texts(QStringLiteral("warning")).join(u'|').toStdString();
        EXPECT_FALSE(d.isBusy());
        dialogs().onShow = nullptr;
    });
    EXPECT_TRUE(org.calls(QStringLiteral("New-MoveRequest")).isEmpty());
}

} // namespace

namespace {

// A test run of the move: the confirmation shows the real script, the same script runs with
// -WhatIf, nothing is queued, the dialog's log has one "What if:" line per mailbox, and the dialog
// and the grid are as they were. A mailbox that already has a request makes it a run with errors.
TEST_F(Move, TestRunOfAMoveChangesNothing)
{
    const struct {
        const char* name;
        QStringList guids;
        const char* primaryDb; // on Server1; nullptr: the user mailbox stays
        const char* archiveDb; // on Server2; nullptr: the archive stays
        bool fails;
    } cases[] = {
        {"user mailboxes only", {Anna, Lars, Marta}, "DB02", nullptr, false},
        {"both kinds", {Robert}, "DB01", "DB04", false},
        {"a mailbox that already has a request", {Anna, Hans}, "DB02", nullptr, true},
    };
    queryMailboxes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pick(c.guids);
        const QList<int> selected = grid().selectedRows();
        const QJsonObject before = org.state();
        org.clearJournal();
        dialogs().clear();
        openDialog([&](TForm2& d) {
            if (!c.primaryDb)
                d.CBMoveMailbox->click();
            if (!c.archiveDb)
                d.CBMoveArch->click();
            if (c.primaryDb) {
                chooseServer(d.CBDestServer, Server1);
                chooseDatabase(d.LBDatabases, QString::fromLatin1(c.primaryDb));
            }
            if (c.archiveDb) {
                chooseServer(d.CBDestArchServer, Server2);
                chooseDatabase(d.LBArchDatabases, QString::fromLatin1(c.archiveDb));
            }
            org.clearJournal();
            d.Memo1->clear(); // the dialog keeps every run's output; this case looks at its own
            dialogs().answerTestRun();
            d.BtnMove->click();

            ASSERT_EQ(dialogs().confirmations().size(), 1);
            const RunConfirmation& confirmation = dialogs().confirmations()[0];
            EXPECT_EQ(confirmation.text, QStringLiteral("Do you really want to move selected mailboxes/archives?"));
            EXPECT_EQ(confirmation.rowCount, c.guids.size());
            EXPECT_TRUE(confirmation.scriptLines.text().filter(QStringLiteral("WhatIf")).isEmpty());
            EXPECT_EQ(confirmation.scriptLines.text().filter(QStringLiteral("{New-MoveRequest ")).size(), 1);

            const QString log = d.Memo1->toPlainText();
            const QStringList whatIfs = log.split(u'\n').filter(QRegularExpression(QStringLiteral("^What if: ")));
            if (c.fails) {
                EXPECT_EQ(dialogs().texts(QStringLiteral("warning")),
                          QStringList({runs::testRunNothingChangedLine() + u'\n' + EndedWithErrors}))
                    << log.toStdString();
                EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
                // Letters only: PowerShell's error view wraps the message.
                EXPECT_TRUE(QString(log)
                                .remove(QRegularExpression(QStringLiteral("[\\s|]")))
                                .contains(QStringLiteral("alreadyhasamoverequest")))
                    << log.toStdString();
                EXPECT_EQ(whatIfs.size(), c.guids.size() - 1);
            } else {
                EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
                          QStringList({QStringLiteral("Test run finished: nothing was changed.\nRows it would change: "
                                                      "%1 of %1.")
                                           .arg(c.guids.size())}))
                    << log.toStdString();
                EXPECT_EQ(whatIfs.size(), c.guids.size()) << log.toStdString();
            }
            const QJsonArray calls = org.calls(QStringLiteral("New-MoveRequest"));
            EXPECT_EQ(calls.size(), c.guids.size());
            for (const auto& call : calls)
                EXPECT_TRUE(call.toObject()[QStringLiteral("whatIf")].toBool());
            EXPECT_EQ(d.LBMailboxes->rowCount(), c.guids.size());
            EXPECT_FALSE(d.isBusy());
            EXPECT_TRUE(d.BtnMove->isEnabled());
            if (!c.primaryDb)
                d.CBMoveMailbox->click();
            if (!c.archiveDb)
                d.CBMoveArch->click();
        });
        EXPECT_EQ(org.state(), before) << "nothing was queued";
        EXPECT_EQ(grid().selectedRows(), selected);
    }
}

} // namespace
