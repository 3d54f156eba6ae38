#pragma once

#include "powershell.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

// Runs one command hidden and hands what it writes to standard output and standard error, merged
// and in order, to a callback while it runs. The caller's thread keeps handling events: the runner
// polls every 100 ms and pumps the event loop between polls, so the window stays responsive.
class ConsoleRunner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConsoleRunner)

public:
    // One chunk of at most ChunkSize bytes, cut at a NUL byte and decoded.
    using Callback = std::function<void(const QString& chunk)>;
    static constexpr int ChunkSize = 2400;
    static constexpr int PollMilliseconds = 100;
    // While output waiting from one poll is handed on, events are handled at least this often.
    static constexpr int PumpMilliseconds = 50;
    // After a stop request the child has this long to run its `finally` blocks (the session's removal
    // among them) before it is killed.
    static constexpr int StopGraceMilliseconds = 15000;
    // Called between polls while the child runs (at least every PollMilliseconds and while output is
    // handed on), with the milliseconds since it started.
    using Tick = std::function<void(qint64 elapsedMilliseconds)>;

    explicit ConsoleRunner(QObject* parent = nullptr);
    ~ConsoleRunner() override;

    // How a run ended.
    struct Result {
        bool started = false;
        QString error;        // why it could not be started, or how it ended abnormally
        bool crashed = false; // ended by a signal or killed
        bool stopped = false; // a stop was asked for while it ran (it may still have been killed)
        int exitCode = -1;
    };

    // Returns when the process has ended, after all it wrote was handed to the callback. A command
    // that cannot be started returns at once without calling the callback.
    Result CaptureConsoleOutput(const platform::PowerShellCommand& command, const Callback& callback,
                                const Tick& tick = {});
    // The same for any program and argument list.
    Result CaptureConsoleOutput(const QString& program, const QStringList& arguments, const Callback& callback,
                                const Tick& tick = {});

    bool isRunning() const { return m_process != nullptr; }
    // Ends a run under way: the child is killed and the runner returns.
    void abort();
    // Asks the child to stop as Ctrl+C does (platform::interruptProcess) and returns at once; the run
    // ends when the child has, or is killed after StopGraceMilliseconds.
    void requestStop();
    // The same, then waits here (without handling events) until the child has ended, killing it after
    // the grace period: for a window that is closing.
    void stopAndWait();
    bool stopRequested() const { return m_stopRequested; }
    // The grace period of the next stop requests (tests shorten it).
    void setStopGrace(int milliseconds) { m_stopGrace = milliseconds; }

private:
    Result run(QProcess& process, const Callback& callback, const Tick& tick = {});

    QProcess* m_process = nullptr;
    bool m_abort = false;
    bool m_stopRequested = false;
    int m_stopGrace = StopGraceMilliseconds;
    qint64 m_stopAt = 0; // m_clock's milliseconds at the stop request
    QElapsedTimer m_clock;
};
