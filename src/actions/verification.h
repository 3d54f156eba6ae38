#pragma once

#include "bulk_actions.h"

#include <QStringList>

// Exchange accepts some requests without an error while nothing changes (a component another
// requester holds stays Inactive; a permission entry without FullAccess keeps its other rights). So
// every action script ends by reading back each row it acted on. The check walks the action's own
// arrays, so it adds a few fixed lines whatever the selection's size. It ends the log with
// "Done: N of M rows." and one line per row not done, and records an error for each such row, so
// the outcome line then reports the job as ended with errors.
namespace actions {

QStringList verificationLines(BulkAction action, const ModeWords& modes);

// The read-back's frame, which the monitor actions share: `rowCount` is the script's expression for
// the number of rows; `row` checks row $i and adds its reason to $notDone when it is not done
// (reading with -ErrorAction $checkErrors); `setup` runs before each reading, `after` once at the end.
QStringList rowsCheck(const QString& rowCount, const QStringList& setup, const QStringList& row,
                      const QStringList& after = {});

} // namespace actions
