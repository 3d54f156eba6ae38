#include "verification.h"

#include "move_request_refusal.h"

#include <QStringBuilder>

namespace actions {

namespace {

// How often a row not done is read again, a second apart, before it is reported: Exchange shows a
// mount, a component change or a cancelled move a moment after the cmdlet returns.
constexpr int kTries = 5;

// A row's reason goes into $notDone; read-backs that find nothing use -ErrorAction Ignore, since
// "not found" is the asked-for state there and must not count as an error of the run. `row` checks
// row $i; only the rows it found not done are read again. The first reading shows its errors, the
// later ones only record them ($checkErrors), so the log does not repeat them. `after` adds rows
// that need no second look.
} // namespace

QStringList rowsCheck(const QString& rowCount, const QStringList& setup, const QStringList& row,
                      const QStringList& after)
{
    QStringList lines{
        QStringLiteral("$notDone = [System.Collections.Generic.List[string]]::new()"), u"$allRows = " % rowCount,
        // After a Stop only the rows the body reached ($counter, where it keeps one) are read;
        // the others never changed and count as not done.
        QStringLiteral("$rows = $allRows; if ($halted -and $null -ne $counter) {$rows = "
                       "[Math]::Min($allRows, $counter + 1)}"),
        QStringLiteral("$pending = [System.Collections.Generic.List[int]]::new([System.Linq."
                       "Enumerable]::Range(0, $rows))"),
        // A stopping pipeline throws at any record written to it, an error record too, which would end
        // the read-back at the first row not found: after a Stop its errors are only collected.
        QStringLiteral("$checkErrors = if ($halted) {\"SilentlyContinue\"} else {\"Continue\"}"),
        u"for ($try = 1; $try -le " % QString::number(kTries) % u"; $try++) {", QStringLiteral("$notDone.Clear()"),
        QStringLiteral("$again = [System.Collections.Generic.List[int]]::new()")};
    lines << setup << QStringLiteral("foreach ($i in $pending) {$before = $notDone.Count") << row
          << QStringLiteral("if ($notDone.Count -gt $before) {$again.Add($i)}}")
          << QStringLiteral("$pending = $again")
          // A run the user stopped reads each row once: the rows it never reached will not change.
          << u"if ($pending.Count -eq 0 -or $halted -or $try -eq " % QString::number(kTries) % u") {break}"
          << QStringLiteral("$checkErrors = \"SilentlyContinue\"") << QStringLiteral("Start-Sleep -Seconds 1}") << after
          << QStringLiteral("\"Done: $($rows - $notDone.Count) of $allRows rows.\"")
          << QStringLiteral(
                 "foreach ($line in $notDone) { $line; Write-Error -Message $line -ErrorAction SilentlyContinue }");
    return lines;
}

namespace {

QString databaseCheck(const QString& wanted, const QString& reason)
{
    return u"$mailbase = $mailbases[$i]; $db = Get-MailboxDatabase -Identity $mailbase -Status -ErrorAction "
           u"$checkErrors; if ($null -eq $db) {$notDone.Add(\"$($mailbase): not found\")} elseif (" %
           wanted % u") {$notDone.Add(\"$($mailbase): " % reason % u"\")}";
}

// A component's LocalStates (the server's registry) and RemoteStates (the directory) hold one entry
// per requester. A remote session delivers them as text, a local one as objects; either is printed
// as it came. The log's row ends at a reason's last ": ", so the entries' own ": " lose the blank.
QString componentEntries(const QString& states)
{
    return u"((@(" % states %
           u" | ForEach-Object {if ($_ -is [string]) {$_} else {\"$($_.Requester) $($_.State)\"}}) -join \", \") "
           u"-replace \": \", \":\")";
}

} // namespace

QStringList verificationLines(BulkAction action, const ModeWords& modes)
{
    switch (action) {
    case BulkAction::M2:
        return rowsCheck(QStringLiteral("$mailbases.Count"), {},
                         {modes.MountMode == u"dismount"
                              ? databaseCheck(QStringLiteral("$db.Mounted -ne $false"), QStringLiteral("still mounted"))
                              : databaseCheck(QStringLiteral("$db.Mounted -ne $true"), QStringLiteral("not mounted"))});
    case BulkAction::E1:
        return rowsCheck(QStringLiteral("$mailbases.Count"), {},
                         {modes.CircularLoggingMode == u"disablecircual"
                              ? databaseCheck(QStringLiteral("$db.CircularLoggingEnabled -ne $false"),
                                              QStringLiteral("circular logging still enabled"))
                              : databaseCheck(QStringLiteral("$db.CircularLoggingEnabled -ne $true"),
                                              QStringLiteral("circular logging still disabled"))});
    case BulkAction::S2:
        // The state is compared as text: a remote session may deliver Exchange's enumeration as an object.
        // A component that no entry holds is off because the whole server is.
        return rowsCheck(
            QStringLiteral("$component_names.Count"), {},
            {QStringLiteral("$row = \"$($component_servers[$i]) $($component_names[$i])\"; $state = "
                            "Get-ServerComponentState -Identity $component_servers[$i] -Component $component_names[$i] "
                            "-ErrorAction $checkErrors"),
             u"if ($null -eq $state) {$notDone.Add(\"$($row): not found\")} elseif (\"$($state.State)\" -ne "
             u"\"Active\") {$reason = \"still $($state.State), local states \" + " %
                 componentEntries(QStringLiteral("$state.LocalStates")) % u" + \", remote states \" + " %
                 componentEntries(QStringLiteral("$state.RemoteStates")) %
                 u"; if ($component_names[$i] -ne \"ServerWideOffline\") {$offline = Get-ServerComponentState "
                 u"-Identity $component_servers[$i] -Component ServerWideOffline -ErrorAction Ignore; if ($offline "
                 u"-and \"$($offline.State)\" -ne \"Active\") {$reason += \", the server is offline "
                 u"(ServerWideOffline $($offline.State))\"}}; $notDone.Add(\"$($row): $reason\")}"});
    case BulkAction::D1:
        // Every deleted mailbox is looked for in the store of its database, read once per database and
        // try: arbitration, system and out-of-scope mailboxes are never found by Get-Mailbox. A row whose
        // own removal recorded an error is not done whatever the store says.
        return rowsCheck(
            QStringLiteral("$mailboxes.Count"), {QStringLiteral("$stores = @{}")},
            {QStringLiteral("$mailbox = $mailboxes[$i]; $mailbase = $mailbases[$i]; $status = $statuses[$i]"),
             QStringLiteral("if ($removeFailed.Contains($i)) {$notDone.Add(\"$($mailbox): its removal failed\")}"),
             QStringLiteral("elseif ($status.length -gt 0 -and $status -ne \"SoftDeleted\" -and $status -ne "
                            "\"Disabled\") {$notDone.Add(\"$($mailbox): left alone, disconnect reason $status\")}"),
             QStringLiteral(
                 "else {if (-not $stores.ContainsKey($mailbase)) {$set = "
                 "[System.Collections.Generic.HashSet[string]]::new([System.StringComparer]::OrdinalIgnoreCase); "
                 "$storeError = $null; Get-MailboxStatistics -Database $mailbase -ErrorAction $checkErrors "
                 "-ErrorVariable storeError | ForEach-Object {[void]$set.Add(\"$($_.MailboxGuid)\")}; if "
                 "($storeError) {$set = $null}; $stores[$mailbase] = $set}; if ($null -eq $stores[$mailbase]) "
                 "{$notDone.Add(\"$($mailbox): the store of $mailbase could not be read\")} elseif "
                 "($stores[$mailbase].Contains($mailbox)) {$notDone.Add(\"$($mailbox): still in $mailbase\")}}")});
    case BulkAction::E2:
        return rowsCheck(
            QStringLiteral("$mailboxesid.Count"), {},
            // Only this run's request of the row counts (named as the body named it), and not when
            // Exchange failed it.
            {QStringLiteral("$mailboxid = $mailboxesid[$i]; $row = \"$($mailboxes[$i]) ($mailboxid)\"; $requestname = "
                            "\"$exportrun row $($i + 1)\"; if ($isarchives[$i] -ne \"False\" -and $isarchives[$i] -ne "
                            "\"True\") {$notDone.Add(\"$($row): no export asked, IsArchiveMailbox is "
                            "'$($isarchives[$i])'\")} else {$request = @(Get-MailboxExportRequest -Mailbox $mailboxid "
                            "-Name $requestname -ErrorAction $checkErrors); if ($request.Count -eq 0) "
                            "{$notDone.Add(\"$($row): no export request '$requestname'\")} elseif "
                            "(\"$($request[0].Status)\" -eq \"Failed\") {$notDone.Add(\"$($row): export request "
                            "'$requestname' failed\")}}")});
    case BulkAction::D2:
        // A refused row (bulk_actions.cpp) was left as it is on purpose: it is reported, not read again.
        return rowsCheck(
            QStringLiteral("$moverequests.Count"), {},
            {QStringLiteral("$moverequest = $moverequests[$i]; if (-not $refused.Contains($i)) {$left = "
                            "Get-MoveRequest -Identity $moverequest -ErrorAction Ignore; if ($left) "
                            "{$notDone.Add(\"$($moverequest): move request still there ($($left.Status))\")}}")},
            {u"foreach ($i in $refused) {$notDone.Add(\"$($moverequests[$i]): " % refusedRowReason() % u"\")}"});
    case BulkAction::R1:
        // The delegation report lists every explicit entry; one that keeps any right is not removed.
        return rowsCheck(
            QStringLiteral("$mailboxes.Count"), {},
            {QStringLiteral("$mailbox = $mailboxes[$i]; $left = @(Get-MailboxPermission -Identity $mailbox -User "
                            "$DelegateToUsers[$i] -ErrorAction $checkErrors | Where-Object {$_.IsInherited -eq $false "
                            "-and $_.Deny -eq $false}); if ($left.Count -gt 0) {$notDone.Add(\"$($mailbox) "
                            "$($DelegateToUsers[$i]): entry still holds $(@($left | ForEach-Object "
                            "{$_.AccessRights}) -join ', ')\")}")});
    }
    return {};
}

} // namespace actions
