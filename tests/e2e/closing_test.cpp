// Closing while the simulated organisation's PowerShell is in the middle of a change. The test holds
// the organisation's change lock, as another console's run would, so the run reaches its first
// Exchange change and waits there: it is certainly under way when the close comes, and cannot end
// by itself before it.
#include "sim_window_test.h"
#include "test_env.h"
#include "tform2.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

const QString Server1 = QStringLiteral("EXSRV01.corp.example.com");
// Closing stops the run as the Stop button does; PowerShell, held at the lock, does not stop within
// the grace period and is killed, before any read-back.
const QString Stopped = QStringLiteral("The job was stopped before its end.\nPlease, see the powershell log for what "
                                       "was done.");
const QString Completed = QStringLiteral("Job completed!\n See the move requests queue.");
const QString Anna = QStringLiteral("aa0d1396-d6b8-58da-b75d-7a56f00b79fa"); // DB01
const QStringList Ous = {QStringLiteral("OU=Sales,DC=corp,DC=example,DC=com"),
                         QStringLiteral("OU=Staff,DC=corp,DC=example,DC=com")};

// The organisation's change lock ("<state>.lock", taken with flock as .NET's FileShare.None does).
class StateLock {
public:
    explicit StateLock(const QString& statePath)
        : m_fd(::open(QFile::encodeName(statePath + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                      0600))
    {
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0)
            ADD_FAILURE() << "cannot lock the organisation: " << std::strerror(errno);
    }
    ~StateLock() { release(); }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// This program's child processes, read from /proc (the PowerShell stand-in execs the engine, so the
// child is the engine itself).
std::vector<pid_t> childProcesses()
{
    std::vector<pid_t> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const pid_t pid = pid_t(entry.toInt(&isPid));
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == ::getpid())
            out.push_back(pid);
    }
    return out;
}

bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

class Closing : public SimWindowTest {
protected:
    void SetUp() override
    {
        SimWindowTest::SetUp();
        // Two OUs, so the close writes the OU file; the queries stay on the whole domain.
        form->CBOU->addItems(Ous);
        form->CBOU->setEditText(QString());
    }

    // Calls `then` with the PowerShell child's process id from the event loop the run keeps turning,
    // once the script has called `cmdlet` (which then waits for the lock the test holds).
    void whenWaitingIn(const QString& cmdlet, std::function<void(pid_t)> then)
    {
        auto* poll = new QTimer(form.get());
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, cmdlet, then = std::move(then)] {
            if (org.calls(cmdlet).isEmpty())
                return;
            poll->stop();
            poll->deleteLater();
            const std::vector<pid_t> children = childProcesses();
            ASSERT_EQ(children.size(), 1u) << "one PowerShell child";
            then(children.front());
        });
        poll->start(20);
    }

    QStringList serverBox() const
    {
        QStringList items;
        for (int i = 0; i < form->ComboBox1->count(); ++i)
            items << form->ComboBox1->itemText(i);
        return items;
    }
    QStringList leftInTmp() const
    {
        return QDir(org.tmpPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }
    // What the next start would read: the server list and the OU file as the window wrote them.
    void expectListsSaved(const QStringList& servers)
    {
        EXPECT_EQ(QSettings(fs.settingsFile, QSettings::IniFormat).value(QStringLiteral("ExchangeServers")).toString(),
                  servers.join(u';'));
        EXPECT_EQ(testenv::readAll(QDir(fs.ouListFolder).filePath(QStringLiteral("items_ou.dat"))),
                  (Ous.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }

    bool mounted(const QString& database) const
    {
        for (const QJsonValue& db : org.state()[QStringLiteral("databases")].toArray())
            if (db[QStringLiteral("name")].toString() == database)
                return db[QStringLiteral("mounted")].toBool();
        ADD_FAILURE() << "no database " << database.toStdString();
        return false;
    }

    // Moves Anna's primary mailbox to DB02 through the dialog, opened from the action menu, with the
    // organisation locked; `whenWaiting` runs while New-MoveRequest waits for the lock (and must let
    // it go, or the run waits for the lock's time-out). The dialog is closed afterwards. Returns the
    // PowerShell child's process id, 0 when the run never waited.
    pid_t moveWhileLocked(const std::function<void(TForm2&, pid_t, StateLock&)>& whenWaiting)
    {
        query(2, true);
        pick({rowWhere(column(QStringLiteral("MailboxGuid")), Anna)});
        listedServers = serverBox();
        moveRequestsBefore = org.state()[QStringLiteral("moveRequests")].toArray().size();

        StateLock lock(org.statePath());
        pid_t child = 0;
        QTimer::singleShot(0, form.get(), [&] {
            TForm2& d = *form->form2();
            waitUntilMoveDialogIsReady(d);
            d.CBMoveArch->click();
            const int server = d.CBDestServer->findText(Server1, Qt::MatchFixedString);
            d.CBDestServer->setCurrentIndex(server);
            Q_EMIT d.CBDestServer->activated(server);
            const QList<QListWidgetItem*> db = d.LBDatabases->findItems(QStringLiteral("DB02"), Qt::MatchExactly);
            EXPECT_EQ(db.size(), 1);
            if (db.size() == 1) {
                d.LBDatabases->setCurrentItem(db[0]);
                whenWaitingIn(QStringLiteral("New-MoveRequest"), [&](pid_t pid) {
                    child = pid;
                    whenWaiting(d, pid, lock);
                });
                dialogs().answerConfirm(true);
                d.BtnMove->click();
            }
            d.BtnCancelClick();
        });
        EXPECT_TRUE(form->PopupMenu1Popup());
        form->M1->trigger();
        EXPECT_FALSE(form->form2()->isVisible());
        return child;
    }

    QStringList listedServers;
    qsizetype moveRequestsBefore = 0;
};

// The main window closed while a dismount waits inside PowerShell: the handler returns, the child is
// gone, the run's folder removed, both lists stored, and nothing claims the job was done.
TEST_F(Closing, TheMainWindowClosedDuringAnActionEndsPowerShellAndSavesTheLists)
{
    query(0, false);
    pick({rowWhere(0, QStringLiteral("DB01"))});
    ASSERT_TRUE(form->PopupMenu1Popup());
    ASSERT_EQ(form->M2->text(), QStringLiteral("Dismount database"));
    const QStringList servers = serverBox();
    ASSERT_GE(servers.size(), 2);

    StateLock lock(org.statePath());
    pid_t child = 0;
    bool closed = false;
    whenWaitingIn(QStringLiteral("Dismount-Database"), [&](pid_t pid) {
        child = pid;
        closed = form->close();
        // A PowerShell that outlived the close would now go on and dismount.
        lock.release();
    });
    dialogs().answerConfirm(true);
    form->M2->trigger();

    ASSERT_GT(child, 0) << "the run ended before the close: " << form->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->runs().isRunning());
    EXPECT_FALSE(processExists(child)) << "PowerShell " << child << " still runs";
    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(u' ').toStdString();
    expectListsSaved(servers);
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty()) << "no success";
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({Stopped}));
    EXPECT_TRUE(mounted(QStringLiteral("DB01"))) << "the dismount never happened";
}

// While the move dialog submits, neither its close box nor QApplication::closeAllWindows (which asks
// the modal dialog first) ends the showing or the main window: the dialog refuses to close in the
// middle of a run, and its refusal stops the close of the other windows too. The move runs to
// its end and is reported; closing afterwards goes through and stores the lists.
TEST_F(Closing, ClosesDuringAMoveAreRefusedUntilTheMoveEnds)
{
    bool dialogClosed = true, childRanOn = false, bothShown = false;
    const pid_t child = moveWhileLocked([&](TForm2& d, pid_t pid, StateLock& lock) {
        dialogClosed = d.close();
        QApplication::closeAllWindows();
        bothShown = d.isVisible() && form->isVisible();
        childRanOn = processExists(pid);
        lock.release();
    });
    ASSERT_GT(child, 0) << "the move ended before the closes";
    EXPECT_FALSE(dialogClosed);
    EXPECT_TRUE(bothShown);
    EXPECT_TRUE(childRanOn);
    EXPECT_EQ(org.calls(QStringLiteral("New-MoveRequest")).size(), 1);
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")), QStringList({Completed}))
        << form->form2()->Memo1->toPlainText().toStdString();
    EXPECT_FALSE(processExists(child));
    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(u' ').toStdString();

    EXPECT_TRUE(form->close());
    expectListsSaved(listedServers);
}

// The user cannot reach the main window while the modal dialog is up (Qt passes no close from the
// window system to a window a modal one blocks), but a close from code still ends the run under way,
// the move's too: the main window goes, its PowerShell is ended before the move request is made, the
// folder removed and the lists stored. The dialog reports the stopped run and stays until it is closed.
TEST_F(Closing, TheMainWindowClosedByCodeDuringAMoveEndsTheMove)
{
    bool closed = false, dialogShown = false;
    const pid_t child = moveWhileLocked([&](TForm2& d, pid_t, StateLock& lock) {
        closed = form->close();
        dialogShown = d.isVisible();
        lock.release();
    });
    ASSERT_GT(child, 0) << "the move ended before the close";
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(processExists(child)) << "PowerShell " << child << " still runs";
    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(u' ').toStdString();
    expectListsSaved(listedServers);
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty()) << "no success";
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({Stopped}));
    EXPECT_EQ(org.state()[QStringLiteral("moveRequests")].toArray().size(), moveRequestsBefore)
        << "no move request was made";
}

} // namespace
