#include "query_catalogue.h"

#include "quoting.h"

#include <QStringBuilder>

namespace queries {

namespace {
const QString CrLf = QStringLiteral("\r\n");

// Sizes come as "6.065 GB (6,512,255,010 bytes)"; the byte count after "(" becomes GB with two decimals.
QString sizeExpression(const QString& property)
{
    return QStringLiteral("[math]::Round(($_.") + property +
           QStringLiteral(".ToString().Split(\"(\")[1].Split(\" \")[0].Replace(\",\",\"\")/1GB),2)");
}

QString exportTail(const QueryInputs& in)
{
    return quoting::escapeDoubleQuoted(in.tmpDir) + QStringLiteral("\\results.csv\" -NoTypeInformation -Encoding UTF8");
}

const QString DisplayNameColumn = QStringLiteral("select @{Name=\"UserDisplayName\";Expression={$_.DisplayName}}, "
                                                 "servername, databasename, lastlogontime, itemcount,");

QString sizePiece()
{
    return QStringLiteral(" @{name=\"MailboxSize (GB)\"; expression={") +
           sizeExpression(QStringLiteral("totalitemsize")) + QStringLiteral("}},");
}

QString mailboxTail(const QueryInputs& in)
{
    return QStringLiteral(" isarchivemailbox,databaseissuewarningquota, databaseprohibitsendquota, "
                          "databaseprohibitsendreceivequota, disconnectreason,mailboxguid | export-csv -Path \"") +
           exportTail(in);
}
// The monitors' common columns after the name: the State column comes first, empty, and is filled by
// the console. BytesTransferred is empty until the copy starts; the message's first line only.
QString monitorColumns(const QString& name, const QString& alias, const QString& items, const QString& target,
                       const QString& guid)
{
    return u"select @{name=\"State\"; expression={\"\"}}, " % name % u", " % alias %
           u", BatchName, Status, StatusDetail, PercentComplete, @{name=\"BytesTransferred (GB)\"; expression={if "
           u"($_.BytesTransferred) {" %
           sizeExpression(QStringLiteral("BytesTransferred")) % u"} else {0}}}, ItemsTransferred, " % items %
           u", BadItemsEncountered, LargeItemsEncountered, SourceDatabase, " % target %
           u", LastUpdateTimestamp, @{name=\"Message\"; expression={(\"$($_.Message)\" -split \"`r?`n\")[0]}}, " % guid;
}
} // namespace

QStringList queryKindNames()
{
    return {QStringLiteral("Mailbox Databases"),   QStringLiteral("Server Components state"),
            QStringLiteral("User Mailboxes"),      QStringLiteral("Move Requests"),
            QStringLiteral("Mailbox Delegations"), QStringLiteral("Move Monitor"),
            QStringLiteral("Export Monitor")};
}

bool isMonitor(int kind)
{
    return kind == MoveMonitor || kind == ExportMonitor;
}

QString monitorSecondHeader(int kind)
{
    switch (kind) {
    case MoveMonitor:
        return QStringLiteral("DisplayName");
    case ExportMonitor:
        return QStringLiteral("Name");
    default:
        return {};
    }
}

QStringList queryNeeds(int kind)
{
    if (kind == ExportMonitor)
        return {QStringLiteral("Get-MailboxExportRequest"), QStringLiteral("Get-MailboxExportRequestStatistics")};
    return {};
}

QString composeQuery(const QueryInputs& in)
{
    switch (in.kind) {
    case MailboxDatabases:
        return QStringLiteral(
                   "Get-MailboxDatabase -status | select Identity, ServerName, @{name=\"DatabaseSize (GB)\"; "
                   "expression={") +
               sizeExpression(QStringLiteral("DatabaseSize")) +
               QStringLiteral("}}, @{name=\"AvailableNewMailboxSpace (GB)\"; expression={") +
               sizeExpression(QStringLiteral("AvailableNewMailboxSpace")) +
               QStringLiteral("}}, ExchangeVersion, WhenCreated, EdbFilePath, CircularLoggingEnabled, Mounted, "
                              "MountAtStartup, RpcClientAccessServer, DeletedItemRetention, LastFullBackup, "
                              "LastIncrementalBackup, LastDifferentialBackup  | export-csv -Path \"") +
               exportTail(in);

    case ServerComponents:
        if (in.allServers)
            return QStringLiteral("$ExchangeServers = Get-ExchangeServer -Domain \"") +
                   quoting::escapeDoubleQuoted(in.userDomain) + u'"' + CrLf +
                   QStringLiteral("$Output = ForEach ($ExchangeServer In $ExchangeServers) { Get-ServerComponentState "
                                  "-identity $ExchangeServer.name | select ServerFqdn, component, state}") +
                   CrLf + QStringLiteral("$Output | export-csv -Path \"") + exportTail(in);
        return QStringLiteral("Get-ServerComponentState -identity \"") + quoting::escapeDoubleQuoted(in.server) +
               QStringLiteral("\" | select ServerFqdn, component, state | export-csv -Path \"") + exportTail(in);

    case UserMailboxes:
        if (!in.ou.isEmpty())
            return QStringLiteral("get-mailbox -ResultSize Unlimited -OrganizationalUnit \"") +
                   quoting::escapeDoubleQuoted(in.ou) + QStringLiteral("\" | Get-MailboxStatistics | ") +
                   DisplayNameColumn + sizePiece() + mailboxTail(in);
        if (in.allServers)
            return QStringLiteral("$Databases = Get-MailboxDatabase") + CrLf +
                   QStringLiteral("$Output = ForEach ($Database In $Databases) { Get-MailboxStatistics -Database "
                                  "$Database.name | ") +
                   DisplayNameColumn + QStringLiteral("@{name=\"MailboxSize (GB)\"; expression={") +
                   sizeExpression(QStringLiteral("totalitemsize")) +
                   QStringLiteral("}},isarchivemailbox,databaseissuewarningquota, databaseprohibitsendquota, "
                                  "databaseprohibitsendreceivequota, disconnectreason, mailboxguid }") +
                   CrLf + QStringLiteral("$Output | export-csv -Path \"") + exportTail(in);
        // The server stands unquoted here; callers accept only host names for it.
        return QStringLiteral("Get-MailboxStatistics -server ") + in.server + QStringLiteral(" | ") +
               DisplayNameColumn + sizePiece() + mailboxTail(in);

    case MoveRequests:
        return QStringLiteral("Get-MoveRequest -ResultSize Unlimited | Get-MoveRequestStatistics | select DisplayName, "
                              "Alias, Status, "
                              "@{name=\"MailboxSize (GB)\"; expression={") +
               sizeExpression(QStringLiteral("totalmailboxsize")) +
               QStringLiteral("}}, PercentComplete, SourceServer, SourceDatabase, TargetServer, TargetDatabase, "
                              "SourceArchiveServer, SourceArchiveDatabase, TargetArchiveServer, TargetArchiveDatabase, "
                              "StartTimestamp, CompletionTimestamp | export-csv -Path \"") +
               exportTail(in);

    case MailboxDelegations:
        return QStringLiteral("Get-Mailbox -ResultSize Unlimited | Get-MailboxPermission | where {$_.user.tostring() "
                              "-ne \"NT AUTHORITY\\SELF\" "
                              "-and $_.IsInherited -eq $false -and $_.Deny -eq $false} | select "
                              "@{Name=\"UserWithFullAccessPermissions\";Expression={$_.User}}, "
                              "@{Name=\"User\";Expression={$_.identity}} | Export-Csv \"") +
               exportTail(in);

    case MoveMonitor:
        // Requests are named by their mailbox's GUID, which Suspend-, Resume- and Set-MoveRequest take.
        return u"Get-MoveRequest -ResultSize Unlimited | Get-MoveRequestStatistics | " %
               monitorColumns(QStringLiteral("DisplayName"), QStringLiteral("Alias"),
                              QStringLiteral("TotalMailboxItemCount"), QStringLiteral("TargetDatabase"),
                              QStringLiteral("ExchangeGuid")) %
               u" | export-csv -Path \"" % exportTail(in);

    case ExportMonitor:
        return u"Get-MailboxExportRequest -ResultSize Unlimited | Get-MailboxExportRequestStatistics | " %
               monitorColumns(QStringLiteral("Name"), QStringLiteral("SourceAlias"),
                              QStringLiteral("EstimatedTransferItemCount"), QStringLiteral("FilePath"),
                              QStringLiteral("RequestGuid")) %
               u" | export-csv -Path \"" % exportTail(in);

    default:
        return {};
    }
}

QString firstColumnHeader(int kind)
{
    switch (kind) {
    case MailboxDatabases:
        return QStringLiteral("Identity");
    case ServerComponents:
        return QStringLiteral("ServerFqdn");
    case UserMailboxes:
        return QStringLiteral("UserDisplayName");
    case MoveRequests:
        return QStringLiteral("DisplayName");
    case MailboxDelegations:
        return QStringLiteral("UserWithFullAccessPermissions");
    case MoveMonitor:
    case ExportMonitor:
        return QStringLiteral("State");
    default:
        return {};
    }
}

ScopeRules scopeRules(int kind, const QString& ouText)
{
    switch (kind) {
    case ServerComponents:
        return {.serverBox = true, .allServersBox = true, .ouBox = false, .clearOu = true};
    case UserMailboxes:
        // A chosen OU already limits the query; all servers would contradict it.
        return {.serverBox = true, .allServersBox = ouText.isEmpty(), .ouBox = true, .clearOu = false};
    default:
        return {.serverBox = false, .allServersBox = false, .ouBox = false, .clearOu = true};
    }
}

QString userDomainFromPrincipal(const QString& principal)
{
    const qsizetype at = principal.indexOf(u'@');
    return (at >= 0 ? principal.mid(at + 1) : principal).left(100);
}

QString userDomain(const QString& dnsDomainName, const QString& principal)
{
    const qsizetype slash = dnsDomainName.indexOf(u'\\');
    if (slash > 0)
        return dnsDomainName.left(slash).left(100);
    return userDomainFromPrincipal(principal);
}

} // namespace queries
