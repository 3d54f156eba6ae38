// Faults from outside the console, met in a real engine's run: the console writes its own script,
// the real PowerShell engine runs it against the simulated organisation, and the simulator's
// EXCHANGE_SIM_FAULT strikes inside that run (PowerShell killed half-way, 50 MB of output, a run
// that says nothing, a result file cut short or not UTF-8). The window must keep what it can and
// claim nothing it does not have.
#include "outcome.h"
#include "query_catalogue.h"
#include "sim_window_test.h"
#include "test_env.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString Server = QStringLiteral("EXSRV01.corp.example.com");
const QString PleaseWait = QStringLiteral("Please wait. Running the powershell script...");

using Cells = QList<QStringList>;

class Faults : public SimWindowTest {
protected:
    // Chooses the query kind and presses Execute, with the fault (if any) in the environment the
    // console hands to PowerShell. Unlike the plain query, rows need not come.
    void query(int kind, const QString& fault = {}, bool allServers = false)
    {
        const testenv::ScopedEnv env("EXCHANGE_SIM_FAULT",
                                     fault.isEmpty() ? std::nullopt : std::optional<QString>(fault));
        dialogs().clear();
        execute(kind, allServers);
    }

    QString log() const { return form->Memo1->toPlainText(); }

    Cells cells()
    {
        Cells out;
        for (int r = 0; r < grid().dataRowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < grid().columnCount(); ++c)
                row << grid().cellText(r, c);
            out << row;
        }
        return out;
    }

    // The run's window is back to idle and its folder gone.
    void expectRestored()
    {
        EXPECT_TRUE(form->BtnStart->isEnabled());
        EXPECT_FALSE(form->isBusy());
        EXPECT_TRUE(QDir(org.tmpPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << QDir(org.tmpPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
    }
};

// Import-PSSession prints the imported temporary module ("tmp_...") before any Exchange cmdlet runs:
// output that reached the pipe before the kill.
bool hasSessionImport(const QString& log)
{
    return log.contains(QStringLiteral("tmp_"));
}

TEST_F(Faults, AQueryKilledHalfWayThroughItsExportKeepsTheLogAndLoadsNothing)
{
    query(0, QStringLiteral("kill-in-export"));
    EXPECT_TRUE(log().startsWith(PleaseWait));
    EXPECT_TRUE(hasSessionImport(log())) << log().toStdString();
    EXPECT_EQ(org.calls(QStringLiteral("Get-MailboxDatabase")).size(), 1) << "the run got as far as the export";
    EXPECT_EQ(grid().dataRowCount(), 0) << "half an export is no result";
    EXPECT_EQ(form->Records_found->text(), QStringLiteral("Items count: 0"));
    EXPECT_TRUE(dialogs().shown().isEmpty()) << "PowerShell's own failures show in the log";
    expectRestored();

    // The same script through the run service: ended with errors, the half-written file never
    // handed to the loader.
    const testenv::ScopedEnv env("EXCHANGE_SIM_FAULT", QStringLiteral("kill-in-export"));
    bool loaded = false;
    runs::Request request;
    request.scriptName = QStringLiteral("commands.ps1");
    request.server = Server;
    request.body = [](const QString& folder) {
        queries::QueryInputs inputs;
        inputs.kind = 0;
        inputs.server = Server;
        inputs.tmpDir = folder;
        return QStringList{queries::composeQuery(inputs)};
    };
    request.resultName = QStringLiteral("results.csv");
    request.loadResult = [&loaded](const QString&) { loaded = true; };
    const runs::Outcome outcome = form->runs().run(request);
    EXPECT_EQ(outcome.status, runs::Outcome::Status::EndedWithErrors) << outcome.error.toStdString();
    EXPECT_FALSE(loaded);
}

TEST_F(Faults, AnActionKilledHalfWayIsNeverReportedAsSuccess)
{
    query(0);
    ASSERT_EQ(grid().dataRowCount(), 6) << log().toStdString();
    pick({rowWhere(0, QStringLiteral("DB01")), rowWhere(0, QStringLiteral("DB02"))});
    org.clearJournal();
    dialogs().clear();
    {
        // Killed as the second Dismount-Database starts: the first database is already dismounted.
        const testenv::ScopedEnv env("EXCHANGE_SIM_FAULT", QStringLiteral("kill-after-calls:1"));
        dialogs().answerConfirm(true);
        ASSERT_TRUE(form->PopupMenu1Popup());
        ASSERT_EQ(form->M2->text(), QStringLiteral("Dismount databases"));
        form->M2->trigger();
    }
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({runs::endedWithErrorsMessage()}));
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_TRUE(dialogs().texts(QStringLiteral("error")).isEmpty());
    EXPECT_TRUE(hasSessionImport(log())) << log().toStdString();
    const QJsonArray calls = org.calls(QStringLiteral("Dismount-Database"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].toObject()[QStringLiteral("parameters")].toObject()[QStringLiteral("Identity")].toString(),
              QStringLiteral("DB01"));
    expectRestored();

    // What the organisation holds now: the half that was done.
    query(0);
    EXPECT_EQ(grid().cellText(rowWhere(0, QStringLiteral("DB01")), 8), QStringLiteral("False"));
    EXPECT_EQ(grid().cellText(rowWhere(0, QStringLiteral("DB02")), 8), QStringLiteral("True"));
}

// Reads the flood from the log at start: every line in order, none lost, none twice. The log starts
// a new line at every chunk, so line breaks are skipped on both sides. Returns where the flood ends,
// or -1 with the first line that differs.
qsizetype readFlood(const QString& log, qsizetype start, int lines, int& damagedLine)
{
    qsizetype pos = start;
    const auto next = [&]() -> QChar {
        while (pos < log.size() && log[pos] == u'\n')
            ++pos;
        return pos < log.size() ? log[pos++] : QChar();
    };
    for (int i = 1; i <= lines; ++i) {
        const QString expected = QStringLiteral("%1 ").arg(i, 8, 10, QChar(u'0')) + QString(90, u'x');
        for (QChar c : expected) {
            if (next() != c) {
                damagedLine = i;
                return -1;
            }
        }
    }
    damagedLine = 0;
    return pos;
}

TEST_F(Faults, FiftyMegabytesOfOutputAllReachTheLogAndTheResultStillLoads)
{
    query(0, QStringLiteral("flood:50"));
    const QString text = log();
    const qsizetype start = text.indexOf(QStringLiteral("00000001 "));
    ASSERT_GE(start, 0) << text.left(2000).toStdString();
    int damagedLine = -1;
    const qsizetype end = readFlood(text, start, 50 * 1024 * 1024 / 100, damagedLine);
    EXPECT_EQ(damagedLine, 0);
    ASSERT_GT(end, start);
    const QString run = QString(10, u'x');
    EXPECT_FALSE(QStringView(text).left(start).contains(run));
    EXPECT_FALSE(QStringView(text).mid(end).contains(run)) << "no flood line a second time";
    EXPECT_EQ(grid().dataRowCount(), 6);
    EXPECT_EQ(form->Records_found->text(), QStringLiteral("Items count: 6"));
    EXPECT_TRUE(dialogs().shown().isEmpty());
    expectRestored();
}

TEST_F(Faults, ARunWithNoOutputAtAllIsAnEmptyResult)
{
    // During the silence the window still handles its events, and shows the query as running.
    bool busyDuringTheSilence = false;
    QTimer::singleShot(1000, form.get(),
                       [&] { busyDuringTheSilence = form->isBusy() && !form->BtnStart->isEnabled(); });
    query(0, QStringLiteral("silent:3"));
    EXPECT_TRUE(busyDuringTheSilence);
    EXPECT_EQ(log(), PleaseWait);
    EXPECT_EQ(grid().dataRowCount(), 0);
    EXPECT_EQ(form->Records_found->text(), QStringLiteral("Items count: 0"));
    EXPECT_TRUE(dialogs().shown().isEmpty());
    EXPECT_TRUE(org.journal().isEmpty());
    expectRestored();
}

// A cell of a file written in Latin-1 and read as UTF-8: ASCII stays, each Latin-1 letter is a byte
// that starts no valid sequence (a replacement character), and a letter Latin-1 lacks was written as "?".
QString readAsUtf8FromLatin1(const QString& cell)
{
    QString out;
    for (QChar c : cell)
        out += c.unicode() < 0x80 ? c : c.unicode() < 0x100 ? QChar(QChar::ReplacementCharacter) : QChar(u'?');
    return out;
}

TEST_F(Faults, ResultFilesCutShortOrNotUtf8LoadWhatTheyCan)
{
    // Every mailbox of every database, as the organisation gives it without a fault.
    query(2, {}, true);
    const Cells whole = cells();
    ASSERT_GT(whole.size(), 60) << log().toStdString();
    const int columns = grid().columnCount();

    {
        SCOPED_TRACE("cut at half its length: the rows before the cut whole, then what the cut row held");
        query(2, QStringLiteral("export-cut"), true);
        const Cells cut = cells();
        ASSERT_GT(cut.size(), 1);
        ASSERT_LT(cut.size(), whole.size());
        EXPECT_EQ(grid().columnCount(), columns);
        for (qsizetype r = 0; r + 1 < cut.size(); ++r)
            EXPECT_EQ(cut[r], whole[r]) << r;
        const QStringList& last = cut.last();
        const QStringList& full = whole[cut.size() - 1];
        qsizetype c = 0;
        while (c < columns && last.value(c) == full.value(c))
            ++c;
        ASSERT_LT(c, columns) << "the cut row is short";
        EXPECT_TRUE(full.value(c).startsWith(last.value(c))) << last.value(c).toStdString();
        for (++c; c < columns; ++c)
            EXPECT_EQ(last.value(c), QString()) << c;
        EXPECT_EQ(form->Records_found->text(), QStringLiteral("Items count: %1").arg(cut.size()));
        EXPECT_TRUE(dialogs().shown().isEmpty());
        expectRestored();
    }
    {
        SCOPED_TRACE("cut inside the header");
        query(2, QStringLiteral("export-cut:20"), true);
        EXPECT_EQ(grid().dataRowCount(), 0);
        EXPECT_EQ(form->Records_found->text(), QStringLiteral("Items count: 0"));
        EXPECT_TRUE(dialogs().shown().isEmpty());
        expectRestored();
    }
    {
        SCOPED_TRACE("written in Latin-1, read as UTF-8");
        query(2, QStringLiteral("export-latin1"), true);
        const Cells latin1 = cells();
        ASSERT_EQ(latin1.size(), whole.size());
        int changed = 0;
        for (qsizetype r = 0; r < whole.size(); ++r) {
            QStringList expected;
            for (const QString& cell : whole[r])
                expected << readAsUtf8FromLatin1(cell);
            EXPECT_EQ(latin1[r], expected) << r;
            changed += latin1[r] != whole[r];
        }
        EXPECT_GE(changed, 5) << "Zoë Müller, José Núñez, 王伟 and others";
        EXPECT_EQ(form->Records_found->text(), QStringLiteral("Items count: %1").arg(whole.size()));
        EXPECT_TRUE(dialogs().shown().isEmpty());
        expectRestored();
    }
}

} // namespace
