#include "command_check.h"

#include <QStringBuilder>

#include <algorithm>
#include <vector>

namespace runs {

namespace {

bool isLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// PowerShell takes the en dash, the em dash and the horizontal bar as a parameter's dash too.
bool isDash(QChar c)
{
    return c == u'-' || c == u'\u2013' || c == u'\u2014' || c == u'\u2015';
}

bool isWordChar(QChar c)
{
    return isLetter(c) || c.isDigit() || c == u'_';
}

// The end of the quoted piece that starts at `from` (one past its closing quote). An apostrophe
// piece ends at an apostrophe that is not doubled; a double-quoted one also skips backtick escapes.
qsizetype endOfQuoted(const QString& line, qsizetype from)
{
    const QChar quote = line.at(from);
    qsizetype i = from + 1;
    while (i < line.size()) {
        const QChar c = line.at(i);
        if (quote == u'"' && c == u'`') {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (i + 1 < line.size() && line.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

void addNeed(QStringList& needs, const QString& need)
{
    if (!needs.contains(need, Qt::CaseInsensitive))
        needs << need;
}

void scanLine(const QString& line, QStringList& needs)
{
    struct Open {
        int depth;
        QString command;
    };
    std::vector<Open> open; // the commands whose parameters may still follow, innermost last
    int depth = 0;
    const auto closeAt = [&open](int d) {
        while (!open.empty() && open.back().depth >= d)
            open.pop_back();
    };
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line.at(i);
        if (c == u'\'' || c == u'"') {
            i = endOfQuoted(line, i);
            continue;
        }
        if (c == u'(' || c == u'{' || c == u'[') {
            ++depth;
            ++i;
            continue;
        }
        if (c == u')' || c == u'}' || c == u']') {
            closeAt(depth);
            depth = std::max(0, depth - 1);
            ++i;
            continue;
        }
        if (c == u';' || c == u'|') {
            closeAt(depth);
            ++i;
            continue;
        }
        const QChar before = i > 0 ? line.at(i - 1) : QChar(u' ');
        if (isDash(c) && before.isSpace() && i + 1 < line.size() && isLetter(line.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < line.size() && isWordChar(line.at(end)))
                ++end;
            if (!open.empty() && open.back().depth == depth)
                addNeed(needs, open.back().command % u" -" % QStringView(line).sliced(i + 1, end - i - 1));
            i = end;
            continue;
        }
        if (isLetter(c) && !isWordChar(before) && before != u'$' && before != u'.' && before != u'-' &&
            before != u':') {
            qsizetype end = i;
            while (end < line.size() && isWordChar(line.at(end)))
                ++end;
            // Verb-Noun: a command, not a variable, a property or an operator.
            if (end + 1 < line.size() && line.at(end) == u'-' && isLetter(line.at(end + 1))) {
                qsizetype nounEnd = end + 1;
                while (nounEnd < line.size() && isWordChar(line.at(nounEnd)))
                    ++nounEnd;
                if (nounEnd >= line.size() || line.at(nounEnd) != u'-') {
                    const QString command = line.sliced(i, nounEnd - i);
                    addNeed(needs, command);
                    closeAt(depth);
                    open.push_back({depth, command});
                    i = nounEnd;
                    continue;
                }
            }
            i = end;
            continue;
        }
        ++i;
    }
}

} // namespace

QStringList commandsUsed(const envelope::ScriptBody& lines)
{
    QStringList needs;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!lines.isUtf8(i))
            scanLine(lines.textLine(i), needs);
    return needs;
}

QStringList commandCheckLines(const QStringList& needs)
{
    if (needs.isEmpty())
        return {};
    // The needs hold only letters, hyphens and blanks: nothing in them needs escaping.
    QStringList quoted;
    for (const QString& need : needs)
        quoted << u'\'' + need + u'\'';
    return {u"$sessionNeeds = @(" % quoted.join(QStringLiteral(", ")) % u')',
            QStringLiteral("for ($needIndex = 0; $needIndex -lt $sessionNeeds.Count; $needIndex++) {$needName, "
                           "$needParameter = $sessionNeeds[$needIndex] -split ' -', 2; $needCommand = Get-Command "
                           "-Name $needName -ErrorAction Ignore; if ($null -eq $needCommand -or ($needParameter -and "
                           "-not $needCommand.Parameters.ContainsKey($needParameter))) {\"Missing from the Exchange "
                           "session: $($sessionNeeds[$needIndex])\"; exit (%1 + [Math]::Min($needIndex, %2))}}")
                .arg(MissingCommandExitBase)
                .arg(MissingCommandExitCount - 1)};
}

QString missingNeed(const QStringList& needs, int exitCode)
{
    const int index = exitCode - MissingCommandExitBase;
    if (index < 0 || index >= MissingCommandExitCount || index >= needs.size())
        return {};
    // The last status of the range also stands for every need after it: then it cannot say which.
    if (index == MissingCommandExitCount - 1 && needs.size() > MissingCommandExitCount)
        return {};
    return needs.at(index);
}

QString grantingRole(const QString& cmdlet)
{
    // "This cmdlet is available only in the Mailbox Import Export role, and by default, the role isn't
    // assigned to any role groups." (the reference of each export and import request cmdlet)
    if (cmdlet.contains(u"MailboxExportRequest", Qt::CaseInsensitive) ||
        cmdlet.contains(u"MailboxImportRequest", Qt::CaseInsensitive))
        return QStringLiteral("Mailbox Import Export");
    return {};
}

QString missingCommandMessage(const QString& need, const QString& server)
{
    const qsizetype dash = need.indexOf(u" -");
    if (dash >= 0)
        return QStringLiteral("The Exchange session on %1 has no parameter -%2 of %3, so nothing was changed.\n"
                              "Your Exchange roles leave it out; ask for a role that grants it.")
            .arg(server, need.sliced(dash + 2), need.first(dash));
    QString text = QStringLiteral("The Exchange session on %1 has no %2, so nothing was changed.").arg(server, need);
    const QString role = grantingRole(need);
    if (!role.isEmpty())
        text += QStringLiteral("\nThe \"%1\" role grants it; by default no role group holds that role.").arg(role);
    else
        text += QStringLiteral("\nYour Exchange roles leave it out; ask for a role that grants it.");
    return text;
}

} // namespace runs
