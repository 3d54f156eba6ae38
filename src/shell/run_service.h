#pragma once

#include "console_runner.h"
#include "script_body.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// One PowerShell run: a private folder, the script file, the run with its log callback, the result
// file if any, clean-up, and an outcome. Queries, actions, the move dialog and its refresh all go
// through one service, and while one run is under way no second one starts.
namespace runs {

struct Request {
    QString scriptName;                                              // commands.ps1, commands2.ps1, commands3.ps1
    QString server;                                                  // the server of the session preamble
    std::function<envelope::ScriptBody(const QString& folder)> body; // composed once the run's folder is known
    QString resultName;                                              // the file the script exports, or empty
    // Called after the run while the run's files still exist, with the result file's path (which may
    // be missing); not called when PowerShell was killed or stopped. May throw; the outcome is then
    // Failed with the exception's text.
    std::function<void(const QString& resultPath)> loadResult;
    // Called just before the execution-policy call, once the folder exists and the body is composed.
    std::function<void()> beforePolicyCall;
    // Called right after the execution-policy call, before the script is written.
    std::function<void()> afterPolicyCall;
    // Called after the script is written, just before PowerShell starts.
    std::function<void()> beforeCapture;
    ConsoleRunner::Callback log;
    // Called while PowerShell runs (first at its start, then at every poll) with the milliseconds
    // since it started and the rows of the result file written so far: -1 without a result file or
    // before the file appears. The file is read as PowerShell writes it; the script is not changed.
    std::function<void(qint64 elapsedMilliseconds, qint64 exportedRows)> progress;
    // What a changing script checks the session for before its body (command_check.h), in its order;
    // its exit status then names the one missing.
    QStringList needs;
};

struct Outcome {
    enum class Status {
        Refused,         // another run is under way; nothing was done
        Failed,          // the script could not be written or its result not read; nothing ran, or
                         // what ran could not be used
        NotStarted,      // PowerShell could not be started
        EndedWithErrors, // PowerShell ran and recorded an error (non-zero exit status) or was ended
        Succeeded,
    };
    Status status = Status::Refused;
    QString error;   // the reason, for every status but Succeeded
    QString program; // the PowerShell program that was (to be) started
    int exitCode = -1;
    QByteArray scriptSha256; // hex, of the script file's bytes as written; empty when none was
    QString missingNeed;     // the cmdlet or "cmdlet -parameter" the session lacked; the script changed nothing
    bool stopped = false;    // the user stopped the run (status EndedWithErrors); its result was not loaded

    bool succeeded() const { return status == Status::Succeeded; }
};

class RunService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunService)

public:
    explicit RunService(QObject* parent = nullptr);
    ~RunService() override;

    // Runs the request to its end (the caller's event loop keeps turning) and removes the run's
    // folder with everything in it. A request made while a run is under way is refused.
    Outcome run(const Request& request);

    bool isRunning() const { return m_running; }
    // Ends a run under way at once (the child is killed).
    void abort() { m_runner.abort(); }
    // The user's Stop: PowerShell is asked to stop as Ctrl+C does, so its `finally` blocks run and the
    // session is removed; it is killed only if it has not ended after the runner's grace period.
    // Returns at once; run() returns with Outcome::stopped once PowerShell has ended.
    void requestStop() { m_runner.requestStop(); }
    // The same for a window that is closing: waits until PowerShell has ended.
    void stopAndWait() { m_runner.stopAndWait(); }
    bool stopRequested() const { return m_running && m_runner.stopRequested(); }

private:
    ConsoleRunner m_runner;
    bool m_running = false;
};

} // namespace runs
