#pragma once

#include "script_body.h"

#include <QString>
#include <QStringList>

// Exchange's roles decide which cmdlets, and which of their parameters, an administrator's session
// holds. A script that meets a missing one stops part-way, after some rows have changed; so a
// changing script first asks the session for everything it is about to use and stops before any
// change, naming what is missing.
namespace runs {

// The exit status of a script whose session lacks need i is MissingCommandExitBase + i.
inline constexpr int MissingCommandExitBase = 16;
// Needs past this many are checked all the same and exit with the last status of the range.
inline constexpr int MissingCommandExitCount = 200;

// The commands and parameters that the text lines use, in the order they first appear, each once:
// "Cmdlet" and then "Cmdlet -Parameter" for each parameter written after it in the same command.
// UTF-8 lines (the arrays of values) and everything inside quotes are values, never commands.
QStringList commandsUsed(const envelope::ScriptBody& lines);

// The lines that check the session for each need and, when one is missing, print which and exit
// with MissingCommandExitBase + its index (the session is removed by the script's ending).
QStringList commandCheckLines(const QStringList& needs);

// The need that an exit status names, or nothing when the status is not one of the check's.
QString missingNeed(const QStringList& needs, int exitCode);

// The role that Exchange's reference names as granting a cmdlet, or nothing where it names none.
QString grantingRole(const QString& cmdlet);

// The warning shown when the session lacked a need: the cmdlet or parameter, and the role that
// grants it where known; nothing was changed.
QString missingCommandMessage(const QString& need, const QString& server);

} // namespace runs
