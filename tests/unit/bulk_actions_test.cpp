#include "bulk_actions.h"
#include "move_request_refusal.h"
#include "outcome.h"
#include "script_envelope.h"
#include "verification.h"

#include "print_qstring.h"
#include "what_if_calls.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using actions::ActionInput;
using actions::ActionPlan;
using actions::BulkAction;
using actions::ModeWords;
using quoting::QuoteKind;
using quoting::SelectedRows;

namespace {

// Grid rows as the caller hands them over: display order, only the covered ones.
using Table = std::vector<QStringList>;

SelectedRows rowsOf(const Table& table)
{
    return {int(table.size()), [table](int row, int column) {
                const QStringList& cells = table.at(size_t(row));
                return column < cells.size() ? cells.at(column) : QString();
            }};
}

// A "User Mailboxes" row: display name, database, archive flag, disconnect reason, mailbox GUID.
QStringList mailboxRow(const char* name, const char* db, const char* archive, const char* reason, const char* guid)
{
    QStringList row(12);
    row[0] = QString::fromUtf8(name);
    row[2] = QString::fromUtf8(db);
    row[6] = QString::fromUtf8(archive);
    row[10] = QString::fromUtf8(reason);
    row[11] = QString::fromUtf8(guid);
    return row;
}

QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

ModeWords modes(const char* mount, const char* circular, const char* component, const char* move)
{
    return {QString::fromUtf8(mount), QString::fromUtf8(circular), QString::fromUtf8(component),
            QString::fromUtf8(move)};
}

const Table databases = {{QStringLiteral("DB01")}, {QStringLiteral("DB 02")}, {QStringLiteral("DB03")}};
const Table components = {{QStringLiteral("EXSRV01.corp.example.com"), QStringLiteral("HubTransport")},
                          {QStringLiteral("EXSRV02.corp.example.com"), QStringLiteral("FrontendTransport")}};
const Table mailboxes = {mailboxRow("Ann Lee", "DB01", "False", "", "0a1b-01"),
                         mailboxRow("  Bob Roe ", "DB02", "True", "SoftDeleted", "0a1b-02")};
const Table moveRequests = {{QStringLiteral("Ann Lee"), QStringLiteral("alee")},
                            {QStringLiteral("Bob Roe"), QStringLiteral("broe")},
                            {QStringLiteral("Cy Dahl"), QStringLiteral("cdahl")}};
const Table delegations = {{QStringLiteral("CORP\\helpdesk"), QStringLiteral("Ann Lee")},
                           {QStringLiteral("CORP\\jsmith"), QStringLiteral("Ann Lee")}};

// Every member on a small fixture: its confirmation, wait text, body lines and success message, to
// the character.
TEST(BulkActions, EachMemberComposesItsTextsAndLines)
{
    const struct {
        const char* name;
        BulkAction action;
        ModeWords words;
        Table rows;
        const char* folder;
        const char* confirmation; // nullptr: none
        const char* wait;
        QStringList body;
        const char* success;
    } cases[] = {
        {"dismount three databases", BulkAction::M2, modes("dismount", "", "", ""), databases, "",
         "Do you really want to dismount selected databases?", "We are dismounting the selected databases...",
         lines({R"($mailbases = @("DB01","DB 02","DB03"))",
                R"(foreach($mailbase in $mailbases) {Dismount-Database -Identity $mailbase -Confirm:$False})"}),
         "The selected databases were successfully dismounted!"},
        {"mount one database",
         BulkAction::M2,
         modes("mount", "", "", ""),
         {{QStringLiteral("DB01")}},
         "",
         "Do you really want to mount selected databases?",
         "We are mounting the selected databases...",
         lines({R"($mailbases = @("DB01"))",
                R"(foreach($mailbase in $mailbases) {Mount-Database -Identity $mailbase -Confirm:$False})"}),
         "The selected databases were successfully mounted!"},
        {"enable circular logging", BulkAction::E1, modes("", "enablecircual", "", ""), databases, "",
         "Do you really want to enable circual logging on selected databases?",
         "We are changing circual logging setting on selected databases...",
         lines(
             {R"($mailbases = @("DB01","DB 02","DB03"))",
              R"(foreach($mailbase in $mailbases) {Set-MailboxDatabase -Identity $mailbase -CircularLoggingEnabled $true -Confirm:$False})"}),
         "The circual logging were successfully enabled on selected databases!"},
        {"disable circular logging", BulkAction::E1, modes("", "disablecircual", "", ""), databases, "",
         "Do you really want to disable circual logging on selected databases?",
         "We are changing circual logging setting on selected databases...",
         lines(
             {R"($mailbases = @("DB01","DB 02","DB03"))",
              R"(foreach($mailbase in $mailbases) {Set-MailboxDatabase -Identity $mailbase -CircularLoggingEnabled $false -Confirm:$False})"}),
         "The circual logging were successfully disabled on selected databases!"},
        {"start components", BulkAction::S2, modes("", "", "component", ""), components, "",
         "Do you really want to start selected components?", "We are starting the selected components...",
         lines(
             {R"($component_servers = @("EXSRV01.corp.example.com","EXSRV02.corp.example.com"))",
              R"($component_names = @("HubTransport","FrontendTransport"))", R"($counter = 0)",
              R"(foreach($component_name in $component_names) {Set-ServerComponentState -Component $component_name -Identity $component_servers[$counter] -Requester HealthApi -State Active)",
              R"($counter++})"}),
         "The selected component was successfully started!"},
        {"delete a connected and a soft-deleted mailbox",
         BulkAction::D1,
         {},
         mailboxes,
         "",
         "Do you really want to delete selected mailboxes?\nThe user AD account will be also deleted!",
         "We are deleting the selected mailboxes...",
         lines(
             {R"($mailboxes = @("0a1b-01","0a1b-02"))", R"($mailbases = @("DB01","DB02"))",
              R"($statuses = @("","SoftDeleted"))",
              R"($removeFailed = [System.Collections.Generic.HashSet[int]]::new())", R"($counter = 0)",
              R"(foreach($mailbox in $mailboxes) {)", R"($removeError = $null)",
              R"(if ($statuses[$counter].length -lt 1) {Remove-Mailbox -Identity $mailbox -Confirm:$False -Permanent:$true -ErrorVariable removeError})",
              R"(if ($statuses[$counter] -eq "SoftDeleted") {Remove-StoreMailbox -Database $mailbases[$counter] -Identity $mailbox -MailboxState SoftDeleted -Confirm:$False -ErrorVariable removeError})",
              R"(if ($statuses[$counter] -eq "Disabled") {Remove-StoreMailbox -Database $mailbases[$counter] -Identity $mailbox -MailboxState Disabled -Confirm:$False -ErrorVariable removeError})",
              R"(if ($removeError) {[void]$removeFailed.Add($counter)})", R"($counter++})"}),
         "The selected mailboxes were successfully deleted!"},
        {"export two mailboxes",
         BulkAction::E2,
         {},
         mailboxes,
         R"(\\fs01\pst\)",
         nullptr,
         "We are exporting selected mailboxes to PST files...",
         lines(
             {R"($mailboxes = @("Ann Lee","  Bob Roe "))", R"($mailboxesid = @("0a1b-01","0a1b-02"))",
              R"($isarchives = @("False","True"))",
              R"($exportrun = "Velmaro " + (Get-Date -Format "yyyy-MM-dd HH.mm.ss.fff"))", R"($counter = 0)",
              R"($pstnames = @{})",
              R"(try {$onshare = @(Get-ChildItem -LiteralPath "\\fs01\pst" -Force -ErrorAction Stop)} catch {$onshare = $null; $sharefault = $_.Exception.Message; $Error.RemoveAt(0)})",
              R"(if ($null -eq $onshare) {"The folder \\fs01\pst cannot be read from this computer, so the PST file names were not checked against the files already in it: $sharefault"})",
              R"(foreach ($entry in $onshare) {if ($entry.Name -like "*.pst") {$pstnames[$entry.Name.Substring(0, $entry.Name.Length - 4)] = $true}})",
              R"(foreach($mailboxid in $mailboxesid) {)", R"($filename=$mailboxes[$counter].trim())",
              R"($filename=$filename -replace '[\\/:*?"<>|\x00-\x1f]','_')",
              R"ps(if ($isarchives[$counter] -eq "False" -or $isarchives[$counter] -eq "True") {$n=1; $pstname=$filename; while ($pstnames.ContainsKey($pstname)) {$n++; $pstname="$filename ($n)"}; $pstnames[$pstname]=$true; $filename=$pstname})ps",
              R"ps($requestname = "$exportrun row $($counter + 1)")ps",
              R"(if ($isarchives[$counter] -eq "False") {New-MailboxExportRequest -mailbox $mailboxid -FilePath "\\fs01\pst\$filename.pst" -Name $requestname -Confirm:$False })",
              R"(if ($isarchives[$counter] -eq "True") {New-MailboxExportRequest -mailbox $mailboxid -FilePath "\\fs01\pst\$filename.pst" -Name $requestname -IsArchive -Confirm:$False })",
              R"($counter++})"}),
         "Selected mailboxes were successfully added to export query!\n"
         "See the target folder for PST files being created."},
        {"delete three move requests", BulkAction::D2, modes("", "", "", "delet"), moveRequests, "",
         "Do you really want to delete move requests?", "We are deleting selected move requests...",
         lines(
             {R"($moverequests = @('alee','broe','cdahl'))",
              R"ps($exchange2010 = @(Get-ExchangeServer | Where-Object {"$($_.AdminDisplayVersion)" -match "^Version 14\."}).Count -gt 0)ps",
              R"($refused = [System.Collections.Generic.HashSet[int]]::new())", R"($counter = 0)",
              R"(foreach($moverequest in $moverequests) {)",
              R"ps(if ($exchange2010 -and "$((Get-MoveRequest -Identity $moverequest -ErrorAction Ignore).Status)" -match "^Completed") {[void]$refused.Add($counter); "$moverequest is completed and the organisation still has an Exchange 2010 server, so it is not deleted."})ps",
              R"(else {Remove-MoveRequest -Identity $moverequest -Confirm:$False})", R"($counter++})"}),
         "The selected move requests were successfully deleted!"},
        {"remove two delegations of one mailbox",
         BulkAction::R1,
         {},
         delegations,
         "",
         "Do you really want to disable delegations of the selected mailboxes?",
         "We are disabling delegations of selected mailboxes...",
         lines(
             {R"($mailboxes = @("Ann Lee","Ann Lee"))", R"($DelegateToUsers = @("CORP\helpdesk","CORP\jsmith"))",
              R"($counter = 0)", R"(foreach($mailbox in $mailboxes) {)",
              R"(Remove-MailboxPermission -Identity $mailboxes[$counter] -User $DelegateToUsers[$counter] -AccessRights FullAccess -InheritanceType All -Confirm:$False)",
              R"($counter++})"}),
         "Delegations of selected mailboxes were successfully deleted!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionPlan plan =
            actions::planAction({c.action, c.words, rowsOf(c.rows), -1, QString::fromUtf8(c.folder)});
        ASSERT_EQ(plan.kind, ActionPlan::Kind::Run);
        if (c.confirmation)
            EXPECT_EQ(plan.confirmation, QString::fromUtf8(c.confirmation));
        else
            EXPECT_FALSE(plan.confirmation);
        EXPECT_EQ(plan.waitText, QString::fromUtf8(c.wait));
        EXPECT_EQ(plan.bodyLines, c.body) << plan.bodyLines.text().join(u'\n').toStdString();
        EXPECT_EQ(plan.successMessage, QString::fromUtf8(c.success));
        // Every action, starting components included, leaves no script behind, reads back its rows
        // after the body, and ends its script with the line that turns a recorded error into a failed run.
        EXPECT_TRUE(plan.deleteScript);
        EXPECT_EQ(plan.scriptBody(),
                  runs::changingScript(c.body, actions::verificationLines(c.action, c.words), plan.tailLines));
    }
}

// Which confirmation shows, or whether the action ends at once without a word.
TEST(BulkActions, ConfirmationChoices)
{
    const Table one = {mailboxRow("A", "DB01", "False", "Disabled", "g1")};
    const Table disconnected = {mailboxRow("A", "DB01", "False", "Disabled", "g1"),
                                mailboxRow("B", "DB01", "False", "SoftDeleted", "g2")};
    const Table mixed = {mailboxRow("A", "DB01", "False", "Disabled", "g1"), mailboxRow("B", "DB01", "False", "", "g2"),
                         mailboxRow("C", "DB01", "False", "SoftDeleted", "g3")};
    const char* deleteShort = "Do you really want to delete selected mailboxes?";
    const char* deleteLong =
        "Do you really want to delete selected mailboxes?\nThe user AD account will be also deleted!";
    const char* deleteMoves = "Do you really want to delete move requests?";
    const char* cancelMoves = "Do you really want to cancel move requests?";
    const struct {
        const char* name;
        BulkAction action;
        ModeWords words;
        Table rows;
        int selectedRowCount;
        const char* confirmation; // nullptr: the action ends without effect
        const char* wait = nullptr;
        const char* success = nullptr;
    } cases[] = {
        {"mount word empty", BulkAction::M2, {}, databases, -1, nullptr},
        {"mount word in another case", BulkAction::M2, modes("Mount", "", "", ""), databases, -1, nullptr},
        {"circular word empty", BulkAction::E1, {}, databases, -1, nullptr},
        {"component word empty", BulkAction::S2, {}, components, -1, nullptr},
        {"all disconnected", BulkAction::D1, {}, disconnected, -1, deleteShort},
        {"one disconnected", BulkAction::D1, {}, one, -1, deleteShort},
        {"one connected among others", BulkAction::D1, {}, mixed, -1, deleteLong},
        {"one request, delet",
         BulkAction::D2,
         modes("", "", "", "delet"),
         {{{}, QStringLiteral("a")}},
         -1,
         deleteMoves,
         "We are deleting selected move requests...",
         "The selected move requests were successfully deleted!"},
        {"one request, cancel",
         BulkAction::D2,
         modes("", "", "", "cancel"),
         {{{}, QStringLiteral("a")}},
         -1,
         cancelMoves,
         "We are canceling selected move requests...",
         "The selected move requests were successfully canceled!"},
        {"one request, no word", BulkAction::D2, {}, {{{}, QStringLiteral("a")}}, -1, nullptr},
        {"two requests, cancel", BulkAction::D2, modes("", "", "", "cancel"), moveRequests, 2, deleteMoves,
         "We are canceling selected move requests...", "The selected move requests were successfully canceled!"},
        // The grid's count decides, not the number of rows handed over.
        {"count of two over one shown row",
         BulkAction::D2,
         modes("", "", "", "cancel"),
         {{{}, QStringLiteral("a")}},
         2,
         deleteMoves},
        {"no rows at all", BulkAction::R1, {}, {}, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionPlan plan = actions::planAction({c.action, c.words, rowsOf(c.rows), c.selectedRowCount, {}});
        if (!c.confirmation) {
            EXPECT_EQ(plan.kind, ActionPlan::Kind::NoEffect);
            EXPECT_TRUE(plan.bodyLines.isEmpty());
            EXPECT_TRUE(plan.error.isEmpty());
            continue;
        }
        ASSERT_EQ(plan.kind, ActionPlan::Kind::Run);
        EXPECT_EQ(plan.confirmation, QString::fromUtf8(c.confirmation));
        if (c.wait) {
            EXPECT_EQ(plan.waitText, QString::fromUtf8(c.wait));
        }
        if (c.success) {
            EXPECT_EQ(plan.successMessage, QString::fromUtf8(c.success));
        }
    }
}

// Hostile cell values stay one literal each: escaped for the list's own quote kind only.
TEST(BulkActions, ListsEscapeValuesForTheirQuoteKind)
{
    const Table hostile = {{QStringLiteral("O'Brien")}, {QString::fromUtf8("“x”")},   {QStringLiteral("$(calc)")},
                           {QStringLiteral("a`b")},     {QStringLiteral("l1\r\nl2")}, {QString::fromUtf8("‘y’ \"z\"")}};
    EXPECT_EQ(quoting::quotedList(rowsOf(hostile), 0, QuoteKind::Double),
              QString::fromUtf8("\"O'Brien\",\"`“x`”\",\"`$(calc)\",\"a``b\",\"l1\r\nl2\",\"‘y’ `\"z`\"\""));
    EXPECT_EQ(quoting::quotedList(rowsOf(hostile), 0, QuoteKind::Apostrophe),
              QString::fromUtf8("'O''Brien','“x”','$(calc)','a`b','l1\r\nl2','‘‘y’’ \"z\"'"));

    // The plans use them: the apostrophe list for move requests, double quotes elsewhere.
    const Table oneAlias = {{{}, QStringLiteral("o'brien$x")}};
    EXPECT_EQ(actions::planAction({BulkAction::D2, modes("", "", "", "delet"), rowsOf(oneAlias), -1, {}}).bodyLines[0],
              QStringLiteral("$moverequests = @('o''brien$x')"));
    const Table oneDelegation = {{QStringLiteral("CORP\\a`b"), QStringLiteral("O'Brien $(calc)")}};
    EXPECT_EQ(actions::planAction({BulkAction::R1, {}, rowsOf(oneDelegation), -1, {}}).bodyLines.mid(0, 2),
              lines({R"x($mailboxes = @("O'Brien `$(calc)"))x", R"($DelegateToUsers = @("CORP\a``b"))"}));
}

// The grid also hands over its stored UTF-8 bytes; lists built from them are the same lists.
TEST(BulkActions, ListsFromStoredBytesEqualListsFromText)
{
    const Table table = {{QStringLiteral("plain-guid-1")}, {QStringLiteral("O'Brien")},
                         {QString::fromUtf8("“x”")},       {QStringLiteral("$(calc)")},
                         {QStringLiteral("a`b")},          {QStringLiteral("\"q\"")},
                         {QString::fromUtf8("Дмитрий")},   {QString()},
                         {QStringLiteral("ok value")}};
    std::vector<QByteArray> utf8;
    for (const QStringList& row : table)
        utf8.push_back(row[0].toUtf8());
    SelectedRows withBytes = rowsOf(table);
    withBytes.bytes = [&utf8](int row, int) {
        return std::string_view(utf8[size_t(row)].data(), utf8[size_t(row)].size());
    };
    for (const QuoteKind quote : {QuoteKind::Double, QuoteKind::Apostrophe})
        EXPECT_EQ(quoting::quotedList(withBytes, 0, quote), quoting::quotedList(rowsOf(table), 0, quote));
}

TEST(BulkActions, ValuesAreNotTrimmedAndSingleValuesHaveNoComma)
{
    const Table one = {{QStringLiteral("  padded  ")}};
    EXPECT_EQ(quoting::quotedList(rowsOf(one), 0, QuoteKind::Double), QStringLiteral("\"  padded  \""));
    EXPECT_EQ(quoting::quotedList(rowsOf(one), 0, QuoteKind::Apostrophe), QStringLiteral("'  padded  '"));
    EXPECT_EQ(quoting::quotedList(rowsOf({{QString()}}), 0, QuoteKind::Double), QStringLiteral("\"\""));
    EXPECT_EQ(quoting::quotedList(rowsOf({}), 0, QuoteKind::Double), QString());
}

// Parallel lists: the n-th value of every list comes from the n-th row, rows in the order given.
TEST(BulkActions, ParallelListsFollowTheDisplayOrder)
{
    const Table sorted = {mailboxRow("Zed", "DB09", "True", "Disabled", "g-z"),
                          mailboxRow("Xi", "DB01", "False", "", "g-x"),
                          mailboxRow("Yu", "DB05", "", "SoftDeleted", "g-y")};
    EXPECT_EQ(actions::composeLists(BulkAction::D1, rowsOf(sorted)),
              lines({R"("g-z","g-x","g-y")", R"("DB09","DB01","DB05")", R"("Disabled","","SoftDeleted")"}));
    EXPECT_EQ(actions::composeLists(BulkAction::E2, rowsOf(sorted)),
              lines({R"("Zed","Xi","Yu")", R"("g-z","g-x","g-y")", R"("True","False","")"}));

    // One walk: each row is read in order, its columns together.
    std::vector<std::pair<int, int>> reads;
    const SelectedRows spy{3, [&reads](int row, int column) {
                               reads.emplace_back(row, column);
                               return QString::number(row);
                           }};
    quoting::quotedLists(spy, {11, 2, 10}, QuoteKind::Double);
    std::vector<std::pair<int, int>> walk;
    for (int row = 0; row < 3; ++row)
        for (int column : {11, 2, 10})
            walk.emplace_back(row, column);
    // The first row may be read once more up front to size the lists.
    while (reads.size() > walk.size() && reads.front().first == 0)
        reads.erase(reads.begin());
    EXPECT_EQ(reads, walk);
}

TEST(BulkActions, ExportFolderMustBeUncAndLosesOneFinalBackslash)
{
    const struct {
        const char* answer;
        const char* folder; // nullptr: refused
    } cases[] = {
        {R"(\\fs01\pst\)", R"(\\fs01\pst)"},
        {R"(\\fs01\pst\\)", R"(\\fs01\pst\)"},
        {R"(\\fs01\pst)", R"(\\fs01\pst)"},
        {R"(C:\pst\)", nullptr},
        {"", nullptr},
        {R"(\fs01\pst)", nullptr},
        {R"( \\fs01\pst)", nullptr},
        {"//fs01/pst", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto folder = actions::exportFolder(QString::fromUtf8(c.answer));
        const ActionPlan plan =
            actions::planAction({BulkAction::E2, {}, rowsOf(mailboxes), -1, QString::fromUtf8(c.answer)});
        if (!c.folder) {
            EXPECT_FALSE(folder);
            EXPECT_EQ(plan.kind, ActionPlan::Kind::Refused);
            EXPECT_EQ(plan.error, QStringLiteral("You must provide the UNC path to folder!"));
            EXPECT_TRUE(plan.bodyLines.isEmpty());
            continue;
        }
        EXPECT_EQ(folder, QString::fromUtf8(c.folder));
        ASSERT_EQ(plan.kind, ActionPlan::Kind::Run);
        const QString path =
            QStringLiteral("-FilePath \"") + QString::fromUtf8(c.folder) + QStringLiteral("\\$filename.pst\"");
        const QStringList exports = plan.bodyLines.text().filter(QStringLiteral("New-MailboxExportRequest"));
        ASSERT_EQ(exports.size(), 2);
        for (const QString& line : exports)
            EXPECT_TRUE(line.contains(path)) << line.toStdString();
        const QString listing = QStringLiteral("Get-ChildItem -LiteralPath \"") + QString::fromUtf8(c.folder) + u'"';
        EXPECT_EQ(plan.bodyLines.text().filter(listing).size(), 1);
    }
    // The folder stands in double-quoted pieces: escaped there, refused even with rows missing.
    const ActionPlan hostile =
        actions::planAction({BulkAction::E2, {}, rowsOf(mailboxes), -1, QStringLiteral("\\\\fs01\\$(calc)\"`x\\")});
    const QString escaped = QStringLiteral("\\\\fs01\\`$(calc)`\"``x");
    EXPECT_EQ(hostile.bodyLines.text()
                  .filter(QStringLiteral("-FilePath \"") + escaped + QStringLiteral("\\$filename.pst\""))
                  .size(),
              2);
    EXPECT_EQ(hostile.bodyLines.text()
                  .filter(QStringLiteral("Get-ChildItem -LiteralPath \"") + escaped + QStringLiteral("\" "))
                  .size(),
              1);
    EXPECT_EQ(hostile.bodyLines.text()
                  .filter(QStringLiteral("{\"The folder ") + escaped + QStringLiteral(" cannot be read"))
                  .size(),
              1);
    EXPECT_EQ(actions::planAction({BulkAction::E2, {}, rowsOf({}), -1, QStringLiteral("C:\\")}).kind,
              ActionPlan::Kind::Refused);
}

} // namespace

namespace {

// A test run's script: the real one with -WhatIf on every changing call and nothing else changed,
// and no read-back (it would find every row not done).
TEST(BulkActions, TestRunPutsWhatIfOnEveryChangingCallAndDropsTheReadBack)
{
    const struct {
        const char* name;
        BulkAction action;
        ModeWords words;
        Table rows;
        const char* folder;
    } cases[] = {
        {"dismount", BulkAction::M2, modes("dismount", "", "", ""), databases, ""},
        {"mount", BulkAction::M2, modes("mount", "", "", ""), databases, ""},
        {"circular logging", BulkAction::E1, modes("", "enablecircual", "", ""), databases, ""},
        {"components", BulkAction::S2, modes("", "", "component", ""), components, ""},
        {"delete mailboxes", BulkAction::D1, {}, mailboxes, ""},
        {"export", BulkAction::E2, {}, mailboxes, "\\\\fs01\\pst"},
        {"move requests", BulkAction::D2, modes("", "", "", "cancel"), moveRequests, ""},
        {"delegations", BulkAction::R1, {}, delegations, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActionInput input;
        input.action = c.action;
        input.modes = c.words;
        input.rows = rowsOf(c.rows);
        input.folder = QString::fromUtf8(c.folder);
        const ActionPlan plan = actions::planAction(input);
        ASSERT_EQ(plan.kind, ActionPlan::Kind::Run);
        EXPECT_EQ(plan.rowCount, int(c.rows.size()));

        const QStringList test = plan.scriptBody(runs::RunMode::Test).text();
        EXPECT_EQ(whatIfFaults(test), QStringList());
        EXPECT_TRUE(test.filter(changingCmdlet()).size() > 0) << "the fixture reaches a changing call";
        EXPECT_EQ(test, runs::changingScript(plan.testBodyLines, {}, plan.tailLines).text()) << "no read-back";
        EXPECT_TRUE(test.filter(QStringLiteral("Done:")).isEmpty());

        const QStringList real = plan.scriptBody(runs::RunMode::Real).text();
        EXPECT_EQ(real, plan.scriptBody());
        EXPECT_TRUE(real.filter(QStringLiteral("WhatIf")).isEmpty());
        EXPECT_EQ(real, runs::changingScript(plan.bodyLines, plan.checkLines, plan.tailLines).text());
        // The session is asked for -WhatIf only when the test run will use it.
        EXPECT_TRUE(plan.needs(runs::RunMode::Test).filter(QStringLiteral(" -WhatIf")).size() > 0);
        EXPECT_TRUE(plan.needs().filter(QStringLiteral("WhatIf")).isEmpty());
        QStringList withoutWhatIf = plan.testBodyLines.text();
        withoutWhatIf.replaceInStrings(QStringLiteral(" -WhatIf"), QString());
        EXPECT_EQ(withoutWhatIf, plan.bodyLines) << "otherwise the very script that would run";
    }
}

// Only a run that ended with the refusal's own status gets its box; a session that did not open, a
// recorded error or a run that never started does not.
TEST(BulkActions, TheExchange2010RefusalIsToldByItsExitStatus)
{
    using Status = runs::Outcome::Status;
    const struct {
        Status status;
        int exitCode;
        bool refused;
    } cases[] = {
        {Status::EndedWithErrors, actions::Exchange2010RefusalExitCode, true},
        {Status::EndedWithErrors, 1, false},
        {Status::EndedWithErrors, envelope::SessionNotOpenedExitCode, false},
        {Status::NotStarted, actions::Exchange2010RefusalExitCode, false},
        {Status::Succeeded, 0, false},
    };
    for (const auto& c : cases) {
        runs::Outcome outcome;
        outcome.status = c.status;
        outcome.exitCode = c.exitCode;
        EXPECT_EQ(actions::refusedForExchange2010(outcome), c.refused) << c.exitCode;
    }
}

} // namespace
