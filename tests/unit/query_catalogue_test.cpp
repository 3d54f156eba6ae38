#include "query_catalogue.h"

#include <gtest/gtest.h>

namespace {

using queries::QueryInputs;

// The texts the console must write, character for character, with ordinary values.
const QString k0 = QStringLiteral(
    R"X(Get-MailboxDatabase -status | select Identity, ServerName, @{name="DatabaseSize (GB)"; expression={[math]::Round(($_.DatabaseSize.ToString().Split("(")[1].Split(" ")[0].Replace(",","")/1GB),2)}}, @{name="AvailableNewMailboxSpace (GB)"; expression={[math]::Round(($_.AvailableNewMailboxSpace.ToString().Split("(")[1].Split(" ")[0].Replace(",","")/1GB),2)}}, ExchangeVersion, WhenCreated, EdbFilePath, CircularLoggingEnabled, Mounted, MountAtStartup, RpcClientAccessServer, DeletedItemRetention, LastFullBackup, LastIncrementalBackup, LastDifferentialBackup  | export-csv -Path "/tmp/run/\results.csv" -NoTypeInformation -Encoding UTF8)X");
const QString sc1 = QStringLiteral(
    R"X(Get-ServerComponentState -identity "EXSRV01.corp.example.com" | select ServerFqdn, component, state | export-csv -Path "/tmp/run/\results.csv" -NoTypeInformation -Encoding UTF8)X");
const QString scall = QStringLiteral(
    R"X($ExchangeServers = Get-ExchangeServer -Domain "corp.example.com")X"
    "\r\n"
    R"X($Output = ForEach ($ExchangeServer In $ExchangeServers) { Get-ServerComponentState -identity $ExchangeServer.name | select ServerFqdn, component, state})X"
    "\r\n"
    R"X($Output | export-csv -Path "/tmp/run/\results.csv" -NoTypeInformation -Encoding UTF8)X");
const QString umou = QStringLiteral(
    R"X(get-mailbox -ResultSize Unlimited -OrganizationalUnit "OU=Sales,OU=Europe,DC=corp,DC=example,DC=com" | Get-MailboxStatistics | select @{Name="UserDisplayName";Expression={$_.DisplayName}}, servername, databasename, lastlogontime, itemcount, @{name="MailboxSize (GB)"; expression={[math]::Round(($_.totalitemsize.ToString().Split("(")[1].Split(" ")[0].Replace(",","")/1GB),2)}}, isarchivemailbox,databaseissuewarningquota, databaseprohibitsendquota, databaseprohibitsendreceivequota, disconnectreason,mailboxguid | export-csv -Path "/tmp/run/\results.csv" -NoTypeInformation -Encoding UTF8)X");
const QString umall = QStringLiteral(
    R"X($Databases = Get-MailboxDatabase)X"
    "\r\n"
    R"X($Output = ForEach ($Database In $Databases) { Get-MailboxStatistics -Database $Database.name | select @{Name="UserDisplayName";Expression={$_.DisplayName}}, servername, databasename, lastlogontime, itemcount,@{name="MailboxSize (GB)"; expression={[math]::Round(($_.totalitemsize.ToString().Split("(")[1].Split(" ")[0].Replace(",","")/1GB),2)}},isarchivemailbox,databaseissuewarningquota, databaseprohibitsendquota, databaseprohibitsendreceivequota, disconnectreason, mailboxguid })X"
    "\r\n"
    R"X($Output | export-csv -Path "/tmp/run/\results.csv" -NoTypeInformation -Encoding UTF8)X");
const QString ums = QStringLiteral(
    R"X(Get-MailboxStatistics -server EXSRV01.corp.example.com | select @{Name="UserDisplayName";Expression={$_.DisplayName}}, servername, databasename, lastlogontime, itemcount, @{name="MailboxSize (GB)"; expression={[math]::Round(($_.totalitemsize.ToString().Split("(")[1].Split(" ")[0].Replace(",","")/1GB),2)}}, isarchivemailbox,databaseissuewarningquota, databaseprohibitsendquota, databaseprohibitsendreceivequota, disconnectreason,mailboxguid | export-csv -Path "/tmp/run/\results.csv" -NoTypeInformation -Encoding UTF8)X");
const QString k3 = QStringLiteral(
    R"X(Get-MoveRequest -ResultSize Unlimited | Get-MoveRequestStatistics | select DisplayName, Alias, Status, @{name="MailboxSize (GB)"; expression={[math]::Round(($_.totalmailboxsize.ToString().Split("(")[1].Split(" ")[0].Replace(",","")/1GB),2)}}, PercentComplete, SourceServer, SourceDatabase, TargetServer, TargetDatabase, SourceArchiveServer, SourceArchiveDatabase, TargetArchiveServer, TargetArchiveDatabase, StartTimestamp, CompletionTimestamp | export-csv -Path "/tmp/run/\results.csv" -NoTypeInformation -Encoding UTF8)X");
const QString k4 = QStringLiteral(
    R"X(Get-Mailbox -ResultSize Unlimited | Get-MailboxPermission | where {$_.user.tostring() -ne "NT AUTHORITY\SELF" -and $_.IsInherited -eq $false -and $_.Deny -eq $false} | select @{Name="UserWithFullAccessPermissions";Expression={$_.User}}, @{Name="User";Expression={$_.identity}} | Export-Csv "/tmp/run/\results.csv" -NoTypeInformation -Encoding UTF8)X");

QueryInputs inputs(int kind, const QString& ou = {}, bool allServers = false)
{
    QueryInputs in;
    in.kind = kind;
    in.server = QStringLiteral("EXSRV01.corp.example.com");
    in.ou = ou;
    in.allServers = allServers;
    in.userDomain = QStringLiteral("corp.example.com");
    in.tmpDir = QStringLiteral("/tmp/run/");
    return in;
}

TEST(QueryCatalogue, EveryKindAndScopeGivesItsExactText)
{
    const QString sales = QStringLiteral("OU=Sales,OU=Europe,DC=corp,DC=example,DC=com");
    const struct {
        const char* name;
        QueryInputs in;
        QString expected;
    } cases[] = {
        {"databases", inputs(queries::MailboxDatabases), k0},
        {"databases ignore scope", inputs(queries::MailboxDatabases, sales, true), k0},
        {"components one server", inputs(queries::ServerComponents), sc1},
        {"components all servers", inputs(queries::ServerComponents, {}, true), scall},
        {"mailboxes by OU", inputs(queries::UserMailboxes, sales), umou},
        {"mailboxes by OU wins over all servers", inputs(queries::UserMailboxes, sales, true), umou},
        {"mailboxes all databases", inputs(queries::UserMailboxes, {}, true), umall},
        {"mailboxes one server", inputs(queries::UserMailboxes), ums},
        {"move requests", inputs(queries::MoveRequests, sales, true), k3},
        {"delegations", inputs(queries::MailboxDelegations), k4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(queries::composeQuery(c.in).toStdString(), c.expected.toStdString()) << c.name;
}

TEST(QueryCatalogue, KindOutsideTheSevenGivesNoScript)
{
    EXPECT_TRUE(queries::composeQuery(inputs(-1)).isEmpty());
    EXPECT_TRUE(queries::composeQuery(inputs(7)).isEmpty());
    EXPECT_TRUE(queries::firstColumnHeader(7).isEmpty());
}

// The monitors: one shape for both, the State column first and empty, the GUID last.
TEST(QueryCatalogue, MonitorsGiveTheirExactTextAndShape)
{
    const QString move = QStringLiteral(
        R"X(Get-MoveRequest -ResultSize Unlimited | Get-MoveRequestStatistics | select @{name="State"; expression={""}}, DisplayName, Alias, BatchName, Status, StatusDetail, PercentComplete, @{name="BytesTransferred (GB)"; expression={if ($_.BytesTransferred) {[math]::Round(($_.BytesTransferred.ToString().Split("(")[1].Split(" ")[0].Replace(",","")/1GB),2)} else {0}}}, ItemsTransferred, TotalMailboxItemCount, BadItemsEncountered, LargeItemsEncountered, SourceDatabase, TargetDatabase, LastUpdateTimestamp, @{name="Message"; expression={("$($_.Message)" -split "`r?`n")[0]}}, ExchangeGuid | export-csv -Path "/tmp/run/\results.csv" -NoTypeInformation -Encoding UTF8)X");
    const QString exports = QStringLiteral(
        R"X(Get-MailboxExportRequest -ResultSize Unlimited | Get-MailboxExportRequestStatistics | select @{name="State"; expression={""}}, Name, SourceAlias, BatchName, Status, StatusDetail, PercentComplete, @{name="BytesTransferred (GB)"; expression={if ($_.BytesTransferred) {[math]::Round(($_.BytesTransferred.ToString().Split("(")[1].Split(" ")[0].Replace(",","")/1GB),2)} else {0}}}, ItemsTransferred, EstimatedTransferItemCount, BadItemsEncountered, LargeItemsEncountered, SourceDatabase, FilePath, LastUpdateTimestamp, @{name="Message"; expression={("$($_.Message)" -split "`r?`n")[0]}}, RequestGuid | export-csv -Path "/tmp/run/\results.csv" -NoTypeInformation -Encoding UTF8)X");
    EXPECT_EQ(queries::composeQuery(inputs(queries::MoveMonitor)).toStdString(), move.toStdString());
    EXPECT_EQ(queries::composeQuery(inputs(queries::ExportMonitor, QStringLiteral("OU=x"), true)).toStdString(),
              exports.toStdString());

    EXPECT_EQ(queries::queryKindNames().mid(5),
              (QStringList{QStringLiteral("Move Monitor"), QStringLiteral("Export Monitor")}));
    EXPECT_EQ(queries::firstColumnHeader(queries::MoveMonitor), QStringLiteral("State"));
    EXPECT_EQ(queries::firstColumnHeader(queries::ExportMonitor), QStringLiteral("State"));
    EXPECT_FALSE(queries::isMonitor(queries::MoveRequests));
    // Only the export monitor's cmdlets come with a role, and its session is asked for both.
    EXPECT_TRUE(queries::queryNeeds(queries::MoveMonitor).isEmpty());
    EXPECT_EQ(queries::queryNeeds(queries::ExportMonitor),
              (QStringList{QStringLiteral("Get-MailboxExportRequest"),
                           QStringLiteral("Get-MailboxExportRequestStatistics")}));
    // Every named column sits where the console reads it (counted in the select list).
    for (const QString& text : {move, exports}) {
        const QString select =
            text.section(QStringLiteral(" | select "), 1).section(QStringLiteral(" | export-csv"), 0, 0);
        int depth = 0, column = 0;
        for (const QChar c : select) {
            depth += c == u'{' ? 1 : c == u'}' ? -1 : 0;
            column += c == u',' && depth == 0;
        }
        EXPECT_EQ(column + 1, queries::monitor_columns::Count);
        EXPECT_TRUE(select.endsWith(u"Guid"));
    }
}

TEST(QueryCatalogue, ValuesInDoubleQuotedPiecesCannotLeaveTheirQuotes)
{
    // A hostile OU name: it must stay one string argument.
    const QString ou = QStringLiteral("OU=O'Brien \\\"Quoted\\\" $Team`$(calc),DC=corp,DC=example,DC=com");
    const QString body = queries::composeQuery(inputs(queries::UserMailboxes, ou));
    EXPECT_TRUE(body.startsWith(QStringLiteral("get-mailbox -ResultSize Unlimited -OrganizationalUnit \"OU=O'Brien "
                                               "\\`\"Quoted\\`\" `$Team```$(calc),DC=corp,DC=example,DC=com\" | ")))
        << body.toStdString();

    QueryInputs in = inputs(queries::ServerComponents, {}, true);
    in.userDomain = QStringLiteral("corp\".example$x");
    EXPECT_TRUE(queries::composeQuery(in).startsWith(
        QStringLiteral("$ExchangeServers = Get-ExchangeServer -Domain \"corp`\".example`$x\"\r\n")));

    in = inputs(queries::MoveRequests);
    in.tmpDir = QStringLiteral("/tmp/a $b/");
    EXPECT_TRUE(queries::composeQuery(in).endsWith(
        QStringLiteral("-Path \"/tmp/a `$b/\\results.csv\" -NoTypeInformation -Encoding UTF8")));
}

TEST(QueryCatalogue, EmptyUserDomainStaysAnEmptyQuotedDomain)
{
    QueryInputs in = inputs(queries::ServerComponents, {}, true);
    in.userDomain.clear();
    EXPECT_TRUE(
        queries::composeQuery(in).startsWith(QStringLiteral("$ExchangeServers = Get-ExchangeServer -Domain \"\"\r\n")));
}

TEST(QueryCatalogue, FirstColumnHeadersIdentifyTheKinds)
{
    const QStringList expected = {QStringLiteral("Identity"), QStringLiteral("ServerFqdn"),
                                  QStringLiteral("UserDisplayName"), QStringLiteral("DisplayName"),
                                  QStringLiteral("UserWithFullAccessPermissions")};
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(queries::firstColumnHeader(kind), expected[kind]);
    EXPECT_EQ(queries::queryKindNames().at(2), QStringLiteral("User Mailboxes"));
}

} // namespace

namespace {

TEST(ScopeRules, EachKindLeavesItsScopeControlsUsable)
{
    const struct {
        int kind;
        const char* ou;
        bool server, allServers, ouBox, clearOu;
    } table[] = {
        {queries::MailboxDatabases, "", false, false, false, true},
        {queries::ServerComponents, "", true, true, false, true},
        {queries::UserMailboxes, "", true, true, true, false},
        // A chosen OU limits the query already; all servers would contradict it.
        {queries::UserMailboxes, "OU=Sales,DC=corp,DC=example,DC=com", true, false, true, false},
        {queries::MoveRequests, "", false, false, false, true},
        {queries::MailboxDelegations, "OU=x", false, false, false, true},
        {-1, "", false, false, false, true},
    };
    for (const auto& row : table) {
        const queries::ScopeRules r = queries::scopeRules(row.kind, QString::fromUtf8(row.ou));
        EXPECT_EQ(r.serverBox, row.server) << row.kind;
        EXPECT_EQ(r.allServersBox, row.allServers) << row.kind << row.ou;
        EXPECT_EQ(r.ouBox, row.ouBox) << row.kind;
        EXPECT_EQ(r.clearOu, row.clearOu) << row.kind;
    }
}

TEST(UserDomain, TheTextAfterTheFirstAtSignAtMost100Characters)
{
    const QString long120 = QString(120, u'd');
    const struct {
        QString principal, domain;
    } table[] = {
        {QStringLiteral("jsmith@corp.example.com"), QStringLiteral("corp.example.com")},
        {QStringLiteral("a@b@c.example.com"), QStringLiteral("b@c.example.com")},
        {QStringLiteral("no-at-sign"), QStringLiteral("no-at-sign")},
        {QString(), QString()},
        {QStringLiteral("user@"), QString()},
        {QStringLiteral("user@") + long120, long120.left(100)},
        {long120, long120.left(100)},
    };
    for (const auto& row : table)
        EXPECT_EQ(queries::userDomainFromPrincipal(row.principal), row.domain) << row.principal.toStdString();
}

} // namespace
