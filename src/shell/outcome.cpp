#include "outcome.h"

#include "command_check.h"
#include "no_wsman.h"
#include "script_envelope.h"

namespace runs {

QString outcomeLine()
{
    // $Error collects every error record of the run, the non-terminating ones of the remote cmdlets
    // included; "exit 1" is the script's result under -File and fails the command under -Command.
    return QStringLiteral("if ($Error.Count -gt 0) { exit 1 }");
}

envelope::ScriptBody changingScript(const envelope::ScriptBody& body, const envelope::ScriptBody& readBack,
                                    const envelope::ScriptBody& tail)
{
    envelope::ScriptBody lines(commandCheckLines(commandsUsed(body + readBack + tail)));
    if (readBack.isEmpty()) {
        lines.append(body);
    } else {
        // A Ctrl+C (the user's Stop) stops the pipeline: no catch sees it, but finally blocks run, so the
        // read-back sits in one. Output written to a stopping pipeline ends the block, so the read-back
        // writes to the host; $halted (the body never reached its end) makes it read each row once.
        lines.append(QStringLiteral("$stopped = $null; $bodyEnded = $false; $halted = $false"));
        lines.append(QStringLiteral("try {"));
        lines.append(QStringLiteral("try {"));
        lines.append(body);
        lines.append(QStringLiteral("$bodyEnded = $true"));
        lines.append(QStringLiteral("} catch { $stopped = $_; $bodyEnded = $true; $_ }"));
        lines.append(QStringLiteral("} finally {"));
        lines.append(QStringLiteral("$halted = -not $bodyEnded"));
        lines.append(QStringLiteral("& {"));
        lines.append(readBack);
        lines.append(QStringLiteral("} | Out-Host"));
        lines.append(QStringLiteral("}"));
        lines.append(QStringLiteral("if ($stopped) { exit %1 }").arg(envelope::ScriptStoppedExitCode));
    }
    lines.append(tail);
    lines.append(outcomeLine());
    return lines;
}

QString endedWithErrorsMessage()
{
    return QStringLiteral("The job ended with errors.\nPlease, see the powershell log for more information.");
}

bool scriptStopped(const Outcome& outcome)
{
    return outcome.status == Outcome::Status::EndedWithErrors && outcome.exitCode == envelope::ScriptStoppedExitCode;
}

QString queryStoppedMessage()
{
    return QStringLiteral("The query stopped at an error before its end, so nothing was loaded.\nPlease, see the "
                          "powershell log for the reason.");
}

QString queryWasStoppedMessage()
{
    return QStringLiteral("The query was stopped.");
}

QString stoppedLine(int done, int total)
{
    return QStringLiteral("Stopped: %1 of %2 rows done.").arg(done).arg(total);
}

QString stoppedMessage(int done, int total)
{
    return QStringLiteral("The job was stopped before its end.\n%1\nPlease, see the powershell log for the rows "
                          "not done.")
        .arg(stoppedLine(done, total));
}

QString stoppedMessage()
{
    return QStringLiteral("The job was stopped before its end.\nPlease, see the powershell log for what was done.");
}

QString errorMessage()
{
    return QStringLiteral("Error!");
}

QString notStartedMessage(const Outcome& outcome)
{
    return errorMessage() + u'\n' + QStringLiteral("%1 could not be started: %2").arg(outcome.program, outcome.error);
}

bool sessionNotOpened(const Outcome& outcome)
{
    return outcome.status != Outcome::Status::Succeeded && outcome.status != Outcome::Status::NotStarted &&
           outcome.exitCode == envelope::SessionNotOpenedExitCode;
}

QString sessionNotOpenedMessage(const QString& server)
{
    return QStringLiteral("The Exchange session could not be opened on %1.\nPlease, see the powershell log for the "
                          "reason.")
        .arg(server);
}

OutcomeReport reportFor(const Outcome& outcome, const QString& successMessage, bool noWsmanClient,
                        const QString& server)
{
    using Box = OutcomeReport::Box;
    switch (outcome.status) {
    case Outcome::Status::Succeeded:
        return {Box::Information, successMessage, false};
    case Outcome::Status::EndedWithErrors:
        if (noWsmanClient)
            return {Box::Warning, noWsmanClientMessage(), false};
        if (!outcome.missingNeed.isEmpty())
            return {Box::Warning, missingCommandMessage(outcome.missingNeed, server), false};
        if (sessionNotOpened(outcome))
            return {Box::Warning, sessionNotOpenedMessage(server), false};
        return {Box::Warning, endedWithErrorsMessage(), false};
    case Outcome::Status::NotStarted:
        return {Box::Error, notStartedMessage(outcome), true};
    case Outcome::Status::Failed:
        return {Box::Error, errorMessage(), true};
    case Outcome::Status::Refused:
        break;
    }
    return {};
}

} // namespace runs
