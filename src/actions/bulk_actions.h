#pragma once

#include "action_menu.h"
#include "quoted_lists.h"
#include "script_body.h"
#include "test_run.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The bulk actions on the selected rows of the results grid, as plain data: what to confirm, the
// wait text, the script body and the success message. The window asks, shows and runs; this part
// only decides and composes. Every action follows one procedure:
//
//   1. (export only) ask for the target folder; refuse it unless it is a UNC path;
//   2. confirm with the plan's text (none for the export); Cancel ends with nothing changed;
//   3. disable BtnStart, show the wait indicator with the plan's wait text;
//   4. write commands3.ps1: the session preamble, then scriptBody() (the body lines and the outcome
//      line of outcome.h), and run it;
//   5. restore the window and delete commands3.ps1 (every action does, the start-components action
//      included);
//   6. report: the plan's success message when the run succeeded, the outcome texts otherwise.
//
// Values from the grid reach the script inside quoted arrays (quoted_lists.h). A cell holding a line
// break keeps it inside its quotes: PowerShell strings may span lines, so the value arrives with its
// CR LF or LF unchanged, but that body line then occupies more than one line of the script file (the
// envelope writes a line's own breaks as they are), and bodyLines.size() no longer counts the file's
// lines.
namespace actions {

// The seven menu items that run a bulk action (M1 opens the move dialog instead).
enum class BulkAction { M2, E1, S2, D1, E2, D2, R1 };

// The bulk action behind a menu item; nothing for M1.
std::optional<BulkAction> bulkActionFor(MenuItem item);

// One script array of an action: "$<variable> = @(" + the values of column + ")".
struct ListSpec {
    QString variable; // with its $
    int column;

    bool operator==(const ListSpec&) const = default;
};

// The arrays an action builds, in the order their lines appear, and how their values are quoted.
QList<ListSpec> actionLists(BulkAction action);
quoting::QuoteKind actionQuote(BulkAction action);

// The lists of an action, in the order of actionLists(action), from one walk. Benchmarks time the
// delete action's three lists over N rows with composeLists(BulkAction::D1, rows).
QStringList composeLists(BulkAction action, const quoting::SelectedRows& rows);

// The export's folder question and its refusal.
inline const QString ExportFolderCaption = QStringLiteral("Export to PST");
inline const QString ExportFolderPrompt =
    QStringLiteral("Enter the UNC path to folder in which PST files will be created:");
inline const QString ExportFolderError = QStringLiteral("You must provide the UNC path to folder!");

// The export's request name for the row at $counter: the run's name ("Velmaro " and the time the
// script started, in $exportrun) and the row's number, so the read-back asks for that request.
inline const QString ExportRequestNameLine = QStringLiteral("$requestname = \"$exportrun row $($counter + 1)\"");

// The refusal of a deletion that covers an archive row.
inline const QString ArchiveRowsError = QStringLiteral("Archive mailboxes are deleted together with their user's "
                                                       "mailbox.\nPlease, deselect the archive rows and try again.");

// Whether the action asks for a folder (with an empty default) before anything else: the export.
bool asksForFolder(BulkAction action);

// The export folder as the script uses it: nothing unless it begins with two backslashes (which
// also refuses an empty or cancelled answer); otherwise one final backslash removed, not escaped.
std::optional<QString> exportFolder(const QString& answer);

struct ActionInput {
    BulkAction action = BulkAction::M2;
    ModeWords modes;
    quoting::SelectedRows rows; // the grid's selected rows in display order
    // The grid's selected-row count as the menu saw it; below 0 means rows.count. It chooses the
    // move-request confirmation.
    int selectedRowCount = -1;
    // The export's folder answer, as typed (empty when cancelled); ignored by the other actions.
    QString folder;
};

struct ActionPlan {
    enum class Kind {
        Run,      // go on: confirm (when confirmation is set), then run
        NoEffect, // end at once, show nothing: a mode word the action has no text for, or no rows
        Refused,  // show `error` in an error box and end: the export folder is not a UNC path, or an
                  // archive row would delete its user
    };
    Kind kind = Kind::NoEffect;
    QString error;
    // The confirmation box text (OK goes on); nothing for the export, which asks for its folder instead.
    std::optional<QString> confirmation;
    QString waitText;
    // The action's script lines that follow the session preamble (which the envelope adds). The array
    // lines come first, held as UTF-8 and shared with testBodyLines.
    envelope::ScriptBody bodyLines;
    // The body of a test run: the body lines with -WhatIf on every changing call (test_run.h).
    envelope::ScriptBody testBodyLines;
    // The read-back of every row acted on (verification.h), after the body lines.
    QStringList checkLines;
    // Lines after the read-back in a real run, after the body in a test run: an exit status of the
    // action's own (move_request_refusal.h), so the log first tells every row.
    QStringList tailLines;
    // The rows the script covers.
    int rowCount = 0;
    QString successMessage;
    // Whether commands3.ps1 is deleted after the run: always.
    bool deleteScript = true;

    // What goes into commands3.ps1 after the session opening (runs::changingScript): the check of the
    // session, the body lines, the read-back, the tail lines, then outcomeLine(); for a test run the
    // check, the test body, the tail lines and outcomeLine(), no read-back.
    envelope::ScriptBody scriptBody(runs::RunMode mode = runs::RunMode::Real) const;
    // What that script checks the session for, in its order (command_check.h).
    QStringList needs(runs::RunMode mode = runs::RunMode::Real) const;
};

// Decides and composes one bulk action. Values are escaped for their quote kind and otherwise used
// as the cells hold them (not trimmed).
// - Mount, circular logging and start components end without effect unless their mode word is one
//   they have a text for; the move-request action does so only with one selected row (with two or
//   more it confirms deletion whatever the word, and the word still composes wait and success texts).
// - Delete mailboxes shows the two-line confirmation (the directory account goes too) when any
//   covered row's disconnect reason (column 10) is empty, the short one otherwise.
// - The export checks its folder first (Refused with ExportFolderError), escapes it for its
//   double-quoted piece, and names each PST file after the display name trimmed at run time; one
//   line added right after the trim replaces what a file name cannot hold (\ / : * ? " < > | and
//   control characters) by "_":  $filename=$filename -replace '[\\/:*?"<>|\x00-\x1f]','_'
//   and a second one gives an exported name that an earlier one took (ignoring case) " (2)",
//   " (3)", ..., so no two requests write into one file. The .pst files already in the folder,
//   read on this computer before the first row, count as taken names too; a folder that cannot be
//   read is told in one log line and the names are kept. Each request is named by
//   ExportRequestNameLine (-Name), which the read-back looks for.
// - Delete mailboxes refuses the whole selection (Refused with ArchiveRowsError) when a covered row
//   is an archive (column 6 "True") with an empty disconnect reason: its GUID resolves to the user,
//   whose account, mailbox and archive Remove-Mailbox would take.
// - No rows give NoEffect: an empty list would not be a valid script.
ActionPlan planAction(const ActionInput& input);

} // namespace actions
