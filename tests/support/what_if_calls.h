#pragma once

// Which lines of a test run's script break its rule: every call of a cmdlet that changes Exchange
// carries -WhatIf once, nothing else carries it, and $WhatIfPreference is never set (it would keep
// Remove-PSSession from closing the session). A call runs from its cmdlet to the next "}" or the
// end of its line.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline const QRegularExpression& changingCmdlet()
{
    static const QRegularExpression re(
        QStringLiteral("\\b(Mount-Database|Dismount-Database|Set-MailboxDatabase|Set-ServerComponentState|"
                       "Remove-Mailbox|Remove-StoreMailbox|New-MailboxExportRequest|Remove-MailboxPermission|"
                       "Remove-MoveRequest|New-MoveRequest|Suspend-MoveRequest|Resume-MoveRequest|Set-MoveRequest|"
                       "Suspend-MailboxExportRequest|Resume-MailboxExportRequest|Set-MailboxExportRequest|"
                       "Export-Clixml)\\b"));
    return re;
}

// One text per fault: "<line>: <what is wrong>".
inline QStringList whatIfFaults(const QStringList& lines)
{
    QStringList faults;
    for (const QString& line : lines) {
        // The session check names the commands and parameters as text; it calls none of them.
        if (line.startsWith(QStringLiteral("$sessionNeeds = @(")))
            continue;
        if (line.contains(QStringLiteral("WhatIfPreference"), Qt::CaseInsensitive))
            faults << line + QStringLiteral(": sets $WhatIfPreference");
        qsizetype whatIfsInCalls = 0;
        auto it = changingCmdlet().globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype end = line.indexOf(u'}', m.capturedStart());
            const QString call = line.mid(m.capturedStart(), end < 0 ? -1 : end - m.capturedStart());
            const qsizetype n = call.count(QStringLiteral(" -WhatIf"));
            if (n != 1)
                faults << line + QStringLiteral(": %1 has %2 -WhatIf").arg(m.captured(1)).arg(n);
            whatIfsInCalls += n;
        }
        if (line.count(QStringLiteral("-WhatIf")) != whatIfsInCalls)
            faults << line + QStringLiteral(": -WhatIf outside a changing call");
    }
    return faults;
}
