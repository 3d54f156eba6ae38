#include "verification.h"

#include <QStringBuilder>

namespace actions {

namespace {

// A row's reason goes into $notDone; read-backs that find nothing use -ErrorAction Ignore, since
// "not found" is the asked-for state there and must not count as an error of the run.
QStringList rowsCheck(const QString& rowCount, const QStringList& loop)
{
    return QStringList{QStringLiteral("$notDone = [System.Collections.Generic.List[string]]::new()"),
                       u"$rows = " % rowCount}
           << loop << QStringLiteral("\"Done: $($rows - $notDone.Count) of $rows rows.\"")
           << QStringLiteral(
                  "foreach ($line in $notDone) { $line; Write-Error -Message $line -ErrorAction SilentlyContinue }");
}

QString databaseCheck(const QString& wanted, const QString& reason)
{
    return u"foreach($mailbase in $mailbases) {$db = Get-MailboxDatabase -Identity $mailbase -Status; "
           u"if ($null -eq $db) {$notDone.Add(\"$($mailbase): not found\")} elseif (" %
           wanted % u") {$notDone.Add(\"$($mailbase): " % reason % u"\")}}";
}

} // namespace

QStringList verificationLines(BulkAction action, const ModeWords& modes)
{
    switch (action) {
    case BulkAction::M2:
        return rowsCheck(QStringLiteral("$mailbases.Count"),
                         {modes.MountMode == u"dismount"
                              ? databaseCheck(QStringLiteral("$db.Mounted -ne $false"), QStringLiteral("still mounted"))
                              : databaseCheck(QStringLiteral("$db.Mounted -ne $true"), QStringLiteral("not mounted"))});
    case BulkAction::E1:
        return rowsCheck(QStringLiteral("$mailbases.Count"),
                         {modes.CircularLoggingMode == u"disablecircual"
                              ? databaseCheck(QStringLiteral("$db.CircularLoggingEnabled -ne $false"),
                                              QStringLiteral("circular logging still enabled"))
                              : databaseCheck(QStringLiteral("$db.CircularLoggingEnabled -ne $true"),
                                              QStringLiteral("circular logging still disabled"))});
    case BulkAction::S2:
        // The requesters whose own entry is not Active hold the component; with none, the whole
        // server is offline.
        return rowsCheck(
            QStringLiteral("$component_names.Count"),
            {QStringLiteral("$counter = 0"),
             QStringLiteral(
                 "foreach($component_name in $component_names) {$row = \"$($component_servers[$counter]) "
                 "$component_name\"; $state = Get-ServerComponentState -Identity $component_servers[$counter] "
                 "-Component $component_name; if ($null -eq $state) {$notDone.Add(\"$($row): not found\")} elseif "
                 "($state.State -ne \"Active\") {$holders = @($state.LocalStates | Where-Object {$_.State -ne "
                 "\"Active\"} | ForEach-Object {$_.Requester}) -join \", \"; if (-not $holders) {$holders = "
                 "\"ServerWideOffline\"}; $notDone.Add(\"$($row): still $($state.State), held by $holders\")}"),
             QStringLiteral("$counter++}")});
    case BulkAction::D1:
        // Disconnected mailboxes are read back once per database, not once per row.
        return rowsCheck(
            QStringLiteral("$mailboxes.Count"),
            {QStringLiteral("$stores = @{}"), QStringLiteral("$counter = 0"),
             QStringLiteral("foreach($mailbox in $mailboxes) {"),
             QStringLiteral("if ($statuses[$counter].length -lt 1) {if (Get-Mailbox -Identity $mailbox -ErrorAction "
                            "Ignore) {$notDone.Add(\"$($mailbox): still there\")}}"),
             QStringLiteral(
                 "elseif ($statuses[$counter] -eq \"SoftDeleted\" -or $statuses[$counter] -eq \"Disabled\") {if "
                 "(-not $stores.ContainsKey($mailbases[$counter])) {$set = "
                 "[System.Collections.Generic.HashSet[string]]::new([System.StringComparer]::OrdinalIgnoreCase); "
                 "Get-MailboxStatistics -Database $mailbases[$counter] | ForEach-Object {[void]$set.Add(\"$($_."
                 "MailboxGuid)\")}; $stores[$mailbases[$counter]] = $set}; if "
                 "($stores[$mailbases[$counter]].Contains($mailbox)) {$notDone.Add(\"$($mailbox): still in "
                 "$($mailbases[$counter])\")}}"),
             QStringLiteral("else {$notDone.Add(\"$($mailbox): left alone, disconnect reason "
                            "$($statuses[$counter])\")}"),
             QStringLiteral("$counter++}")});
    case BulkAction::E2:
        return rowsCheck(
            QStringLiteral("$mailboxesid.Count"),
            {QStringLiteral("$counter = 0"),
             QStringLiteral("foreach($mailboxid in $mailboxesid) {$row = \"$($mailboxes[$counter]) ($mailboxid)\""),
             ExportRequestNameLine,
             // Only this run's request of the row counts, and not when Exchange failed it.
             QStringLiteral("if ($isarchives[$counter] -ne \"False\" -and $isarchives[$counter] -ne \"True\") "
                            "{$notDone.Add(\"$($row): no export asked, IsArchiveMailbox is "
                            "'$($isarchives[$counter])'\")} else {$request = @(Get-MailboxExportRequest -Mailbox "
                            "$mailboxid -Name $requestname); if ($request.Count -eq 0) {$notDone.Add(\"$($row): no "
                            "export request '$requestname'\")} elseif (\"$($request[0].Status)\" -eq \"Failed\") "
                            "{$notDone.Add(\"$($row): export request '$requestname' failed\")}}"),
             QStringLiteral("$counter++}")});
    case BulkAction::D2:
        return rowsCheck(
            QStringLiteral("$moverequests.Count"),
            {QStringLiteral("foreach($moverequest in $moverequests) {$left = Get-MoveRequest -Identity "
                            "$moverequest -ErrorAction Ignore; if ($left) {$notDone.Add(\"$($moverequest): "
                            "move request still there ($($left.Status))\")}}")});
    case BulkAction::R1:
        // The delegation report lists every explicit entry; one that keeps any right is not removed.
        return rowsCheck(
            QStringLiteral("$mailboxes.Count"),
            {QStringLiteral("$counter = 0"),
             QStringLiteral("foreach($mailbox in $mailboxes) {$left = @(Get-MailboxPermission -Identity $mailbox "
                            "-User $DelegateToUsers[$counter] | Where-Object {$_.IsInherited -eq $false -and $_.Deny "
                            "-eq $false}); if ($left.Count -gt 0) {$notDone.Add(\"$($mailbox) "
                            "$($DelegateToUsers[$counter]): entry still holds $(@($left | ForEach-Object "
                            "{$_.AccessRights}) -join ', ')\")}"),
             QStringLiteral("$counter++}")});
    }
    return {};
}

} // namespace actions
