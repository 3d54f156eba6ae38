#pragma once

#include "outcome.h"

#include <QString>
#include <QStringView>

// A test run runs the very script of an action or a move, with -WhatIf on every call that would
// change something: each such call then only says, on the host, what it would do ("What if: ...")
// and changes nothing. -WhatIf goes on each call rather than into $WhatIfPreference, which would
// also keep Remove-PSSession in the session's ending from closing the session.
//
// What a test run verifies: the read-back of a real run (verification.h) would find every row not
// done, so it is left out. Instead each row of an action, and each mailbox of a move, reaches
// exactly one changing call, so a test run that recorded no error and printed one "What if:" line
// per row would change every row; fewer lines mean rows the real run would leave alone (a state
// the script has no call for). Errors (an identity that does not exist, a mailbox that already has
// a move request) are recorded as in a real run and reported as a run with errors.
namespace runs {

enum class RunMode { Real, Test };

// The switch every changing call of a test run's script carries: " -WhatIf", or nothing.
QString whatIfSwitch(RunMode mode);

// Counts the lines of a run's output that begin with "What if:", fed chunk by chunk as the output
// arrives; a line may be split between chunks.
class WhatIfCounter {
public:
    void feed(QStringView chunk);
    int count() const { return m_count; }

private:
    QString m_line; // the start of the current line, while it could still begin with the marker
    bool m_decided = false;
    int m_count = 0;
};

// The wait indicator's text during a test run: the action's own text read as a test run's
// ("Test run (nothing is changed): We are deleting the selected mailboxes...").
QString testRunWaitText(const QString& waitText);

// The first line of a test run's box when it did not finish cleanly, so a warning or an error after
// a test run never reads like a real run's.
QString testRunNothingChangedLine();

// The box after a test run.
QString testRunFinishedMessage(int wouldChange, int rows);
// The warning after a test run the user stopped.
QString testRunStoppedMessage();

// What to tell after a test run: a run with errors, a session not opened or lacking a command,
// PowerShell not started are told as for any run, under testRunNothingChangedLine(); otherwise the
// finished message, as information when every row would change and as a warning when some would not.
OutcomeReport testRunReportFor(const Outcome& outcome, int whatIfLines, int rows, bool noWsmanClient,
                               const QString& server = QString());

} // namespace runs
