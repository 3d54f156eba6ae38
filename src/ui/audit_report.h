#pragma once

#include "audit_file.h"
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

// Keeps the script a run writes beside the audit file (audit::keepScript): the request's hooks are
// wrapped so that, once the script is written and before PowerShell starts, its exact bytes are
// copied. A test run's script is kept as a real one's. Lives as long as the run.
class ScriptKeeper {
public:
    explicit ScriptKeeper(QString auditFile) : m_auditFile(std::move(auditFile)) {}
    ScriptKeeper(const ScriptKeeper&) = delete;
    ScriptKeeper& operator=(const ScriptKeeper&) = delete;

    void watch(runs::Request& request);
    // What the copy gave; empty until the script was written.
    const audit::KeptScript& kept() const { return m_kept; }

private:
    QString m_auditFile;
    QString m_folder;
    audit::KeptScript m_kept;
};

// The status word the audit records for an outcome: succeeded, ended with errors, not started,
// failed, refused.
QString auditStatus(const runs::Outcome& outcome);

// The warning shown when the record could not be written.
QString auditFailedMessage(const QString& path, const QString& reason);

// The warning's line when the script could not be kept.
QString scriptNotKeptMessage(const QString& reason);

// Sets the record's outcome fields (status, exit code, reason, the script's hash) and this computer's
// name, and appends it. Called after the run's own report, so its warning comes after the run's box;
// a script the keeper could not keep is told in the same warning.
void recordRun(Dialogs& dialogs, const QString& auditFile, audit::Record record, const runs::Outcome& outcome,
               const ScriptKeeper* keeper = nullptr);

} // namespace ui
