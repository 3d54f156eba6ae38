#pragma once

#include "run_service.h"
#include "script_body.h"

#include <QString>

// How a run's outcome is told. A run succeeds only when PowerShell started and recorded no error;
// queries judge by their result file, while actions and the move submission end their script with
// outcomeLine() so that a recorded error becomes the process's exit status.
namespace runs {

// The last line of an action's script: exits with status 1 when $Error holds any record (failed
// connection, failed cmdlet). Both programs run the script with -File, so the process exit code is
// then 1.
QString outcomeLine();

// The lines after the session opening of a script that changes something: the check that the
// session holds every command and parameter of the body and the read-back (command_check.h), the
// body, the read-back, outcomeLine(). An error that stops the body is printed and the read-back still
// runs, so the log tells which rows changed before the stop; the script then exits with
// envelope::ScriptStoppedExitCode. Without a read-back (a test run, the move) a stop reaches the
// envelope's ending, which exits with that status too. The tail (an action's own exit status) comes
// last before the outcome line.
envelope::ScriptBody changingScript(const envelope::ScriptBody& body,
                                    const envelope::ScriptBody& readBack = envelope::ScriptBody(),
                                    const envelope::ScriptBody& tail = envelope::ScriptBody());

// Warning box text when the run ended with errors (non-zero exit status).
QString endedWithErrorsMessage();

// Whether an error stopped the script part-way (the envelope's catch), and the warning after a query
// so stopped: what it exported is not whole, so nothing was loaded.
bool scriptStopped(const Outcome& outcome);
QString queryStoppedMessage();

// The information box after a query the user stopped: nothing was loaded.
QString queryWasStoppedMessage();
// The log's last line and the warning box after an action or a move the user stopped, with the rows
// its read-back found done: "Stopped: N of M rows done."
QString stoppedLine(int done, int total);
QString stoppedMessage(int done, int total);
// The warning after a stopped run that printed no tally (the move, which reads nothing back, or a
// PowerShell killed before its read-back).
QString stoppedMessage();

// Error box text when the run could not be prepared or started.
QString errorMessage();

// Error box text when PowerShell could not be started: "Error!" and the program with the reason.
QString notStartedMessage(const Outcome& outcome);

// What to tell the user after an action or a move submission: at most one box, and whether the
// outcome's reason also goes to the log. Success only when PowerShell started and recorded no error;
// a run that failed for want of a WSMan client says so instead of the general warning.
struct OutcomeReport {
    enum class Box { None, Information, Warning, Error };
    Box box = Box::None;
    QString text;
    bool logReason = false;
};
// A run whose session did not open warns once, naming the server (the reason is in the log).
OutcomeReport reportFor(const Outcome& outcome, const QString& successMessage, bool noWsmanClient,
                        const QString& server = QString());

// Whether the run ended because its Exchange session did not open, and the warning that says so.
bool sessionNotOpened(const Outcome& outcome);
QString sessionNotOpenedMessage(const QString& server);

// Shows the report's box through the window's dialogs (anything with information, warning, error).
template <typename Dialogs> void tell(Dialogs& dialogs, const OutcomeReport& report)
{
    switch (report.box) {
    case OutcomeReport::Box::Information:
        dialogs.information(report.text);
        break;
    case OutcomeReport::Box::Warning:
        dialogs.warning(report.text);
        break;
    case OutcomeReport::Box::Error:
        dialogs.error(report.text);
        break;
    case OutcomeReport::Box::None:
        break;
    }
}

} // namespace runs
