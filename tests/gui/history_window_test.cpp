// The action history as a keyboard user meets it: Ctrl+H and the count strip's links open it from
// the main window before any query; in the window Enter presses nothing, Ctrl+C copies whole
// records, columns sort by a header click, the details pane shows the chosen record and its script.
#include "accessible_names.h"
#include "audit_file.h"
#include "form_services.h"
#include "history_model.h"
#include "history_window.h"
#include "results_grid.h"
#include "tform1.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

audit::Record record(int minute, const QString& action, int values)
{
    audit::Record r;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(9, minute), Qt::UTC);
    r.user = QStringLiteral("jsmith@corp.example.com");
    r.computer = QStringLiteral("WS-ADMIN-07");
    r.server = QStringLiteral("EXSRV01");
    r.action = action;
    QJsonArray names;
    for (int i = 0; i < values; ++i)
        names.append(QStringLiteral("mbx%1").arg(i));
    r.rows.insert(QStringLiteral("$mailboxes"), names);
    r.rowCount = values;
    r.status = QStringLiteral("succeeded");
    r.exitCode = 0;
    return r;
}

class HistoryKeys : public ::testing::Test {
protected:
    HistoryKeys()
    {
        fs.userPrincipalName.clear();
        fs.directory = [](const QString&, const QString&) {
            directory::Result result;
            result.error = QStringLiteral("Can't contact LDAP server");
            return result;
        };
    }
    void SetUp() override
    {
        form = std::make_unique<TForm1>(fs.services());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        dialogs.clear();
    }
    void TearDown() override
    {
        if (form->historyWindow())
            form->historyWindow()->close();
    }
    HistoryWindow* openedHistory()
    {
        HistoryWindow* w = form->historyWindow();
        return w && w->isVisible() ? w : nullptr;
    }

    FormServices fs;
    ScriptedDialogs& dialogs = fs.dialogs;
    std::unique_ptr<TForm1> form;
};

// Before any query the grid's menu cannot open; Ctrl+H and the strip's links still reach the history,
// wherever the focus is.
TEST_F(HistoryKeys, CtrlHOpensTheHistoryBeforeAnyQueryWhereverTheFocusIs)
{
    ASSERT_FALSE(form->PopupMenu1Popup());
    QWidget* const places[] = {form->ComboBox2, form->ComboBox1->lineEdit(), form->AdvStringGrid1, form->BtnStart};
    for (QWidget* place : places) {
        place->setFocus();
        QTest::keyClick(place, Qt::Key_H, Qt::ControlModifier);
        HistoryWindow* w = openedHistory();
        ASSERT_NE(w, nullptr) << place->objectName().toStdString();
        w->close();
        form->activateWindow();
    }
    // The strip's links by their access keys: Alt+H opens the history, Alt+C asks nothing without rows.
    form->AdvStringGrid1->setFocus();
    QTest::keyClick(form->AdvStringGrid1, Qt::Key_H, Qt::AltModifier);
    // A button's access key presses it as a short animated click.
    for (int i = 0; i < 100 && !openedHistory(); ++i)
        QTest::qWait(10);
    ASSERT_NE(openedHistory(), nullptr);
    openedHistory()->close();
    EXPECT_EQ(form->BtnHistory->text(), QStringLiteral("Action &history…"));
    EXPECT_EQ(form->BtnSaveCsv->text(), QStringLiteral("Save as &CSV…"));
    QTest::mouseClick(form->BtnHistory, Qt::LeftButton);
    ASSERT_NE(openedHistory(), nullptr);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(HistoryKeys, EnterPressesNothingCtrlCCopiesRecordsAndHeadersSort)
{
    ASSERT_FALSE(audit::appendRecord(fs.auditFile, record(1, QStringLiteral("Mount database"), 2)));
    ASSERT_FALSE(audit::appendRecord(fs.auditFile, record(2, QStringLiteral("Delete mailboxes"), 350)));
    ASSERT_FALSE(audit::appendRecord(fs.auditFile, record(3, QStringLiteral("Export to PST"), 10)));
    QTest::keyClick(form->AdvStringGrid1, Qt::Key_H, Qt::ControlModifier);
    HistoryWindow* w = openedHistory();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    expectNamedControls(w);
    EXPECT_EQ(w->FilterLabel->text(), QStringLiteral("&Filter:"));
    EXPECT_EQ(w->FilterLabel->buddy(), w->FilterEdit);

    // Typing a filter and pressing Enter neither copies nor closes.
    QApplication::clipboard()->setText(QStringLiteral("what the administrator had copied"));
    QTest::keyClick(w, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(w->FilterEdit->hasFocus());
    QTest::keyClicks(w->FilterEdit, QStringLiteral("mo"));
    QTest::keyClick(w->FilterEdit, Qt::Key_Return);
    QTest::keyClick(w->FilterEdit, Qt::Key_Enter);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("what the administrator had copied"));
    EXPECT_EQ(w->model()->rowCount(), 1);
    w->FilterEdit->clear();

    // A header click sorts; a second one turns the order round.
    QHeaderView* header = w->HistoryView->horizontalHeader();
    const auto clickHeader = [&](int section) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2));
    };
    const auto shownActions = [&] {
        QStringList out;
        for (int r = 0; r < w->model()->rowCount(); ++r)
            out << w->model()->text(r, audit::HistoryModel::Action);
        return out;
    };
    EXPECT_EQ(shownActions(), QStringList({QStringLiteral("Export to PST"), QStringLiteral("Delete mailboxes"),
                                           QStringLiteral("Mount database")}));
    clickHeader(audit::HistoryModel::Rows);
    const QStringList byRows = shownActions();
    clickHeader(audit::HistoryModel::Rows);
    const QStringList byRowsTurned = shownActions();
    EXPECT_EQ(
        QSet<QStringList>({byRows, byRowsTurned}),
        QSet<QStringList>(
            {{QStringLiteral("Mount database"), QStringLiteral("Export to PST"), QStringLiteral("Delete mailboxes")},
             {QStringLiteral("Delete mailboxes"), QStringLiteral("Export to PST"), QStringLiteral("Mount database")}}));

    // Ctrl+C in the list copies the chosen records whole, not one cell.
    w->HistoryView->setFocus();
    QTest::keyClick(w->HistoryView, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(w->HistoryView, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w->HistoryView, Qt::Key_C, Qt::ControlModifier);
    const QStringList copied = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 3) << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(copied[0].startsWith(QStringLiteral("Time\tUser")));
    EXPECT_TRUE(copied[1].contains(byRowsTurned[0]));
    EXPECT_TRUE(copied[2].contains(byRowsTurned[1]));

    // The details of the current record: its fields, its first 200 values and how many more; reached
    // by Tab.
    const int deletion = byRowsTurned.indexOf(QStringLiteral("Delete mailboxes"));
    w->HistoryView->setCurrentIndex(w->model()->index(deletion, 0));
    const QString details = w->DetailsEdit->toPlainText();
    EXPECT_TRUE(details.contains(QStringLiteral("Computer: WS-ADMIN-07"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("\n  mbx199\n")));
    EXPECT_FALSE(details.contains(QStringLiteral("mbx200")));
    EXPECT_TRUE(details.contains(QStringLiteral("… and 150 more")));
    EXPECT_TRUE(w->ScriptEdit->toPlainText().startsWith(QStringLiteral("No script was written")));
    QTest::keyClick(w->HistoryView, Qt::Key_Tab);
    EXPECT_TRUE(w->DetailsEdit->hasFocus());

    // A run recorded while the window is open shows at once; the chosen record stays chosen.
    ASSERT_FALSE(audit::appendRecord(fs.auditFile, record(4, QStringLiteral("Disable mailbox delegation"), 1)));
    w->reload();
    EXPECT_EQ(w->model()->rowCount(), 4);
    EXPECT_EQ(w->model()->record(w->HistoryView->currentIndex().row()).action, QStringLiteral("Delete mailboxes"));

    QTest::mouseClick(w->BtnClose, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
}

// A kept script shows in the pane as it was written; one cleared since is said to be missing.
TEST_F(HistoryKeys, TheDetailsShowTheKeptScript)
{
    const QString source = QDir(fs.home.path()).filePath(QStringLiteral("commands3.ps1"));
    const QByteArray bytes = "\xEF\xBB\xBF$mailboxes = @(\"Zo\xC3\xAB\")\r\nRemove-Mailbox -Identity $m -WhatIf\r\n";
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    audit::Record kept = record(1, QStringLiteral("Delete mailboxes"), 1);
    kept.scriptSha256 = audit::keepScript(fs.auditFile, source).sha256;
    ASSERT_EQ(kept.scriptSha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    audit::Record cleared = record(2, QStringLiteral("Mount database"), 1);
    cleared.scriptSha256 = QByteArray(64, 'c');
    ASSERT_FALSE(audit::appendRecord(fs.auditFile, kept));
    ASSERT_FALSE(audit::appendRecord(fs.auditFile, cleared));

    QTest::keyClick(form->ComboBox2, Qt::Key_H, Qt::ControlModifier);
    HistoryWindow* w = openedHistory();
    ASSERT_NE(w, nullptr);
    w->HistoryView->setCurrentIndex(w->model()->index(1, 0));
    // The pane holds the script's lines (it shows CR LF as one break).
    EXPECT_EQ(w->ScriptEdit->toPlainText(),
              QString::fromUtf8(bytes.mid(3)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    w->HistoryView->setCurrentIndex(w->model()->index(0, 0));
    EXPECT_TRUE(w->ScriptEdit->toPlainText().startsWith(QStringLiteral("The script is not kept in")))
        << w->ScriptEdit->toPlainText().toStdString();
}

} // namespace
