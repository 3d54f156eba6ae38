#pragma once

#include "audit_record.h"
#include "bulk_actions.h"
#include "quoted_lists.h"
#include "test_run.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

// The actions on the rows of the move and export monitors, planned as the bulk actions are (the
// same ActionPlan: confirmation, wait text, body, test body, read-back, success message), over a
// table of their own: the menu's first eight items and their audit names stay as they are.
// Requests are named by their GUID in every script (the monitors' last column).
namespace actions {

enum class MonitorKind { Move, Export };
enum class MonitorAction { Suspend, Resume, ResumeHold, SetBadItemLimit, SaveReport };
inline constexpr int MonitorActionCount = 5;

// The monitor a grid shows, from the headers of its first two columns; nothing for any other result.
std::optional<MonitorKind> monitorKindOf(const QString& header0, const QString& header1);

// The menu item's caption and its stable name in the audit trail.
QString monitorCaption(MonitorAction action);
QString monitorItemName(MonitorAction action);

// Which monitor items the menu offers: holding before completion is a move's (Resume-MoveRequest
// -SuspendWhenReadyToComplete); a report is saved for exactly one row.
std::array<bool, MonitorActionCount> monitorItems(MonitorKind kind, int selectedRowCount);

// The questions the window asks before planning.
inline const QString SuspendCommentCaption = QStringLiteral("Suspend");
inline const QString SuspendCommentPrompt = QStringLiteral("Comment for the suspended requests (may be empty):");
inline const QString BadItemLimitCaption = QStringLiteral("Set bad item limit");
inline const QString BadItemLimitPrompt =
    QStringLiteral("Number of corrupted items the requests may skip (0 to 2147483647):");
inline const QString BadItemLimitError =
    QStringLiteral("The bad item limit must be a whole number from 0 to 2147483647.");
inline const QString SaveReportCaption = QStringLiteral("Save report");

// Exchange refuses a bad item limit above 50 unless -AcceptLargeDataLoss comes with it.
inline constexpr qint64 LargeDataLossAbove = 50;

// The limit typed, checked: digits only, 0 to 2147483647; nothing otherwise.
std::optional<qint64> badItemLimit(const QString& answer);

struct MonitorInput {
    MonitorAction action = MonitorAction::Suspend;
    MonitorKind kind = MonitorKind::Move;
    quoting::SelectedRows rows; // the monitor's selected rows in display order
    QString comment;            // Suspend: the comment typed
    QString limit;              // Set bad item limit: the number typed
    QString reportPath;         // Save report: the file chosen
};

// Plans one monitor action. Refused (with the rows named) for a suspension that covers a row at
// CompletionInProgress or Completed, a limit that is not a number in range, a report for other than
// one row or without a file; NoEffect without rows.
ActionPlan planMonitorAction(const MonitorInput& input);

// The audit record of a monitor action: the caption, the item name, the GUIDs and names of its rows.
audit::Record monitorAuditRecord(const MonitorInput& input, const QDateTime& time, const QString& user,
                                 const QString& server, runs::RunMode mode);

} // namespace actions
