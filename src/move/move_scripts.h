#pragma once

#include "quoted_lists.h"
#include "test_run.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The move dialog's plain logic: the refresh script, matching databases to a server, and the move
// submission's refusals and script. The dialog reads its controls, calls these and shows the result.
//
// Every value (GUIDs, database names, the run folder) is escaped for the double-quoted piece it
// stands in, so whatever a directory or Exchange name holds it reaches the cmdlet as one literal.
namespace moves {

inline const QString RefreshWaitText = QStringLiteral("Getting a list of servers and mailbox databases...");
inline const QString MoveWaitText = QStringLiteral("Preparing mailboxes for moving...");
inline const QString NothingToMoveMessage = QStringLiteral("There is nothing to move!");
inline const QString IncompleteMessage = QStringLiteral("You didn't specify all the needed information!");
inline const QString MoveConfirmation = QStringLiteral("Do you really want to move selected mailboxes/archives?");
inline const QString MoveCompletedMessage = QStringLiteral("Job completed!\n See the move requests queue.");

// A grid cell as the mailbox list takes it: leading and trailing blanks and control characters removed.
QString trimmedCell(const QString& text);

// The header the mailbox GUIDs stand under, compared exactly.
inline const QString GuidHeader = QStringLiteral("MailboxGuid");

// The mailboxes to move: for each row, its column-0 cell and its GUID from the first column headed
// GuidHeader, both trimmed. Nothing without such a column: without GUIDs nothing could be moved.
std::optional<QList<QPair<QString, QString>>> mailboxesToMove(const QStringList& headers,
                                                              const quoting::SelectedRows& rows);

// The refresh's only body line. It exports into the run's private folder (with its trailing
// separator), never into the program's folder, which an installed copy cannot write.
QString refreshLine(const QString& runFolder);

// Whether the bytes of results2.csv are a whole export: Export-Csv ends every record with a line
// break and quotes every field, so a file that stops elsewhere, or inside a quoted field, was cut
// short (PowerShell killed, a full disk) and is no list of databases.
bool isWholeExport(const QByteArray& bytes);

// The database table as the CSV loader gives it: row 0 the header ("Identity", "MountedOnServer"),
// then one row per database, column 0 its identity and column 1 the server it is mounted on.
using DatabaseTable = QList<QStringList>;

// The identities of the data rows whose mounting server equals the server, ignoring letter case,
// as whole names; in table order, duplicates kept.
QStringList databasesOnServer(const DatabaseTable& table, const QString& server);

enum class MoveKind { PrimaryOnly, ArchiveOnly, Both };

// What "Move" reads from the dialog.
struct MoveInput {
    bool primaryExcluded = false; // "do not move user mailbox"
    bool archiveExcluded = false; // "do not move archive mailbox"
    QString primaryServer;
    QString primaryDatabase; // the selected entry, empty when none
    QString archiveServer;
    QString archiveDatabase;
    QStringList guids; // every listed mailbox, top to bottom
};

struct MovePlan {
    enum class Kind {
        Run,           // confirm, then run
        NothingToMove, // error box NothingToMoveMessage, nothing written
        Incomplete,    // warning box IncompleteMessage, nothing written
    };
    Kind kind = Kind::NothingToMove;
    MoveKind moveKind = MoveKind::Both;
    // The lines after the session preamble: the GUID line and one move line.
    QStringList bodyLines;
    // The same with -WhatIf on the move line, for a test run (test_run.h).
    QStringList testBodyLines;
    // The read-back after a real run (moveReadBack).
    QStringList checkLines;
    // The mailboxes the script covers.
    int rowCount = 0;

    // What goes into commands3.ps1 after the session opening: the check of the session, the body lines
    // (of the mode), the read-back of a real run, then the outcome line (runs::changingScript).
    QStringList scriptBody(runs::RunMode mode = runs::RunMode::Real) const;
    // What that script checks the session for, in its order (command_check.h).
    QStringList needs(runs::RunMode mode = runs::RunMode::Real) const;
};

// "$guids = @(" + the GUIDs, each escaped and double-quoted, joined by "," + ")".
QString guidLine(const QStringList& guids);

// The one move line for the kind. Exchange refuses a bad-item limit above 50 without
// -AcceptLargeDataLoss, so each line carries it after the limit; a test run's line ends the call with
// -WhatIf.
QString moveLine(MoveKind kind, const QString& primaryDatabase, const QString& archiveDatabase,
                 runs::RunMode mode = runs::RunMode::Real);

// The read-back of a real move: each listed mailbox must have a move request going to the database
// (and archive database) this run chose. Exchange makes the request at once, so a mailbox without one,
// or whose request goes elsewhere (one made before, which New-MoveRequest refused to replace), is not
// done. The log then ends with "Done: N of M rows.", or after a Stop with the rows the run reached.
QStringList moveReadBack(MoveKind kind, const QString& primaryDatabase, const QString& archiveDatabase);

// Both kinds excluded, or no mailbox left in the list: nothing to move. A kind that is moved
// without a server text or a selected database: incomplete. Otherwise the script to run.
MovePlan planMove(const MoveInput& input);

} // namespace moves
