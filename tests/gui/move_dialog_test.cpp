// The move dialog's layout and control rules, without a PowerShell run: the dialog is built but
// never shown, so its first-showing refresh does not start.
#include "accessible_names.h"
#include "busy_indicator.h"
#include "log_panel.h"
#include "run_service.h"
#include "scripted_dialogs.h"
#include "tform2.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh, never-shown dialog. Members are built in declaration order, so `dialogs`
// and `runs` exist before `form` receives them. Both lambdas yield "EX1", one as a one-entry list
// and one as a single string, and the last two arguments are empty strings.
class MoveDialog : public ::testing::Test {
protected:
    ScriptedDialogs dialogs;
    runs::RunService runs;
    TForm2 form{MoveDialogServices{dialogs, runs, [] { return QStringList{QStringLiteral("EX1")}; },
                                   [] { return QStringLiteral("EX1"); }, QString(), QString()}};
};

TEST_F(MoveDialog, StartsAsDesigned)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Move mailboxes"));
    EXPECT_EQ(form.size(), QSize(870, 597));
    // Equal minimum and maximum sizes mean the dialog cannot be resized at all.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
    EXPECT_TRUE(form.isModal());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);

    // Each entry pairs a control with the exact text it must show.
    const struct {
        QWidget* widget;
        const char* text;
    } texts[] = {
        {form.sPanel1, "Mailboxes to move:"},
        {form.sLabel1, "Destination Database server:"},
        {form.sLabel2, "Destination Archive Database server:"},
        {form.CBMoveMailbox, "do not move user mailbox"},
        {form.CBMoveArch, "do not move archive mailbox"},
        {form.Records_found, "Items count: no results"},
        {form.sLabel3, "Please, wait for a moment."},
        {form.sLabel4, "Getting a list of servers and mailbox databases..."},
        {form.BtnMove, "Move"},
        {form.BtnCancel, "Close"},
    };
    for (const auto& t : texts) {
        // Labels are read through QLabel; every other entry in the table is a check box or push
        // button, read through QAbstractButton.
        const QString shown = qobject_cast<QLabel*>(t.widget) ? qobject_cast<QLabel*>(t.widget)->text()
                                                              : qobject_cast<QAbstractButton*>(t.widget)->text();
        EXPECT_EQ(shown, QString::fromUtf8(t.text));
    }
    // The two leading spaces are part of the expected caption.
    EXPECT_EQ(form.sRollOutPanel1->captionBar()->text(), QStringLiteral("  Powershell log"));
    EXPECT_EQ(form.sRollOutPanel1->height(), 120);
    EXPECT_TRUE(form.BtnRefreshServers->text().isEmpty());
    EXPECT_FALSE(form.BtnRefreshServers->icon().isNull());
    // The preloader and both wait labels stay hidden because the refresh that would reveal them
    // only starts on the first showing.
    EXPECT_TRUE(form.sArcPreloader2->isHidden());
    EXPECT_TRUE(form.sLabel3->isHidden());
    EXPECT_TRUE(form.sLabel4->isHidden());
    EXPECT_FALSE(form.CBMoveMailbox->isChecked());
    EXPECT_FALSE(form.CBMoveArch->isChecked());
    EXPECT_TRUE(form.CBDestServer->isEditable());
    // An index of -1 means the editable server box starts with no server chosen.
    EXPECT_EQ(form.CBDestServer->currentIndex(), -1);
    EXPECT_EQ(form.LBMailboxes->columnWidth(0), 260);
    EXPECT_EQ(form.databaseTable().size(), 1) << "nothing loaded: the first showing refreshes";
    ASSERT_NE(form.findChild<QSplitter*>(), nullptr);
    // The splitter divides the dialog into three panes.
    EXPECT_EQ(form.findChild<QSplitter*>()->count(), 3);

    expectNamedControls(&form);
}

// For each side, the first click checks the "do not move" box and disables that side's server box
// and database list; the second click unchecks it and re-enables both.
TEST_F(MoveDialog, SwitchesDisableTheirSideAndTheLogPanelTakes22Or122Pixels)
{
    const struct {
        QCheckBox* sw;
        QWidget* box;
        QWidget* list;
    } sides[] = {{form.CBMoveMailbox, form.CBDestServer, form.LBDatabases},
                 {form.CBMoveArch, form.CBDestArchServer, form.LBArchDatabases}};
    for (const auto& s : sides) {
        s.sw->click();
        EXPECT_FALSE(s.box->isEnabled());
        EXPECT_FALSE(s.list->isEnabled());
        s.sw->click();
        EXPECT_TRUE(s.box->isEnabled());
        EXPECT_TRUE(s.list->isEnabled());
    }

    // Collapsing leaves only the 22-pixel caption bar. Expanding gives 122, not the 120 the panel
    // starts with.
    form.sRollOutPanel1->captionBar()->click();
    EXPECT_TRUE(form.sRollOutPanel1->isCollapsed());
    EXPECT_EQ(form.sRollOutPanel1->height(), 22);
    form.sRollOutPanel1->captionBar()->click();
    EXPECT_EQ(form.sRollOutPanel1->height(), 122);
}

// Mailboxes are given as display-name and GUID pairs; the GUID sits in the hidden column 1 and is
// read back through listedGuids().
TEST_F(MoveDialog, DeleteRemovesTheCurrentMailboxButNotWithAlt)
{
    form.setMailboxes({{QStringLiteral("A"), QStringLiteral("g1")},
                       {QStringLiteral("B"), QStringLiteral("g2")},
                       {QStringLiteral("C"), QStringLiteral("g3")}});
    EXPECT_TRUE(form.LBMailboxes->isColumnHidden(1));
    // Row 1 is mailbox "B" with GUID "g2".
    form.LBMailboxes->setCurrentCell(1, 0);
    // Delete with Alt held must leave the list untouched.
    QTest::keyClick(form.LBMailboxes, Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(form.listedGuids(), QStringList({QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3")}));
    QTest::keyClick(form.LBMailboxes, Qt::Key_Delete);
    EXPECT_EQ(form.listedGuids(), QStringList({QStringLiteral("g1"), QStringLiteral("g3")}));
    // A new list replaces the old one whole.
    form.setMailboxes({{QStringLiteral("D"), QStringLiteral("g4")}});
    EXPECT_EQ(form.listedGuids(), QStringList({QStringLiteral("g4")}));
    // The display name goes in column 0 of the new single row.
    EXPECT_EQ(form.LBMailboxes->item(0, 0)->text(), QStringLiteral("D"));
}

} // namespace
