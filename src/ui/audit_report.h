#pragma once

#include "audit_record.h"
#include "run_service.h"
#include "test_run.h"

#include <QString>

class Dialogs;

// The audit's tail of an action run and the move: the record completed with the run's outcome and
// appended to the audit file. A record that cannot be written is told, never hidden; the run it
// describes stands.
namespace ui {

// What a run prints about its rows, read as the output arrives: a real run's read-back ("Done: N of
// M rows." and the rows not done), a test run's "What if:" lines (the rows it would change).
class RowWatch {
public:
    RowWatch(runs::RunMode mode, int rows) : m_mode(mode), m_rows(rows) {}
    void feed(const QString& chunk);
    // Ends the reading; nothing for a real run that printed no tally (the move reads nothing back).
    std::optional<audit::RowTally> tally();

private:
    runs::RunMode m_mode;
    int m_rows;
    audit::RunTally m_tally;
    runs::WhatIfCounter m_whatIf;
};

// The status word the audit records for an outcome: succeeded, ended with errors, not started,
// failed, refused.
QString auditStatus(const runs::Outcome& outcome);

// The warning shown when the record could not be written.
QString auditFailedMessage(const QString& path, const QString& reason);

// Sets the record's outcome fields (status, exit code, reason, the script's hash) and appends it.
// Called after the run's own report, so its warning comes after the run's box.
void recordRun(Dialogs& dialogs, const QString& auditFile, audit::Record record, const runs::Outcome& outcome);

} // namespace ui
