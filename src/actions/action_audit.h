#pragma once

#include "action_menu.h"
#include "audit_record.h"
#include "bulk_actions.h"
#include "test_run.h"

#include <QDateTime>
#include <QString>

// The audit record of a bulk action, composed beside its plan: the window hands it on to be
// completed with the run's outcome and appended (ui::recordRun).
namespace actions {

// The menu item behind a bulk action and its stable name ("M2", "E1", ...).
MenuItem menuItemOf(BulkAction action);
QString itemName(BulkAction action);

struct RunFacts {
    QDateTime time; // when the run started
    QString user;   // the signed-in user's principal name
    QString server; // the server of the session
    runs::RunMode mode = runs::RunMode::Real;
};

// Who ran what where on which rows: the action as the menu named it (its caption for the mode the
// menu was in), each of the script's arrays with the values it held in row order, the row count and
// whether it was a test run. The outcome, the script's hash and the tally come from the run.
audit::Record auditRecord(const ActionInput& input, const MenuState& menu, const RunFacts& facts);

} // namespace actions
