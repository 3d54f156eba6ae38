#include "move_request_refusal.h"

namespace actions {

QStringList exchange2010Lines()
{
    // AdminDisplayVersion is Exchange's ServerVersion object, delivered as its text
    // ("Version 14.3 (Build 123.4)") by a remote session; "$(...)" reads either form.
    return {QStringLiteral("$exchange2010 = @(Get-ExchangeServer | Where-Object {\"$($_.AdminDisplayVersion)\" "
                           "-match \"^Version 14\\.\"}).Count -gt 0"),
            QStringLiteral("$refused = [System.Collections.Generic.HashSet[int]]::new()")};
}

QString refusedRowCondition()
{
    return QStringLiteral("$exchange2010 -and \"$((Get-MoveRequest -Identity $moverequest -ErrorAction "
                          "Ignore).Status)\" -match \"^Completed\"");
}

QString refusedRowLine()
{
    return QStringLiteral("[void]$refused.Add($counter); \"$moverequest is completed and the organisation still "
                          "has an Exchange 2010 server, so it is not deleted.\"");
}

QString refusedRowReason()
{
    return QStringLiteral("not deleted, completed while the organisation still has an Exchange 2010 server");
}

QString refusalExitLine()
{
    return QStringLiteral("if ($refused.Count -gt 0) { exit %1 }").arg(Exchange2010RefusalExitCode);
}

bool refusedForExchange2010(const runs::Outcome& outcome)
{
    return outcome.status == runs::Outcome::Status::EndedWithErrors && outcome.exitCode == Exchange2010RefusalExitCode;
}

QString exchange2010RefusalMessage()
{
    return QStringLiteral(
        "Completed move requests were not deleted: the organisation still has an Exchange 2010 server.\n"
        "Clearing a completed Exchange 2010 move request with a newer version of Remove-MoveRequest could "
        "delete the mailbox that you just moved. Clear it on the Exchange 2010 server.\n"
        "The other selected move requests were handled; see the powershell log.");
}

} // namespace actions
