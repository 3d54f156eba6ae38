#include "run_service.h"

#include "command_check.h"
#include "export_progress.h"
#include "script_envelope.h"

#include <QFileInfo>
#include <exception>
#include <optional>

namespace runs {

RunService::RunService(QObject* parent) : QObject(parent) {}

RunService::~RunService()
{
    m_runner.abort();
}

Outcome RunService::run(const Request& request)
{
    Outcome outcome;
    if (m_running) {
        outcome.status = Outcome::Status::Refused;
        outcome.error = QStringLiteral("Another PowerShell run is under way.");
        return outcome;
    }
    m_running = true;
    struct Idle {
        bool& running;
        ~Idle() { running = false; }
    } idle{m_running};

    try {
        // The folder and everything the run left in it go when this block ends, whatever happens.
        envelope::RunFolder folder;
        const envelope::ScriptBody body = request.body ? request.body(folder.path()) : envelope::ScriptBody();
        if (request.beforePolicyCall)
            request.beforePolicyCall();
        platform::startExecutionPolicyCall();
        if (request.afterPolicyCall)
            request.afterPolicyCall();
        outcome.scriptSha256 = folder.writeScript(request.scriptName, request.server, body);
        const platform::PowerShellCommand command = folder.command(request.scriptName);
        outcome.program = command.program;
        if (request.beforeCapture)
            request.beforeCapture();
        ConsoleRunner::Tick tick;
        std::optional<ExportRowCounter> rows;
        if (!request.resultName.isEmpty())
            rows.emplace(folder.filePath(request.resultName));
        if (request.progress)
            tick = [&](qint64 elapsed) {
                const qint64 exported =
                    rows && QFileInfo::exists(folder.filePath(request.resultName)) ? rows->update() : -1;
                request.progress(elapsed, exported);
            };
        const ConsoleRunner::Result ran = m_runner.CaptureConsoleOutput(command, request.log, tick);
        outcome.exitCode = ran.exitCode;
        outcome.stopped = ran.stopped;
        if (!ran.started) {
            outcome.status = Outcome::Status::NotStarted;
            outcome.error = ran.error;
            return outcome;
        }
        // A killed or stopped PowerShell, or a script that an error stopped, may have left its export
        // half written; that is no result.
        // A stopped run exported only part of its rows, which must not pass for the whole result.
        if (request.loadResult && !request.resultName.isEmpty() && !ran.crashed && !ran.stopped &&
            ran.exitCode != envelope::ScriptStoppedExitCode)
            request.loadResult(folder.filePath(request.resultName));
        if (ran.stopped) {
            outcome.status = Outcome::Status::EndedWithErrors;
            outcome.error = QStringLiteral("The run was stopped.");
            return outcome;
        }
        if (ran.crashed || ran.exitCode != 0) {
            outcome.status = Outcome::Status::EndedWithErrors;
            outcome.error =
                ran.crashed ? ran.error : QStringLiteral("PowerShell ended with exit status %1.").arg(ran.exitCode);
            if (!ran.crashed)
                outcome.missingNeed = missingNeed(request.needs, ran.exitCode);
            return outcome;
        }
        outcome.status = Outcome::Status::Succeeded;
    } catch (const std::exception& e) {
        outcome.status = Outcome::Status::Failed;
        outcome.error = QString::fromLocal8Bit(e.what());
    }
    return outcome;
}

} // namespace runs
