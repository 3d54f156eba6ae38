#pragma once

// The main window on the simulated organisation, driven as a user drives it: a query kind chosen and
// Execute pressed, rows picked with the mouse. The server list comes from a stand-in directory, since
// these tests are about PowerShell, not the directory. Header only: its users link velmaro_app.
#include "form_services.h"
#include "results_grid.h"
#include "results_model.h"
#include "sim_org.h"
#include "tform1.h"
#include "tform2.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class SimWindowTest : public ::testing::Test {
protected:
    static inline const QString FirstServer = QStringLiteral("EXSRV01.corp.example.com");

    void SetUp() override
    {
        fs.useFixtureServers();
        form = std::make_unique<TForm1>(fs.services());
        form->show();
        ASSERT_EQ(form->ComboBox1->currentText(), FirstServer);
    }

    // Opens the action menu as a right click does and chooses the item.
    void choose(QAction* item)
    {
        ASSERT_TRUE(form->PopupMenu1Popup());
        ASSERT_TRUE(item->isVisible());
        item->trigger();
    }

    // From inside the modal move dialog: waits for its activation (on a loaded machine that can come
    // late, and it queues the dialog's showing work once more) and for its first refresh to be over.
    static void waitUntilMoveDialogIsReady(TForm2& d)
    {
        for (int i = 0; i < 100 && !d.isActiveWindow(); ++i)
            QTest::qWait(20);
        do
            QTest::qWait(20);
        while (d.isBusy());
    }

    // Chooses the query kind and presses Execute.
    void execute(int kind, bool allServers)
    {
        form->ComboBox2->setCurrentIndex(kind);
        form->ComboBox2Select();
        form->CBAllServers->setChecked(allServers);
        form->BtnStartClick();
    }

    // A query that must bring rows; the journal and the boxes shown start afresh after it.
    void query(int kind, bool allServers = false)
    {
        execute(kind, allServers);
        ASSERT_GT(grid().dataRowCount(), 0) << form->Memo1->toPlainText().toStdString();
        org.clearJournal();
        dialogs().clear();
    }

    ResultsGrid& grid() { return *form->AdvStringGrid1; }
    ScriptedDialogs& dialogs() { return fs.dialogs; }

    int column(const QString& header)
    {
        for (int c = 0; c < grid().columnCount(); ++c)
            if (grid().headerText(c) == header)
                return c;
        ADD_FAILURE() << "no column " << header.toStdString();
        return 0;
    }

    // The first row (in the order the result came) whose cell in the column is the value.
    int rowWhere(int column, const QString& value)
    {
        for (int r = 0; r < grid().dataRowCount(); ++r)
            if (grid().cellText(r, column) == value)
                return r;
        ADD_FAILURE() << "no row with " << value.toStdString();
        return -1;
    }

    // Clicks the rows as a user does: the first alone, the others with Ctrl; the last is current.
    void pick(const QList<int>& sourceRows)
    {
        bool first = true;
        for (int source : sourceRows) {
            const QModelIndex index = grid().resultsModel()->index(grid().resultsModel()->displayRow(source), 0);
            grid().scrollTo(index);
            QTest::mouseClick(grid().viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              grid().visualRect(index).center());
            first = false;
        }
        ASSERT_EQ(grid().selectedRowCount(), sourceRows.size());
    }

    SimOrg org;
    FormServices fs;
    std::unique_ptr<TForm1> form;
};
