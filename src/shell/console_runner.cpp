#include "console_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstring>

ConsoleRunner::ConsoleRunner(QObject* parent) : QObject(parent) {}

ConsoleRunner::~ConsoleRunner()
{
    abort();
}

ConsoleRunner::Result ConsoleRunner::CaptureConsoleOutput(const platform::PowerShellCommand& command,
                                                          const Callback& callback, const Tick& tick)
{
    QProcess process;
    platform::prepareProcess(process, command);
    return run(process, callback, tick);
}

ConsoleRunner::Result ConsoleRunner::CaptureConsoleOutput(const QString& program, const QStringList& arguments,
                                                          const Callback& callback, const Tick& tick)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    return run(process, callback, tick);
}

void ConsoleRunner::abort()
{
    if (m_process) {
        m_abort = true;
        m_process->kill();
    }
}

void ConsoleRunner::requestStop()
{
    if (!m_process || m_stopRequested || m_abort)
        return;
    m_stopRequested = true;
    m_stopAt = m_clock.elapsed();
    // Not delivered (the child is ending anyway, or cannot be signalled): the grace period still ends it.
    platform::interruptProcess(*m_process);
}

void ConsoleRunner::stopAndWait()
{
    if (!m_process)
        return;
    requestStop();
    const qint64 left = m_stopGrace - (m_clock.elapsed() - m_stopAt);
    if (left <= 0 || !m_process->waitForFinished(static_cast<int>(left)))
        abort();
}

ConsoleRunner::Result ConsoleRunner::run(QProcess& process, const Callback& callback, const Tick& tick)
{
    Result result;
    // Both streams into one pipe, so an error record shows where it was written among the output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // No input: a prompt fails at once instead of waiting for an answer nobody can give.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;

    m_process = &process;
    m_abort = false;
    m_stopRequested = false;
    m_clock.start();
    if (tick)
        tick(0);
    auto decoder = platform::makeConsoleDecoder();
    char buffer[ChunkSize];
    // A fast child leaves megabytes waiting between two polls; handing them on takes long enough that
    // the window must keep handling events meanwhile.
    QElapsedTimer sinceEvents;
    sinceEvents.start();

    // Reads what is waiting; after a full chunk it looks again, after a shorter one it stops until the
    // next poll. Only bytes already buffered are read, so no read blocks once the child has exited.
    auto deliverWaiting = [&](bool all) {
        while (process.bytesAvailable() > 0) {
            const qint64 n = process.read(buffer, ChunkSize);
            if (n <= 0)
                break;
            const void* nul = std::memchr(buffer, 0, static_cast<size_t>(n));
            const qsizetype length = nul ? static_cast<const char*>(nul) - buffer : static_cast<qsizetype>(n);
            const QString text = decoder->decode(QByteArrayView(buffer, length));
            if (callback)
                callback(text);
            if (sinceEvents.elapsed() >= PumpMilliseconds) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
                if (m_abort)
                    break;
            }
            if (n < ChunkSize && !all)
                break;
        }
    };

    for (;;) {
        const bool ended = process.waitForFinished(PollMilliseconds) || process.state() == QProcess::NotRunning;
        deliverWaiting(ended);
        if (tick && !ended)
            tick(m_clock.elapsed());
        QCoreApplication::processEvents();
        sinceEvents.restart();
        if (ended || m_abort)
            break;
        // A child that does not stop within the grace period is ended.
        if (m_stopRequested && m_clock.elapsed() - m_stopAt >= m_stopGrace)
            m_abort = true;
    }
    if (m_abort && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
    }
    m_process = nullptr;
    result.stopped = m_stopRequested;
    result.crashed = m_abort || process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.crashed ? -1 : process.exitCode();
    if (result.crashed)
        result.error = m_abort ? QStringLiteral("The run was stopped.") : process.errorString();
    return result;
}
