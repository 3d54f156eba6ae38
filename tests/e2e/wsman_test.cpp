// PowerShell without a WSMan client (pwsh 7.4 and later on Linux), end to end: the simulated
// organisation's New-PSSession fails as such a pwsh does, and every kind of run tells the
// administrator why once, instead of leaving an empty grid or the generic failure message.
#include "no_wsman.h"
#include "sim_window_test.h"
#include "tform2.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString Server = QStringLiteral("EXSRV01.corp.example.com");
// The engine wraps its error text at the window width; this part stays on one line.
const QString EngineText = QStringLiteral("This parameter set requires WSMan");

class NoWsman : public SimWindowTest {
protected:
    QStringList exchangeCmdlets()
    {
        QStringList out;
        for (const auto& call : org.journal()) {
            const QString cmdlet = call.toObject()[QStringLiteral("cmdlet")].toString();
            if (cmdlet != QStringLiteral("New-PSSession") && cmdlet != QStringLiteral("Import-PSSession"))
                out << cmdlet;
        }
        return out;
    }

    bool tmpIsEmpty() { return QDir(org.tmpPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(); }
};

TEST_F(NoWsman, QueryEndsWithAnEmptyGridAndTheMessage)
{
    testenv::ScopedEnv noWsman("EXCHANGE_SIM_NO_WSMAN", QStringLiteral("1"));
    execute(2, true);

    EXPECT_EQ(grid().dataRowCount(), 0);
    EXPECT_EQ(form->Records_found->text(), QStringLiteral("Items count: 0"));
    EXPECT_TRUE(form->Memo1->toPlainText().contains(EngineText)) << form->Memo1->toPlainText().toStdString();
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown()[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(dialogs().shown()[0].text, runs::noWsmanClientMessage());
    EXPECT_TRUE(exchangeCmdlets().isEmpty()) << "no Exchange cmdlet ran";
    EXPECT_TRUE(form->BtnStart->isEnabled());
    EXPECT_FALSE(form->isBusy());
    EXPECT_TRUE(tmpIsEmpty());

    // Each run tells it again; one that works afterwards shows nothing.
    dialogs().clear();
    execute(0, false);
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({runs::noWsmanClientMessage()}));
}

TEST_F(NoWsman, ActionShowsTheMessageInsteadOfTheGenericWarning)
{
    query(0, false);
    pick({rowWhere(0, QStringLiteral("DB01"))});
    ASSERT_TRUE(form->PopupMenu1Popup());
    ASSERT_EQ(form->M2->text(), QStringLiteral("Dismount database"));
    {
        testenv::ScopedEnv noWsman("EXCHANGE_SIM_NO_WSMAN", QStringLiteral("1"));
        dialogs().answerConfirm(true);
        form->M2->trigger();
    }
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({runs::noWsmanClientMessage()}));
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_TRUE(dialogs().texts(QStringLiteral("error")).isEmpty());
    EXPECT_TRUE(form->Memo1->toPlainText().contains(EngineText));
    EXPECT_TRUE(exchangeCmdlets().isEmpty()) << exchangeCmdlets().join(u' ').toStdString();
    EXPECT_TRUE(form->BtnStart->isEnabled());
    EXPECT_TRUE(tmpIsEmpty());

    // With the client back, the same action works and reports as always.
    dialogs().clear();
    dialogs().answerConfirm(true);
    ASSERT_TRUE(form->PopupMenu1Popup());
    form->M2->trigger();
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
              QStringList({QStringLiteral("The selected databases were successfully dismounted!")}));
    EXPECT_TRUE(dialogs().texts(QStringLiteral("warning")).isEmpty());
}

TEST_F(NoWsman, MoveDialogRefreshAndMoveShowTheMessage)
{
    query(2, true);
    const int guidColumn = [this] {
        for (int c = 0; c < grid().columnCount(); ++c)
            if (grid().headerText(c) == QStringLiteral("MailboxGuid"))
                return c;
        return -1;
    }();
    ASSERT_GE(guidColumn, 0);
    pick({0});

    bool ran = false;
    QTimer::singleShot(0, form.get(), [&] {
        TForm2& d = *form->form2();
        do
            QTest::qWait(20);
        while (d.isBusy());
        // The first showing's refresh worked; then the client goes away.
        ASSERT_GE(d.databaseTable().size(), 2);
        testenv::ScopedEnv noWsman("EXCHANGE_SIM_NO_WSMAN", QStringLiteral("1"));
        dialogs().clear();

        d.BtnRefreshServers->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({runs::noWsmanClientMessage()}));
        EXPECT_TRUE(dialogs().texts(QStringLiteral("error")).isEmpty()) << "not \"Error!\"";

        // The failed refresh emptied the lists; a working one fills them again so a move can be chosen.
        {
            testenv::ScopedEnv client("EXCHANGE_SIM_NO_WSMAN", std::nullopt);
            d.BtnRefreshServers->click();
        }
        dialogs().clear();
        d.CBMoveArch->click();
        const int server = d.CBDestServer->findText(Server, Qt::MatchFixedString);
        ASSERT_GE(server, 0);
        d.CBDestServer->setCurrentIndex(server);
        Q_EMIT d.CBDestServer->activated(server);
        ASSERT_GT(d.LBDatabases->count(), 0);
        d.LBDatabases->setCurrentRow(0);
        org.clearJournal();
        dialogs().answerConfirm(true);
        d.BtnMove->click();
        EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({runs::noWsmanClientMessage()}))
            << d.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
        EXPECT_TRUE(d.Memo1->toPlainText().contains(EngineText));
        EXPECT_TRUE(exchangeCmdlets().isEmpty()) << exchangeCmdlets().join(u' ').toStdString();
        ran = true;
        d.BtnCancelClick();
    });
    ASSERT_TRUE(form->PopupMenu1Popup());
    ASSERT_TRUE(form->M1->isVisible());
    form->M1->trigger();
    EXPECT_TRUE(ran);
}

} // namespace
