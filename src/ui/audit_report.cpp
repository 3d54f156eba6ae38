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
        return QStringLiteral("ended with errors");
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

void recordRun(Dialogs& dialogs, const QString& auditFile, audit::Record record, const runs::Outcome& outcome)
{
    record.status = auditStatus(outcome);
    record.exitCode = outcome.exitCode;
    record.error = outcome.succeeded() ? QString() : outcome.error;
    record.scriptSha256 = outcome.scriptSha256;
    const std::optional<QString> failed = auditFile.isEmpty()
                                              ? std::optional<QString>(QStringLiteral("No application data folder."))
                                              : audit::appendRecord(auditFile, record);
    if (failed)
        dialogs.warning(auditFailedMessage(auditFile, *failed));
}

} // namespace ui
