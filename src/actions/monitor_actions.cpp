#include "monitor_actions.h"

#include "outcome.h"
#include "query_catalogue.h"
#include "quoting.h"
#include "verification.h"

#include <QJsonArray>
#include <QStringBuilder>

#include <functional>

namespace actions {

namespace cols = queries::monitor_columns;
using quoting::QuoteKind;

namespace {

// Rows named in a refusal; the rest are counted.
constexpr int kNamedRows = 20;

struct Nouns {
    QString get, getStatistics, suspend, resume, set;
};

Nouns nounsOf(MonitorKind kind)
{
    if (kind == MonitorKind::Move)
        return {QStringLiteral("Get-MoveRequest"), QStringLiteral("Get-MoveRequestStatistics"),
                QStringLiteral("Suspend-MoveRequest"), QStringLiteral("Resume-MoveRequest"),
                QStringLiteral("Set-MoveRequest")};
    return {QStringLiteral("Get-MailboxExportRequest"), QStringLiteral("Get-MailboxExportRequestStatistics"),
            QStringLiteral("Suspend-MailboxExportRequest"), QStringLiteral("Resume-MailboxExportRequest"),
            QStringLiteral("Set-MailboxExportRequest")};
}

QString kindWord(MonitorKind kind)
{
    return kind == MonitorKind::Move ? QStringLiteral("move requests") : QStringLiteral("export requests");
}

QString rowName(const quoting::SelectedRows& rows, int i)
{
    return rows.cell(i, cols::Name) % u" (" % rows.cell(i, cols::Guid) % u')';
}

bool refusesSuspension(const QString& status)
{
    // Exchange suspends a request only before it completes: "You can't suspend a request that is in the
    // CompletionInProgress or Completed state."
    return status.compare(u"CompletionInProgress", Qt::CaseInsensitive) == 0 ||
           status.startsWith(u"Completed", Qt::CaseInsensitive);
}

// The row being read back, named as the log names it.
const QString RowLine = QStringLiteral("$request = $requests[$i]; $row = \"$($names[$i]) ($request)\"");

QString statusCheck(const QString& get, const QString& notDoneWhen)
{
    return u"$now = " % get %
           u" -Identity $request -ErrorAction $checkErrors; if ($null -eq $now) "
           u"{$notDone.Add(\"$($row): not found\")} elseif (" %
           notDoneWhen % u") {$notDone.Add(\"$($row): $($now.Status)\")}";
}

} // namespace

std::optional<MonitorKind> monitorKindOf(const QString& header0, const QString& header1)
{
    if (header0 != queries::firstColumnHeader(queries::MoveMonitor))
        return std::nullopt;
    if (header1 == queries::monitorSecondHeader(queries::MoveMonitor))
        return MonitorKind::Move;
    if (header1 == queries::monitorSecondHeader(queries::ExportMonitor))
        return MonitorKind::Export;
    return std::nullopt;
}

QString monitorCaption(MonitorAction action)
{
    switch (action) {
    case MonitorAction::Suspend:
        return QStringLiteral("Suspend");
    case MonitorAction::Resume:
        return QStringLiteral("Resume");
    case MonitorAction::ResumeHold:
        return QStringLiteral("Resume and hold before completion");
    case MonitorAction::SetBadItemLimit:
        return QStringLiteral("Set bad item limit…");
    case MonitorAction::SaveReport:
        return QStringLiteral("Save report…");
    }
    return {};
}

QString monitorItemName(MonitorAction action)
{
    static const char* const names[] = {"MS1", "MR1", "MH1", "MB1", "MP1"};
    return QString::fromLatin1(names[static_cast<int>(action)]);
}

std::array<bool, MonitorActionCount> monitorItems(MonitorKind kind, int selectedRowCount)
{
    if (selectedRowCount < 1)
        return {};
    return {true, true, kind == MonitorKind::Move, true, selectedRowCount == 1};
}

std::optional<qint64> badItemLimit(const QString& answer)
{
    const QString text = answer.trimmed();
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qint64 value = text.toLongLong();
    if (value > 2147483647)
        return std::nullopt;
    return value;
}

ActionPlan planMonitorAction(const MonitorInput& in)
{
    ActionPlan plan;
    const quoting::SelectedRows& rows = in.rows;
    if (rows.count < 1 || !rows.cell)
        return plan;
    const auto refuse = [&plan](const QString& error) {
        plan.kind = ActionPlan::Kind::Refused;
        plan.error = error;
        return plan;
    };
    const Nouns n = nounsOf(in.kind);
    const QString what = kindWord(in.kind);

    // The lines after the arrays, given what a changing call ends with (" -WhatIf" in a test run).
    std::function<QStringList(const QString& whatIf)> lines;
    QString confirmation;
    QStringList check;
    switch (in.action) {
    case MonitorAction::Suspend: {
        QStringList refused;
        int refusedCount = 0;
        for (int i = 0; i < rows.count; ++i)
            if (refusesSuspension(rows.cell(i, cols::Status))) {
                if (++refusedCount <= kNamedRows)
                    refused << rowName(rows, i) % u": " % rows.cell(i, cols::Status);
            }
        if (refusedCount > 0) {
            if (refusedCount > kNamedRows)
                refused << QStringLiteral("… and %1 more").arg(refusedCount - kNamedRows);
            return refuse(u"Exchange cannot suspend a request that is completing or completed, so nothing was "
                          u"suspended:\n" %
                          refused.join(u'\n') % u"\nPlease, deselect these rows and try again.");
        }
        const QString comment = u"$suspendComment = '" % quoting::escapeSingleQuoted(in.comment) % u'\'';
        lines = [comment, n](const QString& whatIf) -> QStringList {
            return {comment, u"foreach($request in $requests) {" % n.suspend %
                                 u" -Identity $request -SuspendComment $suspendComment -Confirm:$False" % whatIf %
                                 u'}'};
        };
        confirmation = u"Do you really want to suspend the selected " % what % u'?';
        check = {RowLine, statusCheck(n.get, QStringLiteral("\"$($now.Status)\" -ne \"Suspended\""))};
        plan.waitText = u"We are suspending the selected " % what % u"...";
        plan.successMessage = u"The selected " % what % u" were successfully suspended!";
        break;
    }
    case MonitorAction::Resume:
    case MonitorAction::ResumeHold: {
        const bool hold = in.action == MonitorAction::ResumeHold;
        if (hold && in.kind != MonitorKind::Move)
            return plan;
        lines = [hold, n](const QString& whatIf) -> QStringList {
            return {u"foreach($request in $requests) {" % n.resume % u" -Identity $request" %
                    (hold ? QStringLiteral(" -SuspendWhenReadyToComplete") : QString()) % u" -Confirm:$False" % whatIf %
                    u'}'};
        };
        confirmation = hold ? QString(u"Do you really want to resume the selected " % what %
                                      u"?\nThey will stop when they are ready to complete, and wait for you.")
                            : QString(u"Do you really want to resume the selected " % what % u'?');
        // A resumed request leaves Suspended, AutoSuspended and Failed behind.
        check = {RowLine, statusCheck(n.get, QStringLiteral("@(\"Suspended\", \"AutoSuspended\", \"Failed\") "
                                                            "-contains \"$($now.Status)\""))};
        plan.waitText = u"We are resuming the selected " % what % u"...";
        plan.successMessage = u"The selected " % what % u" were successfully resumed!";
        break;
    }
    case MonitorAction::SetBadItemLimit: {
        const std::optional<qint64> limit = badItemLimit(in.limit);
        if (!limit)
            return refuse(BadItemLimitError);
        const bool large = *limit > LargeDataLossAbove;
        lines = [large, n, value = *limit](const QString& whatIf) -> QStringList {
            return {u"$badItemLimit = " % QString::number(value),
                    u"foreach($request in $requests) {" % n.set % u" -Identity $request -BadItemLimit $badItemLimit" %
                        (large ? QStringLiteral(" -AcceptLargeDataLoss") : QString()) % u" -Confirm:$False" % whatIf %
                        u'}'};
        };
        confirmation =
            u"Do you really want to set the bad item limit of the selected " % what % u" to " %
            QString::number(*limit) % u'?' %
            (large ? QStringLiteral("\nUp to that many corrupted items will be left behind for good.") : QString());
        check = {RowLine, u"$now = " % n.getStatistics %
                              u" -Identity $request -ErrorAction $checkErrors; if ($null -eq $now) "
                              u"{$notDone.Add(\"$($row): not found\")} elseif (\"$($now.BadItemLimit)\" -ne "
                              u"\"$badItemLimit\") {$notDone.Add(\"$($row): bad item limit $($now.BadItemLimit)\")}"};
        plan.waitText = u"We are setting the bad item limit of the selected " % what % u"...";
        plan.successMessage = u"The bad item limit of the selected " % what % u" was successfully set!";
        break;
    }
    case MonitorAction::SaveReport: {
        if (rows.count != 1 || in.reportPath.isEmpty())
            return plan;
        // The statistics with their report, as Export-Clixml keeps them: Import-Clixml gives the same
        // object back, with every entry of the report, for reading or for Microsoft's support.
        const QString path = u"$reportPath = '" % quoting::escapeSingleQuoted(in.reportPath) % u'\'';
        lines = [path, n](const QString& whatIf) -> QStringList {
            return {path, n.getStatistics %
                              u" -Identity $requests[0] -IncludeReport | Export-Clixml -LiteralPath "
                              u"$reportPath -Depth 5" %
                              whatIf};
        };
        confirmation = u"Do you want to save the report of " % rowName(rows, 0) % u" to " % in.reportPath % u'?';
        check = {RowLine, QStringLiteral(
                              "$saved = Get-Item -LiteralPath $reportPath -ErrorAction $checkErrors; if ($null -eq "
                              "$saved -or $saved.Length -eq 0) {$notDone.Add(\"$($row): no report in $reportPath\")}")};
        plan.waitText = QStringLiteral("We are saving the request's report...");
        plan.successMessage = u"The report was saved to " % in.reportPath % u'.';
        break;
    }
    }

    envelope::ScriptBody arrays;
    for (const QByteArray& line :
         quoting::quotedArrayLinesUtf8(rows, {cols::Guid, cols::Name}, QuoteKind::Apostrophe,
                                       {QStringLiteral("$requests = @("), QStringLiteral("$names = @(")}))
        arrays.appendUtf8(line);
    plan.bodyLines = arrays + envelope::ScriptBody(lines(QString()));
    plan.testBodyLines = arrays + envelope::ScriptBody(lines(runs::whatIfSwitch(runs::RunMode::Test)));
    plan.checkLines = rowsCheck(QStringLiteral("$requests.Count"), {}, check);
    plan.confirmation = confirmation;
    plan.rowCount = rows.count;
    plan.kind = ActionPlan::Kind::Run;
    return plan;
}

audit::Record monitorAuditRecord(const MonitorInput& input, const QDateTime& time, const QString& user,
                                 const QString& server, runs::RunMode mode)
{
    audit::Record record;
    record.time = time.toUTC();
    record.user = user;
    record.server = server;
    record.action = monitorCaption(input.action);
    record.item = monitorItemName(input.action);
    QJsonArray guids, names;
    for (int r = 0; r < input.rows.count; ++r) {
        guids.append(input.rows.cell(r, cols::Guid));
        names.append(input.rows.cell(r, cols::Name));
    }
    record.rows.insert(QStringLiteral("$requests"), guids);
    record.rows.insert(QStringLiteral("$names"), names);
    record.rowCount = input.rows.count;
    record.test = mode == runs::RunMode::Test;
    return record;
}

} // namespace actions
