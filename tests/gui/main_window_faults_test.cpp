// Faults from outside the console that the simulated organisation does not strike inside a real
// engine's run (those are in e2e_faults): result files that are not text, PowerShell missing, the
// window closed during a query, two windows on one set of lists, links planted in the temporary
// folder. The window must keep what it can, claim nothing it does not have, and leave nothing behind.
#include "fake_powershell.h"
#include "form_services.h"
#include "results_grid.h"
#include "test_env.h"
#include "tform1.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#ifdef Q_OS_UNIX
#include <signal.h>
#endif

using testenv::ScopedEnv;

namespace {

// A private TMP, no signed-in domain and a directory that finds nothing.
class Faults : public ::testing::Test {
protected:
    Faults() { fs.userPrincipalName.clear(); }

    // Runs the mailbox-database query on one server, as a click on Execute does.
    void runQuery(TForm1& form)
    {
        dialogs.clear();
        form.ComboBox1->addItem(QStringLiteral("EXSRV01.corp.example.com"));
        form.ComboBox1->setCurrentIndex(0);
        form.BtnStartClick();
    }
    QStringList leftInTmp() const
    {
        return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

    QTemporaryDir tmp;
    ScopedEnv tmpEnv{"TMP", tmp.path()};
    FormServices fs;
    ScriptedDialogs& dialogs = fs.dialogs;
};

// The shell line that writes the given bytes to results.csv beside the script.
QByteArray writeResult(const QByteArray& octalEscaped)
{
    return "printf '" + octalEscaped + "' > \"$(dirname \"$4\")/results.csv\"";
}

// Files PowerShell 7 running the console's script never writes, so the real engine cannot give
// them (it writes UTF-8 without a mark): a mark with bytes that are no UTF-8 after it, as from
// Windows PowerShell, NUL bytes, UTF-16. Cut files and files that are not UTF-8 are met in a real
// engine's run in e2e_faults.
TEST_F(Faults, ResultFilesThatAreNotTextLoadWhatTheyCan)
{
    SKIP_WITHOUT_FAKE_POWERSHELL();
    const struct {
        const char* what;
        QByteArray result; // printf escapes
        int rows;
        QString lastCell; // of the first row's last column
    } cases[] = {
        {"invalid UTF-8 after a UTF-8 mark", "\\357\\273\\277\"Name\"\\r\\n\"\\377\\376\\303\"\\r\\n", 1,
         QStringLiteral("\uFFFD\uFFFD\uFFFD")},
        {"NUL bytes in a field", "\\357\\273\\277\"Name\",\"Server\"\\r\\n\"DB\\000\\00001\",\"EXSRV01\"\\r\\n", 1,
         QStringLiteral("EXSRV01")},
        // The odd last byte shows as a replacement character rather than vanishing.
        {"odd length after a UTF-16 mark", "\\377\\376\"\\000A\\000\"\\000\\r\\000\\n\\000\"\\000x\\000\"\\000\\r", 1,
         QStringLiteral("x\uFFFD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakePowerShell pwsh(writeResult(c.result));
        TForm1 form(fs.services());
        runQuery(form);
        EXPECT_EQ(form.AdvStringGrid1->dataRowCount(), c.rows);
        if (c.rows > 0) {
            EXPECT_EQ(form.AdvStringGrid1->cellText(0, form.AdvStringGrid1->columnCount() - 1), c.lastCell);
        }
        EXPECT_EQ(form.Records_found->text(), QStringLiteral("Items count: %1").arg(c.rows));
        EXPECT_TRUE(dialogs.shown().isEmpty());
        EXPECT_TRUE(leftInTmp().isEmpty());
    }
}

TEST_F(Faults, PowerShellMissingFromThePathIsNamedAndLeavesNothingInTmp)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Qt's temporary folder is TMP itself on Windows, so the fixture's own folders land in the TMP "
                    "this watches for leftovers; and the program named is pwsh";
#endif
    ScopedEnv path("PATH", tmp.filePath(QStringLiteral("no-programs-here")));
    TForm1 form(fs.services());
    runs::Request request;
    request.scriptName = QStringLiteral("commands3.ps1");
    request.server = QStringLiteral("EXSRV01.corp.example.com");
    const runs::Outcome outcome = form.runs().run(request);
    EXPECT_EQ(outcome.status, runs::Outcome::Status::NotStarted);
    EXPECT_EQ(outcome.program, QStringLiteral("pwsh"));
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(u' ').toStdString();
}

// The window closed while a query runs: PowerShell is ended, the run's folder removed and the
// server list stored as at any close.
TEST_F(Faults, ClosingDuringAQueryEndsPowerShellRemovesTheFolderAndSavesTheList)
{
    SKIP_WITHOUT_FAKE_POWERSHELL();
    const QString pidFile = tmp.filePath(QStringLiteral("pid"));
    FakePowerShell pwsh("echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 60");
    TForm1 form(fs.services());
    form.show();
    QTimer::singleShot(500, &form, [&] { form.close(); });
    runQuery(form);
    EXPECT_FALSE(form.runs().isRunning());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.AdvStringGrid1->dataRowCount(), 0);

    const qint64 pid = testenv::readAll(pidFile).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
#ifdef Q_OS_UNIX
    EXPECT_NE(::kill(pid_t(pid), 0), 0) << "PowerShell still runs";
#endif
    QFile::remove(pidFile);
    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(u' ').toStdString();
    QSettings settings(fs.settingsFile, QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("ExchangeServers")).toString(), QStringLiteral("EXSRV01.corp.example.com"));
}

// Two windows on the same settings and OU folder: each close writes a whole list, and the window
// closed last decides what the next start reads; the other's close changes nothing in an open one.
TEST_F(Faults, TwoWindowsOnTheSameSettingsEachWriteAWholeList)
{
    FormServices other;
    other.userPrincipalName.clear();
    other.settingsFile = fs.settingsFile;
    other.ouListFolder = fs.ouListFolder;
    const QStringList firstOus = {QStringLiteral("OU=A,DC=corp"), QStringLiteral("OU=B,DC=corp"),
                                  QStringLiteral("OU=C,DC=corp")};
    const QStringList secondOus = {QStringLiteral("OU=X,DC=corp"), QStringLiteral("OU=Y,DC=corp")};
    const QString ouFile = QDir(fs.ouListFolder).filePath(QStringLiteral("items_ou.dat"));
    {
        TForm1 first(fs.services());
        TForm1 second(other.services());
        first.show();
        second.show();
        first.ComboBox1->addItems({QStringLiteral("EX01"), QStringLiteral("EX02")});
        first.CBOU->addItems(firstOus);
        second.ComboBox1->addItem(QStringLiteral("EX03"));
        second.CBOU->addItems(secondOus);

        EXPECT_TRUE(first.close());
        EXPECT_EQ(testenv::readAll(ouFile), "OU=A,DC=corp\r\nOU=B,DC=corp\r\nOU=C,DC=corp\r\n");
        EXPECT_EQ(second.ComboBox1->count(), 1);
        EXPECT_EQ(second.CBOU->count(), secondOus.size());
        EXPECT_TRUE(second.close());
    }
    EXPECT_EQ(testenv::readAll(ouFile), "OU=X,DC=corp\r\nOU=Y,DC=corp\r\n");
    EXPECT_EQ(QDir(fs.ouListFolder).entryList(QDir::Files | QDir::Hidden).size(), 1) << "nothing left beside";
    EXPECT_EQ(QSettings(fs.settingsFile, QSettings::IniFormat).value(QStringLiteral("ExchangeServers")).toString(),
              QStringLiteral("EX03"));
    // The next start reads the last list whole.
    TForm1 next(fs.services());
    next.show();
    EXPECT_EQ(next.CBOU->count(), secondOus.size());
    EXPECT_EQ(next.ComboBox1->count(), 1);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// Links planted in TMP under every name a run uses, and under the folder's name pattern, point
// into another folder. The run goes into a new private folder, so nothing is written through them.
TEST_F(Faults, LinksPlantedInTmpAreNeverWrittenThrough)
{
    SKIP_WITHOUT_FAKE_POWERSHELL();
    QTemporaryDir victim;
    const QStringList names = {QStringLiteral("commands.ps1"),  QStringLiteral("commands2.ps1"),
                               QStringLiteral("commands3.ps1"), QStringLiteral("results.csv"),
                               QStringLiteral("results2.csv"),  QStringLiteral("velmaro-XXXXXX"),
                               QStringLiteral("velmaro-000000")};
    for (const QString& name : names)
        ASSERT_TRUE(QFile::link(victim.filePath(name), tmp.filePath(name))) << name.toStdString();
    FakePowerShell pwsh(writeResult("\\357\\273\\277\"Name\"\\r\\n\"DB01\"\\r\\n"));
    TForm1 form(fs.services());
    runQuery(form);
    EXPECT_EQ(form.AdvStringGrid1->dataRowCount(), 1);
    EXPECT_TRUE(QDir(victim.path()).isEmpty()) << QDir(victim.path()).entryList().join(u' ').toStdString();
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo(tmp.filePath(name)).isSymLink()) << name.toStdString();
    EXPECT_EQ(leftInTmp().size(), names.size()) << leftInTmp().join(u' ').toStdString();
}

} // namespace
