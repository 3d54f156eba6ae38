#include "move_scripts.h"

#include "command_check.h"
#include "outcome.h"
#include "quoting.h"
#include "verification.h"

#include <QStringBuilder>

namespace moves {

QString trimmedCell(const QString& text)
{
    const auto strip = [](QChar c) {
        return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
    };
    qsizetype first = 0, last = text.size();
    while (first < last && strip(text[first]))
        ++first;
    while (last > first && strip(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

std::optional<QList<QPair<QString, QString>>> mailboxesToMove(const QStringList& headers,
                                                              const quoting::SelectedRows& rows)
{
    const int guidColumn = int(headers.indexOf(GuidHeader));
    if (guidColumn < 0)
        return std::nullopt;
    QList<QPair<QString, QString>> mailboxes;
    mailboxes.reserve(rows.count);
    for (int row = 0; row < rows.count; ++row)
        mailboxes.append({trimmedCell(rows.cell(row, 0)), trimmedCell(rows.cell(row, guidColumn))});
    return mailboxes;
}

QString refreshLine(const QString& runFolder)
{
    return QStringLiteral("Get-MailboxDatabase -status | select Identity, MountedOnServer | export-csv -Path \"") +
           quoting::escapeDoubleQuoted(runFolder) +
           QStringLiteral("\\results2.csv\" -NoTypeInformation -Encoding UTF8");
}

bool isWholeExport(const QByteArray& bytes)
{
    return bytes.endsWith('\n') && bytes.count('"') % 2 == 0;
}

QStringList databasesOnServer(const DatabaseTable& table, const QString& server)
{
    QStringList out;
    const QString wanted = server.toLower();
    for (qsizetype r = 1; r < table.size(); ++r) {
        const QStringList& row = table[r];
        if (row.value(1).toLower() == wanted)
            out << row.value(0);
    }
    return out;
}

QString guidLine(const QStringList& guids)
{
    quoting::SelectedRows rows{static_cast<int>(guids.size()), [&guids](int row, int) { return guids[row]; }};
    return QStringLiteral("$guids = @(") + quoting::quotedList(rows, 0, quoting::QuoteKind::Double) + u')';
}

QString moveLine(MoveKind kind, const QString& primaryDatabase, const QString& archiveDatabase, runs::RunMode mode)
{
    // The en dash before "baditemlimit" is PowerShell's too: it accepts it as a parameter's dash.
    const QString head = QStringLiteral("foreach($guid in $guids) {New-MoveRequest -Identity $guid ");
    const QString limit = QStringLiteral("\u2013baditemlimit 100 -AcceptLargeDataLoss") + runs::whatIfSwitch(mode);
    const QString primary = quoting::escapeDoubleQuoted(primaryDatabase);
    const QString archive = quoting::escapeDoubleQuoted(archiveDatabase);
    switch (kind) {
    case MoveKind::PrimaryOnly:
        return head + QStringLiteral("-TargetDatabase \"") + primary + QStringLiteral("\" -PrimaryOnly ") + limit +
               QStringLiteral(" }");
    case MoveKind::ArchiveOnly:
        return head + QStringLiteral("-ArchiveOnly -ArchiveTargetDatabase \"") + archive + QStringLiteral("\" ") +
               limit + QStringLiteral(" }");
    case MoveKind::Both:
        break;
    }
    return head + QStringLiteral("-TargetDatabase \"") + primary + QStringLiteral("\" -ArchiveTargetDatabase \"") +
           archive + QStringLiteral("\" ") + limit + u'}';
}

QStringList moveReadBack(MoveKind kind, const QString& primaryDatabase, const QString& archiveDatabase)
{
    const auto wrongTarget = [](const QString& property, const QString& database) -> QString {
        return u"\"$($request." % property % u")\" -ne \"" % quoting::escapeDoubleQuoted(database) % u'"';
    };
    QString test;
    switch (kind) {
    case MoveKind::PrimaryOnly:
        test = wrongTarget(QStringLiteral("TargetDatabase"), primaryDatabase);
        break;
    case MoveKind::ArchiveOnly:
        test = wrongTarget(QStringLiteral("TargetArchiveDatabase"), archiveDatabase);
        break;
    case MoveKind::Both:
        test = wrongTarget(QStringLiteral("TargetDatabase"), primaryDatabase) % u" -or " %
               wrongTarget(QStringLiteral("TargetArchiveDatabase"), archiveDatabase);
        break;
    }
    return actions::rowsCheck(
        QStringLiteral("$guids.Count"), {},
        {QStringLiteral("$guid = $guids[$i]; $request = Get-MoveRequest -Identity $guid -ErrorAction $checkErrors"),
         u"if ($null -eq $request) {$notDone.Add(\"$($guid): no move request\")} elseif (" % test %
             u") {$notDone.Add(\"$($guid): its move request goes to $($request.TargetDatabase) (archive "
             u"$($request.TargetArchiveDatabase))\")}"});
}

MovePlan planMove(const MoveInput& input)
{
    MovePlan plan;
    // An empty list would run nothing and still report success.
    if ((input.primaryExcluded && input.archiveExcluded) || input.guids.isEmpty()) {
        plan.kind = MovePlan::Kind::NothingToMove;
        return plan;
    }
    const bool movePrimary = !input.primaryExcluded;
    const bool moveArchive = !input.archiveExcluded;
    if ((movePrimary && (input.primaryServer.isEmpty() || input.primaryDatabase.isEmpty())) ||
        (moveArchive && (input.archiveServer.isEmpty() || input.archiveDatabase.isEmpty()))) {
        plan.kind = MovePlan::Kind::Incomplete;
        return plan;
    }
    plan.kind = MovePlan::Kind::Run;
    plan.moveKind = !moveArchive ? MoveKind::PrimaryOnly : !movePrimary ? MoveKind::ArchiveOnly : MoveKind::Both;
    const QString guids = guidLine(input.guids);
    const QString primary = movePrimary ? input.primaryDatabase : QString();
    const QString archive = moveArchive ? input.archiveDatabase : QString();
    plan.bodyLines = {guids, moveLine(plan.moveKind, primary, archive)};
    plan.testBodyLines = {guids, moveLine(plan.moveKind, primary, archive, runs::RunMode::Test)};
    plan.checkLines = moveReadBack(plan.moveKind, primary, archive);
    plan.rowCount = int(input.guids.size());
    return plan;
}

QStringList MovePlan::scriptBody(runs::RunMode mode) const
{
    // A test run changes nothing, so a read-back would only find every row not done.
    if (mode == runs::RunMode::Test)
        return runs::changingScript(testBodyLines).text();
    return runs::changingScript(bodyLines, checkLines).text();
}

QStringList MovePlan::needs(runs::RunMode mode) const
{
    return runs::commandsUsed(mode == runs::RunMode::Test ? testBodyLines : bodyLines + checkLines);
}

} // namespace moves
