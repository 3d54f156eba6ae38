#include "bulk_actions.h"

#include "command_check.h"
#include "move_request_refusal.h"
#include "outcome.h"
#include "quoting.h"
#include "test_run.h"
#include "verification.h"

#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <string_view>

namespace actions {

using quoting::QuoteKind;
using quoting::SelectedRows;

namespace {

// What a member's texts and lines may depend on.
struct Context {
    const ModeWords& modes;
    const SelectedRows& rows;
    int selectedRowCount;
    QString folder; // the export folder, already escaped for its double-quoted piece
    // " -WhatIf" on every changing call of a test run (test_run.h), nothing in a real one.
    QString whatIf;
};

// One bulk action: everything in which it differs from the others. A null confirmation means the
// action asks nothing (the export asks for its folder instead); a confirmation that gives nothing
// ends the action without effect.
struct Member {
    BulkAction action;
    QuoteKind quote;
    QList<ListSpec> lists;
    bool asksFolder;
    std::optional<QString> (*confirmation)(const Context&);
    QString (*waitText)(const ModeWords&);
    QStringList (*lines)(const Context&); // the lines after the list lines
    QString (*success)(const ModeWords&);
};

std::optional<QString> byWord(const QString& word, const QString& first, const QString& firstText,
                              const QString& second, const QString& secondText)
{
    if (word == first)
        return firstText;
    if (word == second)
        return secondText;
    return std::nullopt;
}

bool anyEmptyCell(const SelectedRows& rows, int column)
{
    // A cell is empty exactly when its stored bytes are: those are read without decoding each one,
    // block by block where the rows offer it (their cells asked for ahead).
    if (rows.bytesBlock) {
        constexpr int kBlock = 64;
        std::string_view cells[kBlock];
        for (int first = 0; first < rows.count; first += kBlock) {
            const int count = std::min(kBlock, rows.count - first);
            rows.bytesBlock(first, count, column, cells);
            for (int i = 0; i < count; ++i)
                if (cells[i].empty())
                    return true;
        }
        return false;
    }
    for (int i = 0; i < rows.count; ++i)
        if (rows.bytes ? rows.bytes(i, column).empty() : rows.cell(i, column).isEmpty())
            return true;
    return false;
}

QString exportLine(const QString& folder, const QString& flag, const QString& archiveSwitch, const QString& whatIf)
{
    return u"if ($isarchives[$counter] -eq \"" % flag %
           u"\") {New-MailboxExportRequest -mailbox $mailboxid -FilePath \"" % folder %
           u"\\$filename.pst\" -Name $requestname " % archiveSwitch % u"-Confirm:$False" % whatIf % u" }";
}

const std::array<Member, 7>& members()
{
    static const std::array<Member, 7> table = {{
        {BulkAction::M2,
         QuoteKind::Double,
         {{QStringLiteral("$mailbases"), 0}},
         false,
         [](const Context& c) -> std::optional<QString> {
             return byWord(c.modes.MountMode, QStringLiteral("dismount"),
                           QStringLiteral("Do you really want to dismount selected databases?"),
                           QStringLiteral("mount"), QStringLiteral("Do you really want to mount selected databases?"));
         },
         [](const ModeWords& m) -> QString { return u"We are " % m.MountMode % u"ing the selected databases..."; },
         [](const Context& c) -> QStringList {
             return QStringList{
                 (c.modes.MountMode == u"dismount"
                      ? QStringLiteral("foreach($mailbase in $mailbases) {Dismount-Database -Identity $mailbase "
                                       "-Confirm:$False")
                      : QStringLiteral(
                            "foreach($mailbase in $mailbases) {Mount-Database -Identity $mailbase -Confirm:$False")) %
                 c.whatIf % u'}'};
         },
         [](const ModeWords& m) -> QString {
             return u"The selected databases were successfully " % m.MountMode % u"ed!";
         }},

        {BulkAction::E1,
         QuoteKind::Double,
         {{QStringLiteral("$mailbases"), 0}},
         false,
         [](const Context& c) -> std::optional<QString> {
             return byWord(c.modes.CircularLoggingMode, QStringLiteral("disablecircual"),
                           QStringLiteral("Do you really want to disable circual logging on selected databases?"),
                           QStringLiteral("enablecircual"),
                           QStringLiteral("Do you really want to enable circual logging on selected databases?"));
         },
         [](const ModeWords&) -> QString {
             return QStringLiteral("We are changing circual logging setting on selected databases...");
         },
         [](const Context& c) -> QStringList {
             const QString value =
                 c.modes.CircularLoggingMode == u"disablecircual" ? QStringLiteral("$false") : QStringLiteral("$true");
             return QStringList{u"foreach($mailbase in $mailbases) {Set-MailboxDatabase -Identity $mailbase "
                                u"-CircularLoggingEnabled " %
                                value % u" -Confirm:$False" % c.whatIf % u'}'};
         },
         [](const ModeWords& m) -> QString {
             return m.CircularLoggingMode == u"disablecircual"
                        ? QStringLiteral("The circual logging were successfully disabled on selected databases!")
                        : QStringLiteral("The circual logging were successfully enabled on selected databases!");
         }},

        {BulkAction::S2,
         QuoteKind::Double,
         {{QStringLiteral("$component_servers"), 0}, {QStringLiteral("$component_names"), 1}},
         false,
         [](const Context& c) -> std::optional<QString> {
             if (c.modes.ComponentMode == u"component")
                 return QStringLiteral("Do you really want to start selected components?");
             return std::nullopt;
         },
         [](const ModeWords&) -> QString { return QStringLiteral("We are starting the selected components..."); },
         [](const Context& c) -> QStringList {
             return QStringList{
                 QStringLiteral("$counter = 0"),
                 u"foreach($component_name in $component_names) {Set-ServerComponentState -Component "
                 u"$component_name -Identity $component_servers[$counter] -Requester HealthApi -State Active" %
                     c.whatIf,
                 QStringLiteral("$counter++}")};
         },
         [](const ModeWords&) -> QString {
             return QStringLiteral("The selected component was successfully started!");
         }},

        {BulkAction::D1,
         QuoteKind::Double,
         {{QStringLiteral("$mailboxes"), 11}, {QStringLiteral("$mailbases"), 2}, {QStringLiteral("$statuses"), 10}},
         false,
         [](const Context& c) -> std::optional<QString> {
             // A connected mailbox (no disconnect reason) is removed with its directory account: say so
             // whenever the selection holds one.
             if (anyEmptyCell(c.rows, 10))
                 return QStringLiteral(
                     "Do you really want to delete selected mailboxes?\nThe user AD account will be also deleted!");
             return QStringLiteral("Do you really want to delete selected mailboxes?");
         },
         [](const ModeWords&) -> QString { return QStringLiteral("We are deleting the selected mailboxes..."); },
         [](const Context& c) -> QStringList {
             // A row whose removal recorded an error is not done, whatever the read-back finds.
             return QStringList{QStringLiteral("$removeFailed = [System.Collections.Generic.HashSet[int]]::new()"),
                                QStringLiteral("$counter = 0"),
                                QStringLiteral("foreach($mailbox in $mailboxes) {"),
                                QStringLiteral("$removeError = $null"),
                                u"if ($statuses[$counter].length -lt 1) {Remove-Mailbox -Identity $mailbox "
                                u"-Confirm:$False -Permanent:$true -ErrorVariable removeError" %
                                    c.whatIf % u'}',
                                u"if ($statuses[$counter] -eq \"SoftDeleted\") {Remove-StoreMailbox -Database "
                                u"$mailbases[$counter] -Identity $mailbox -MailboxState SoftDeleted -Confirm:$False "
                                u"-ErrorVariable removeError" %
                                    c.whatIf % u'}',
                                u"if ($statuses[$counter] -eq \"Disabled\") {Remove-StoreMailbox -Database "
                                u"$mailbases[$counter] -Identity $mailbox -MailboxState Disabled -Confirm:$False "
                                u"-ErrorVariable removeError" %
                                    c.whatIf % u'}',
                                QStringLiteral("if ($removeError) {[void]$removeFailed.Add($counter)}"),
                                QStringLiteral("$counter++}")};
         },
         [](const ModeWords&) -> QString {
             return QStringLiteral("The selected mailboxes were successfully deleted!");
         }},

        {BulkAction::E2,
         QuoteKind::Double,
         {{QStringLiteral("$mailboxes"), 0}, {QStringLiteral("$mailboxesid"), 11}, {QStringLiteral("$isarchives"), 6}},
         true,
         nullptr,
         [](const ModeWords&) -> QString {
             return QStringLiteral("We are exporting selected mailboxes to PST files...");
         },
         [](const Context& c) -> QStringList {
             return QStringList{
                 // Exchange keeps ten default request names per mailbox, and a completed request keeps
                 // its name for 30 days: each request is named after this run and its row instead.
                 QStringLiteral("$exportrun = \"Velmaro \" + (Get-Date -Format \"yyyy-MM-dd HH.mm.ss.fff\")"),
                 QStringLiteral("$counter = 0"), QStringLiteral("$pstnames = @{}"),
                 // An export into a file that is there merges into it, so the files already in the
                 // folder take their names as this run's earlier rows do. The folder is read here,
                 // on this computer; one that cannot be read is told, and the names are kept.
                 u"try {$onshare = @(Get-ChildItem -LiteralPath \"" % c.folder %
                     u"\" -Force -ErrorAction Stop)} catch {$onshare = $null; $sharefault = $_.Exception.Message; "
                     u"$Error.RemoveAt(0)}",
                 u"if ($null -eq $onshare) {\"The folder " % c.folder %
                     u" cannot be read from this computer, so the PST file names were not checked against the "
                     u"files already in it: $sharefault\"}",
                 QStringLiteral("foreach ($entry in $onshare) {if ($entry.Name -like \"*.pst\") "
                                "{$pstnames[$entry.Name.Substring(0, $entry.Name.Length - 4)] = $true}}"),
                 QStringLiteral("foreach($mailboxid in $mailboxesid) {"),
                 QStringLiteral("$filename=$mailboxes[$counter].trim()"),
                 // A display name may hold characters no file name can: each becomes "_".
                 QStringLiteral(R"($filename=$filename -replace '[\\/:*?"<>|\x00-\x1f]','_')"),
                 // Two exported names that give one file (the folder ignores case, and the trim and
                 // "_" can make names equal) would both write into it: the second and later get
                 // " (2)", " (3)". The hashtable's keys ignore case.
                 QStringLiteral(
                     R"ps(if ($isarchives[$counter] -eq "False" -or $isarchives[$counter] -eq "True") )ps"
                     R"ps({$n=1; $pstname=$filename; while ($pstnames.ContainsKey($pstname)) )ps"
                     R"ps({$n++; $pstname="$filename ($n)"}; $pstnames[$pstname]=$true; $filename=$pstname})ps"),
                 ExportRequestNameLine, exportLine(c.folder, QStringLiteral("False"), QString(), c.whatIf),
                 exportLine(c.folder, QStringLiteral("True"), QStringLiteral("-IsArchive "), c.whatIf),
                 QStringLiteral("$counter++}")};
         },
         [](const ModeWords&) -> QString {
             return QStringLiteral("Selected mailboxes were successfully added to export query!\n"
                                   "See the target folder for PST files being created.");
         }},

        {BulkAction::D2,
         QuoteKind::Apostrophe,
         {{QStringLiteral("$moverequests"), 1}},
         false,
         [](const Context& c) -> std::optional<QString> {
             const QString deleteText = QStringLiteral("Do you really want to delete move requests?");
             if (c.selectedRowCount >= 2)
                 return deleteText;
             return byWord(c.modes.MoveRequestMode, QStringLiteral("delet"), deleteText, QStringLiteral("cancel"),
                           QStringLiteral("Do you really want to cancel move requests?"));
         },
         [](const ModeWords& m) -> QString {
             return u"We are " % m.MoveRequestMode % u"ing selected move requests...";
         },
         [](const Context& c) -> QStringList {
             // Completed rows are left alone where an Exchange 2010 server remains (move_request_refusal.h).
             return exchange2010Lines() << QStringLiteral("$counter = 0")
                                        << QStringLiteral("foreach($moverequest in $moverequests) {")
                                        << u"if (" % refusedRowCondition() % u") {" % refusedRowLine() % u'}'
                                        << u"else {Remove-MoveRequest -Identity $moverequest -Confirm:$False" %
                                               c.whatIf % u'}'
                                        << QStringLiteral("$counter++}");
         },
         [](const ModeWords& m) -> QString {
             return m.MoveRequestMode == u"delet"
                        ? QStringLiteral("The selected move requests were successfully deleted!")
                        : QStringLiteral("The selected move requests were successfully canceled!");
         }},

        {BulkAction::R1,
         QuoteKind::Double,
         {{QStringLiteral("$mailboxes"), 1}, {QStringLiteral("$DelegateToUsers"), 0}},
         false,
         [](const Context&) -> std::optional<QString> {
             return QStringLiteral("Do you really want to disable delegations of the selected mailboxes?");
         },
         [](const ModeWords&) -> QString {
             return QStringLiteral("We are disabling delegations of selected mailboxes...");
         },
         [](const Context& c) -> QStringList {
             return QStringList{
                 QStringLiteral("$counter = 0"), QStringLiteral("foreach($mailbox in $mailboxes) {"),
                 u"Remove-MailboxPermission -Identity $mailboxes[$counter] -User $DelegateToUsers[$counter] "
                 u"-AccessRights FullAccess -InheritanceType All -Confirm:$False" %
                     c.whatIf,
                 QStringLiteral("$counter++}")};
         },
         [](const ModeWords&) -> QString {
             return QStringLiteral("Delegations of selected mailboxes were successfully deleted!");
         }},
    }};
    return table;
}

const Member& member(BulkAction action)
{
    return members()[static_cast<int>(action)];
}

QList<int> columnsOf(const Member& m)
{
    QList<int> columns;
    columns.reserve(m.lists.size());
    for (const ListSpec& spec : m.lists)
        columns.append(spec.column);
    return columns;
}

} // namespace

std::optional<BulkAction> bulkActionFor(MenuItem item)
{
    switch (item) {
    case MenuItem::M2:
        return BulkAction::M2;
    case MenuItem::E1:
        return BulkAction::E1;
    case MenuItem::S2:
        return BulkAction::S2;
    case MenuItem::M1:
        return std::nullopt;
    case MenuItem::D1:
        return BulkAction::D1;
    case MenuItem::E2:
        return BulkAction::E2;
    case MenuItem::D2:
        return BulkAction::D2;
    case MenuItem::R1:
        return BulkAction::R1;
    }
    return std::nullopt;
}

QList<ListSpec> actionLists(BulkAction action)
{
    return member(action).lists;
}

QuoteKind actionQuote(BulkAction action)
{
    return member(action).quote;
}

bool asksForFolder(BulkAction action)
{
    return member(action).asksFolder;
}

QStringList composeLists(BulkAction action, const SelectedRows& rows)
{
    const Member& m = member(action);
    return quoting::quotedLists(rows, columnsOf(m), m.quote);
}

std::optional<QString> exportFolder(const QString& answer)
{
    if (!answer.startsWith(u"\\\\"))
        return std::nullopt;
    QString folder = answer;
    if (folder.endsWith(u'\\'))
        folder.chop(1);
    return folder;
}

envelope::ScriptBody ActionPlan::scriptBody(runs::RunMode mode) const
{
    // A test run changes nothing, so a read-back would only find every row not done (test_run.h).
    if (mode == runs::RunMode::Test)
        return runs::changingScript(testBodyLines, {}, tailLines);
    return runs::changingScript(bodyLines, checkLines, tailLines);
}

QStringList ActionPlan::needs(runs::RunMode mode) const
{
    return runs::commandsUsed(mode == runs::RunMode::Test ? testBodyLines : bodyLines + checkLines + tailLines);
}

ActionPlan planAction(const ActionInput& input)
{
    const Member& m = member(input.action);
    ActionPlan plan;

    QString folder;
    if (m.asksFolder) {
        const std::optional<QString> given = exportFolder(input.folder);
        if (!given) {
            plan.kind = ActionPlan::Kind::Refused;
            plan.error = ExportFolderError;
            return plan;
        }
        folder = quoting::escapeDoubleQuoted(*given);
    }
    // The menu opens only over a selection; without rows there is nothing to run.
    if (input.rows.count < 1 || !input.rows.cell)
        return plan;
    if (input.action == BulkAction::D1) {
        // Over a million rows the stored bytes are compared without decoding each cell.
        const auto isArchive = [&rows = input.rows](int i) {
            return rows.bytes ? rows.bytes(i, 6) == "True" : rows.cell(i, 6) == u"True";
        };
        const auto connected = [&rows = input.rows](int i) {
            return rows.bytes ? rows.bytes(i, 10).empty() : rows.cell(i, 10).isEmpty();
        };
        bool refused = false;
        if (input.rows.bytesBlock) {
            // Block by block: the rows lie anywhere in memory after a sort, and a block's cells are
            // asked for ahead. Archive rows are few, so their disconnect reason is read one by one.
            constexpr int kBlock = 64;
            std::string_view archive[kBlock];
            for (int first = 0; first < input.rows.count && !refused; first += kBlock) {
                const int count = std::min(kBlock, input.rows.count - first);
                input.rows.bytesBlock(first, count, 6, archive);
                for (int i = 0; i < count && !refused; ++i)
                    refused = archive[i] == "True" && connected(first + i);
            }
        } else {
            for (int i = 0; i < input.rows.count && !refused; ++i)
                refused = isArchive(i) && connected(i);
        }
        if (refused) {
            plan.kind = ActionPlan::Kind::Refused;
            plan.error = ArchiveRowsError;
            return plan;
        }
    }

    Context context{input.modes, input.rows, input.selectedRowCount < 0 ? input.rows.count : input.selectedRowCount,
                    folder, QString()};
    if (m.confirmation) {
        std::optional<QString> text = m.confirmation(context);
        if (!text)
            return plan;
        plan.confirmation = std::move(text);
    }

    QStringList heads;
    for (const ListSpec& list : m.lists)
        heads << list.variable + QStringLiteral(" = @(");
    // The array lines, a million values long, are built as UTF-8 and shared by both bodies, not copied.
    envelope::ScriptBody arrays;
    for (const QByteArray& line : quoting::quotedArrayLinesUtf8(input.rows, columnsOf(m), m.quote, heads))
        arrays.appendUtf8(line);
    plan.bodyLines = arrays + m.lines(context);
    context.whatIf = runs::whatIfSwitch(runs::RunMode::Test);
    plan.testBodyLines = arrays + m.lines(context);
    plan.rowCount = input.rows.count;
    plan.checkLines = verificationLines(input.action, input.modes);
    if (input.action == BulkAction::D2)
        plan.tailLines << refusalExitLine();
    plan.waitText = m.waitText(input.modes);
    plan.successMessage = m.success(input.modes);
    plan.deleteScript = true;
    plan.kind = ActionPlan::Kind::Run;
    return plan;
}

} // namespace actions
