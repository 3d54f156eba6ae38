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
    // Ends a run under way (the program is closing).
    void abort() { m_runner.abort(); }

private:
    ConsoleRunner m_runner;
    bool m_running = false;
};

} // namespace runs
