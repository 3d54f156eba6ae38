#pragma once

#include "run_service.h"

#include <QString>
#include <QStringList>

// "Delete move requests" where an Exchange 2010 server is still in the organisation. Clearing a
// completed Exchange 2010 move request with a newer server's Remove-MoveRequest "could delete the
// mailbox that you just moved" (the cmdlet's reference page), so the script leaves every Completed
// row alone there, says so, and ends with its own exit status, which the window turns into an error
// box. The console learns of the 2010 server only from Exchange, inside the run.
namespace actions {

// The exit status of a move-request run that left Completed rows alone for that reason. Clear of
// envelope::SessionNotOpenedExitCode (3) and of the 1 that any recorded error gives.
inline constexpr int Exchange2010RefusalExitCode = 6;

// The body lines before the removal loop: whether any server reports version 14, once per run, and
// the set of refused row indices.
QStringList exchange2010Lines();
// The condition that leaves row $counter ($moverequest) alone.
QString refusedRowCondition();
// What is printed for a refused row when it is left alone.
QString refusedRowLine();
// The not-done reason of a refused row in the read-back (no ": ", which ends the row in the log).
QString refusedRowReason();
// The last line before the outcome line: the run's own exit status when any row was refused.
QString refusalExitLine();

// Whether the run ended with that status, and the error box that says why.
bool refusedForExchange2010(const runs::Outcome& outcome);
QString exchange2010RefusalMessage();

} // namespace actions
