#include "audit_report.h"

#include "audit_file.h"
#include "dialogs.h"

#include <QDir>

namespace ui {

void RowWatch::feed(const QString& chunk)
{
    if (m_mode == runs::RunMode::Test)
        m_whatIf.feed(chunk);
    else
        m_tally.feed(chunk);
}

std::optional<audit::RowTally> RowWatch::tally()
{
    if (m_mode == runs::RunMode::Test)
        return audit::RowTally{m_whatIf.count(), m_rows, {}};
    m_tally.finish();
    return m_tally.tally();
}

void ScriptKeeper::watch(runs::Request& request)
{
    if (m_auditFile.isEmpty())
        return;
    // The run's folder is known only to the body's composer; the script is in it once written.
    request.body = [this, body = std::move(request.body)](const QString& folder) {
        m_folder = folder;
        return body ? body(folder) : envelope::ScriptBody();
    };
    request.beforeCapture = [this, name = request.scriptName, before = std::move(request.beforeCapture)] {
        m_kept = audit::keepScript(m_auditFile, QDir(m_folder).filePath(name));
        if (before)
            before();
    };
}

QString scriptNotKeptMessage(const QString& reason)
{
    return QStringLiteral("The run's script was not kept beside the audit file: %1").arg(reason);
}

QString auditStatus(const runs::Outcome& outcome)
{
    switch (outcome.status) {
    case runs::Outcome::Status::Refused:
        return QStringLiteral("refused");
    case runs::Outcome::Status::Failed:
        return QStringLiteral("failed");
    case runs::Outcome::Status::NotStarted:
        return QStringLiteral("not started");
    case runs::Outcome::Status::EndedWithErrors:
        return outcome.stopped ? QStringLiteral("stopped") : QStringLiteral("ended with errors");
    case runs::Outcome::Status::Succeeded:
        return QStringLiteral("succeeded");
    }
    return {};
}

QString auditFailedMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("The run was not recorded in the audit file \"%1\":\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

void recordRun(Dialogs& dialogs, const QString& auditFile, audit::Record record, const runs::Outcome& outcome,
               const ScriptKeeper* keeper)
{
    if (record.computer.isEmpty())
        record.computer = audit::thisComputer();
    record.status = auditStatus(outcome);
    record.exitCode = outcome.exitCode;
    record.error = outcome.succeeded() ? QString() : outcome.error;
    record.scriptSha256 = outcome.scriptSha256;
    const std::optional<QString> failed = auditFile.isEmpty()
                                              ? std::optional<QString>(QStringLiteral("No application data folder."))
                                              : audit::appendRecord(auditFile, record);
    QStringList told;
    if (failed)
        told << auditFailedMessage(auditFile, *failed);
    if (keeper && !outcome.scriptSha256.isEmpty()) {
        if (!keeper->kept().error.isEmpty())
            told << scriptNotKeptMessage(keeper->kept().error);
        else if (keeper->kept().sha256 != outcome.scriptSha256)
            told << scriptNotKeptMessage(QStringLiteral("its copy's SHA-256 differs from the script's."));
    }
    if (!told.isEmpty())
        dialogs.warning(told.join(QStringLiteral("\n\n")));
}

} // namespace ui
