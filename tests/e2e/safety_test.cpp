// What a real organisation does that a kind one would not: a user profile that records an error, a
// limit on open Exchange sessions, a server whose session cannot open, an archive GUID that resolves
// to its user, requests that Exchange accepts while nothing changes, and a client culture that is not
// en-US. The console is driven as a user drives it, on the simulated organisation.
#include "sim_window_test.h"
#include "tform2.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString EndedWithErrors =
    QStringLiteral("The job ended with errors.\nPlease, see the powershell log for more information.");

class Safety : public SimWindowTest {
protected:
    QString log() const { return form->Memo1->toPlainText(); }
    // The log's last lines, without blank ones.
    QStringList lastLines(int n) const
    {
        QStringList lines;
        for (const QString& line : log().split(u'\n'))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        return lines.mid(std::max<qsizetype>(0, lines.size() - n));
    }
    int rowOf(const QString& first, const QString& second)
    {
        for (int r = 0; r < grid().dataRowCount(); ++r)
            if (grid().cellText(r, 0).startsWith(first, Qt::CaseInsensitive) && grid().cellText(r, 1) == second)
                return r;
        ADD_FAILURE() << "no row " << first.toStdString() << " " << second.toStdString();
        return -1;
    }
};

TEST_F(Safety, AProfileThatRecordsAnErrorDoesNotFailADismount)
{
    // PowerShell loads the user's profile from the environment it runs in (XDG_CONFIG_HOME on Linux).
    QTemporaryDir config;
    QDir(config.path()).mkpath(QStringLiteral("powershell"));
    QFile profile(config.filePath(QStringLiteral("powershell/profile.ps1")));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write("Write-Error 'The profile could not load a module.'\r\n");
    profile.close();
    testenv::ScopedEnv xdg("XDG_CONFIG_HOME", config.path());

    query(0);
    pick({rowWhere(0, QStringLiteral("DB01"))});
    dialogs().answerConfirm(true);
    choose(form->M2);
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
              QStringList({QStringLiteral("The selected databases were successfully dismounted!")}))
        << log().toStdString();
    EXPECT_TRUE(dialogs().texts(QStringLiteral("warning")).isEmpty());
    EXPECT_EQ(lastLines(1), QStringList({QStringLiteral("Done: 1 of 1 rows.")})) << log().toStdString();
}

TEST_F(Safety, TwentyFiveQueriesInARowAllLoad)
{
    // Exchange allows a user 18 open shells; each run must close its own.
    for (int i = 0; i < 25; ++i) {
        execute(0, false);
        ASSERT_GT(grid().dataRowCount(), 0) << "query " << i + 1 << "\n" << log().toStdString();
    }
    EXPECT_EQ(org.calls(QStringLiteral("Remove-PSSession")).size(), 25);
}

// A server that is in the server box but whose session cannot open: one warning naming it.
const QString Unreachable = QStringLiteral("EXSRV09.corp.example.com");
QString sessionWarning()
{
    return QStringLiteral("The Exchange session could not be opened on %1.\nPlease, see the powershell log for the "
                          "reason.")
        .arg(Unreachable);
}

TEST_F(Safety, ASessionThatCannotOpenIsNamedForAQuery)
{
    form->ComboBox1->setEditText(Unreachable);
    execute(0, false);
    EXPECT_EQ(grid().dataRowCount(), 0);
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({sessionWarning()})) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Connecting to remote server"))) << "the reason stays in the log";
}

TEST_F(Safety, ASessionThatCannotOpenIsNamedForAnAction)
{
    query(0);
    pick({rowWhere(0, QStringLiteral("DB01"))});
    form->ComboBox1->setEditText(Unreachable);
    dialogs().answerConfirm(true);
    choose(form->M2);
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({sessionWarning()})) << log().toStdString();
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_TRUE(org.calls(QStringLiteral("Dismount-Database")).isEmpty());
}

TEST_F(Safety, ASessionThatCannotOpenIsNamedForTheMove)
{
    query(2, true);
    pick({rowWhere(0, QStringLiteral("Anna Schmidt"))});
    bool ran = false;
    QTimer::singleShot(0, form.get(), [&] {
        TForm2& d = *form->form2();
        waitUntilMoveDialogIsReady(d);
        d.CBMoveArch->setChecked(true);
        d.CBMoveArchClick();
        const int i = d.CBDestServer->findText(QStringLiteral("EXSRV02"), Qt::MatchStartsWith);
        d.CBDestServer->setCurrentIndex(i);
        Q_EMIT d.CBDestServer->activated(i);
        d.LBDatabases->setCurrentRow(0);
        form->ComboBox1->setEditText(Unreachable);
        dialogs().clear();
        dialogs().answerConfirm(true);
        d.BtnMoveClick();
        ran = true;
        d.BtnCancelClick();
    });
    ASSERT_TRUE(form->PopupMenu1Popup());
    form->M1->trigger();
    ASSERT_TRUE(ran);
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({sessionWarning()}));
    EXPECT_TRUE(org.calls(QStringLiteral("New-MoveRequest")).isEmpty());
}

TEST_F(Safety, DeletingAPrimaryAndAnArchiveRowIsRefused)
{
    query(2, true);
    const int primary = rowWhere(0, QStringLiteral("John Smith"));
    const int archive = rowWhere(0, QStringLiteral("In-Place Archive - John Smith"));
    pick({primary, archive});
    dialogs().answerConfirm(true);
    choose(form->D1);
    EXPECT_EQ(dialogs().texts(QStringLiteral("error")),
              QStringList({QStringLiteral("Archive mailboxes are deleted together with their user's mailbox.\n"
                                          "Please, deselect the archive rows and try again.")}));
    EXPECT_TRUE(dialogs().texts(QStringLiteral("confirm")).isEmpty());
    EXPECT_TRUE(org.calls(QStringLiteral("Remove-Mailbox")).isEmpty());
    bool stillThere = false;
    for (const auto& m : org.state()[QStringLiteral("mailboxes")].toArray())
        stillThere |= m.toObject()[QStringLiteral("displayName")].toString() == QStringLiteral("John Smith");
    EXPECT_TRUE(stillThere);
}

TEST_F(Safety, StartingAComponentHeldByMaintenanceNamesTheRow)
{
    query(1, true);
    pick({rowOf(QStringLiteral("EXSRV02"), QStringLiteral("ImapProxy"))});
    dialogs().answerConfirm(true);
    choose(form->S2);
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({EndedWithErrors}));
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    const QStringList tail = lastLines(2);
    ASSERT_EQ(tail.size(), 2) << log().toStdString();
    EXPECT_EQ(tail[0], QStringLiteral("Done: 0 of 1 rows."));
    EXPECT_TRUE(tail[1].contains(QStringLiteral("ImapProxy")) && tail[1].contains(QStringLiteral("Maintenance")))
        << tail[1].toStdString();
}

TEST_F(Safety, RemovingAReadPermissionOnlyDelegationIsNotDone)
{
    query(4);
    pick({rowWhere(0, QStringLiteral("CORP\\Auditors"))});
    dialogs().answerConfirm(true);
    choose(form->R1);
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({EndedWithErrors})) << log().toStdString();
    const QStringList tail = lastLines(2);
    ASSERT_EQ(tail.size(), 2);
    EXPECT_EQ(tail[0], QStringLiteral("Done: 0 of 1 rows."));
    EXPECT_TRUE(tail[1].contains(QStringLiteral("CORP\\Auditors")) &&
                tail[1].contains(QStringLiteral("ReadPermission")))
        << tail[1].toStdString();
}

// The ordinary cases: every row as asked, the success box and the count.
TEST_F(Safety, OrdinaryActionsEndWithAllRowsDone)
{
    struct Case {
        int kind;
        bool allServers;
        QStringList firstCells;
        QAction* TForm1::*item;
        const char* success;
    };
    // Mailboxes first: a dismounted database lists none.
    const Case cases[] = {
        {2,
         true,
         {QStringLiteral("Anna Schmidt"), QStringLiteral("Karl Meyer")},
         &TForm1::D1,
         "The selected mailboxes were successfully deleted!"},
        {0,
         false,
         {QStringLiteral("DB01"), QStringLiteral("DB02")},
         &TForm1::M2,
         "The selected databases were successfully dismounted!"},
        {0,
         false,
         {QStringLiteral("DB01")},
         &TForm1::E1,
         "The circual logging were successfully enabled on selected databases!"},
        {4,
         false,
         {QStringLiteral("CORP\\asmith"), QStringLiteral("CORP\\bjones")},
         &TForm1::R1,
         "Delegations of selected mailboxes were successfully deleted!"},
    };
    for (const Case& c : cases) {
        query(c.kind, c.allServers);
        QList<int> rows;
        for (const QString& first : c.firstCells)
            rows << rowWhere(0, first);
        pick(rows);
        dialogs().answerConfirm(true);
        choose((*form).*c.item);
        EXPECT_EQ(dialogs().texts(QStringLiteral("information")), QStringList({QString::fromUtf8(c.success)}))
            << log().toStdString();
        EXPECT_EQ(lastLines(1), QStringList({QStringLiteral("Done: %1 of %1 rows.").arg(rows.size())}))
            << log().toStdString();
    }
}

TEST_F(Safety, SizesUnderAGermanClientCulture)
{
    testenv::ScopedEnv culture("LC_ALL", QStringLiteral("de_DE.UTF-8"));
    execute(0, false);
    ASSERT_GT(grid().dataRowCount(), 0) << log().toStdString();
    const int db01 = rowWhere(0, QStringLiteral("DB01"));
    // 32,887,384,714 bytes are 30.63 GB; Export-Csv writes the figure in the client's culture.
    EXPECT_EQ(grid().cellText(db01, column(QStringLiteral("DatabaseSize (GB)"))), QStringLiteral("30,63"))
        << log().toStdString();
}

} // namespace
