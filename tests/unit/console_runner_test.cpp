#include "console_runner.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Captured {
    QStringList chunks;
    QString joined() const { return chunks.join(QString()); }
};

Captured runChild(const QStringList& args, ConsoleRunner* runner = nullptr)
{
    ConsoleRunner own;
    ConsoleRunner& r = runner ? *runner : own;
    Captured run;
    r.CaptureConsoleOutput(QStringLiteral(CONSOLE_CHILD), args,
                           [&](const QString& chunk) { run.chunks.append(chunk); });
    return run;
}

QString letters(int n)
{
    QString s(n, u'a');
    for (int k = 0; k < n; ++k)
        s[k] = QChar(u'a' + k % 26);
    return s;
}

TEST(ConsoleRunner, LargeOutputArrivesWholeInChunksOfAtMost2400Bytes)
{
    for (int size : {2400, 6000, 3 * 1024 * 1024}) {
        const Captured run = runChild({QStringLiteral("out:%1").arg(size)});
        EXPECT_EQ(run.joined(), letters(size)) << size;
        EXPECT_GE(run.chunks.size(), (size + 2399) / 2400) << size;
        for (const QString& chunk : run.chunks)
            ASSERT_LE(chunk.size(), 2400);
    }
}

TEST(ConsoleRunner, BothStreamsArriveInTheOrderWritten)
{
    const Captured run =
        runChild({QStringLiteral("text:first\n"), QStringLiteral("sleep:250"), QStringLiteral("err:an error record\n"),
                  QStringLiteral("sleep:250"), QStringLiteral("text:last")});
    EXPECT_EQ(run.joined(), QStringLiteral("first\nan error record\nlast"));
    // How the bursts fall into polls depends on the machine's load; whatever the split, no poll
    // that read nothing gives a (blank) log line.
    EXPECT_FALSE(run.chunks.contains(QString()));
}

TEST(ConsoleRunner, OutputWrittenJustBeforeExitIsDelivered)
{
    EXPECT_EQ(runChild({QStringLiteral("sleep:120"), QStringLiteral("text:mid-line, no newline")}).joined(),
              QStringLiteral("mid-line, no newline"));
    EXPECT_EQ(runChild({QStringLiteral("err:only standard error")}).joined(), QStringLiteral("only standard error"));
}

TEST(ConsoleRunner, SilentChildGivesNoCallback)
{
    EXPECT_TRUE(runChild({QStringLiteral("sleep:150")}).chunks.isEmpty());
}

TEST(ConsoleRunner, ProgramThatCannotStartReturnsWithoutCallback)
{
    ConsoleRunner runner;
    int calls = 0;
    runner.CaptureConsoleOutput(QStringLiteral("velmaro-no-such-program"), {}, [&](const QString&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(runner.isRunning());
}

TEST(ConsoleRunner, NulByteEndsTheChunkText)
{
    EXPECT_EQ(runChild({QStringLiteral("hex:41420043")}).joined(), QStringLiteral("AB"));
}

TEST(ConsoleRunner, CharacterSplitBetweenChunksIsNotLost)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the child writes UTF-8, which Windows decodes in the OEM code page; the split of a "
                    "double-byte and a UTF-8 character at every byte is checked by wincore_test";
#endif
    // 2399 ASCII bytes, then "é" (C3 A9): the chunk boundary falls inside the character.
    const Captured run = runChild({QStringLiteral("outhex:2399:C3A9"), QString::fromUtf8("text:€ end")});
    EXPECT_EQ(run.joined(), letters(2399) + QStringLiteral("é€ end"));
    EXPECT_FALSE(run.joined().contains(QChar::ReplacementCharacter));
}

TEST(ConsoleRunner, EventsKeepBeingHandledDuringARun)
{
    int ticks = 0;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    runChild({QStringLiteral("sleep:1000")});
    // About ten polls a second, each pumping the queue: the 50 ms timer fires at every poll.
    EXPECT_GE(ticks, 5);
}

// Stop asks as Ctrl+C does: a child that takes the signal ends its own way, with what it wrote on the
// way out; one that ignores it is killed once the grace period is over. Either way the result says
// the run was stopped.
TEST(ConsoleRunner, StopInterruptsTheChildAndKillsItOnlyAfterTheGracePeriod)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a CTRL_C_EVENT needs the console PowerShell is started with (tests/windows checks it)";
#endif
    struct Case {
        const char* how;
        bool killed;
    };
    for (const Case c : {Case{"onint:cleaned up", false}, Case{"ignoreint", true}}) {
        SCOPED_TRACE(c.how);
        ConsoleRunner runner;
        runner.setStopGrace(1500);
        QElapsedTimer clock;
        qint64 stoppedAt = -1;
        QTimer::singleShot(300, &runner, [&] {
            runner.requestStop();
            stoppedAt = clock.elapsed();
        });
        QString out;
        qint64 firstTick = -1;
        clock.start();
        const ConsoleRunner::Result result = runner.CaptureConsoleOutput(
            QStringLiteral(CONSOLE_CHILD), {QString::fromLatin1(c.how), QStringLiteral("sleep:20000")},
            [&](const QString& chunk) { out += chunk; },
            [&](qint64 elapsed) {
                if (firstTick < 0)
                    firstTick = elapsed;
            });
        const qint64 ended = clock.elapsed();
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(result.crashed, c.killed);
        EXPECT_EQ(firstTick, 0) << "the first tick comes at the start";
        ASSERT_GE(stoppedAt, 0);
        if (c.killed) {
            EXPECT_GE(ended - stoppedAt, 1500) << "killed before the grace period was over";
        } else {
            EXPECT_EQ(out, QStringLiteral("cleaned up"));
            EXPECT_EQ(result.exitCode, 0);
        }
        EXPECT_LT(ended, 15000);
        EXPECT_FALSE(runner.isRunning());
    }
}

TEST(ConsoleRunner, AbortEndsTheChildAndReturns)
{
    ConsoleRunner runner;
    QTimer::singleShot(300, &runner, [&] { runner.abort(); });
    QElapsedTimer clock;
    clock.start();
    runChild({QStringLiteral("sleep:20000")}, &runner);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(runner.isRunning());
}

} // namespace
