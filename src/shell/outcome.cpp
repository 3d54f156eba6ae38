#include "outcome.h"

#include "no_wsman.h"

namespace runs {

QString outcomeLine()
{
    // $Error collects every error record of the run, the non-terminating ones of the remote cmdlets
    // included; "exit 1" is the script's result under -File and fails the command under -Command.
    return QStringLiteral("if ($Error.Count -gt 0) { exit 1 }");
}

QString endedWithErrorsMessage()
{
    return QStringLiteral("The job ended with errors.\nPlease, see the powershell log for more information.");
}

QString errorMessage()
{
    return QStringLiteral("Error!");
}

QString notStartedMessage(const Outcome& outcome)
{
    return errorMessage() + u'\n' + QStringLiteral("%1 could not be started: %2").arg(outcome.program, outcome.error);
}

OutcomeReport reportFor(const Outcome& outcome, const QString& successMessage, bool noWsmanClient)
{
    using Box = OutcomeReport::Box;
    switch (outcome.status) {
    case Outcome::Status::Succeeded:
        return {Box::Information, successMessage, false};
    case Outcome::Status::EndedWithErrors:
        return {Box::Warning, noWsmanClient ? noWsmanClientMessage() : endedWithErrorsMessage(), false};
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
