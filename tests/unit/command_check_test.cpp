// What a changing script checks the session for: every command and parameter its own lines use,
// never a value; and how an exit status names the one missing.
#include "command_check.h"
#include "outcome.h"
#include "script_envelope.h"

#include "print_qstring.h"

#include <gtest/gtest.h>

namespace {

using envelope::ScriptBody;

QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

TEST(CommandCheck, FindsCommandsAndTheirParametersButNoValues)
{
    const struct {
        const char* line;
        std::initializer_list<const char*> needs;
    } cases[] = {
        {"foreach($mailbase in $mailbases) {Mount-Database -Identity $mailbase -Confirm:$False -WhatIf}",
         {"Mount-Database", "Mount-Database -Identity", "Mount-Database -Confirm", "Mount-Database -WhatIf"}},
        // A pipeline: each command keeps its own parameters; operators inside script blocks are none.
        {"$left = @(Get-MailboxPermission -Identity $mailbox -User $u | Where-Object {$_.IsInherited -eq $false})",
         {"Get-MailboxPermission", "Get-MailboxPermission -Identity", "Get-MailboxPermission -User", "Where-Object"}},
        // A command inside parentheses ends there; what follows belongs to no command.
        {"if (Get-Mailbox -Identity $m -ErrorAction Ignore) {$notDone.Add(\"$($m): still there\")} -not",
         {"Get-Mailbox", "Get-Mailbox -Identity", "Get-Mailbox -ErrorAction"}},
        // Quoted text is a value, whatever it looks like; the en dash is a parameter's dash.
        {"foreach($guid in $guids) {New-MoveRequest -Identity $guid -TargetDatabase \"Remove-Mailbox -Permanent `\" "
         "Set-X -Y\" \u2013baditemlimit 100 'Get-Z -Q'''}",
         {"New-MoveRequest", "New-MoveRequest -Identity", "New-MoveRequest -TargetDatabase",
          "New-MoveRequest -baditemlimit"}},
        // Properties, variables and type names are not commands; a later statement is its own.
        {"$db = Get-MailboxDatabase -Identity $x -Status; if ($db.Is-Mounted -ne $true) {$v-Foo = 1}",
         {"Get-MailboxDatabase", "Get-MailboxDatabase -Identity", "Get-MailboxDatabase -Status"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runs::commandsUsed(ScriptBody{QString::fromUtf8(c.line)}), list(c.needs)) << c.line;
}

TEST(CommandCheck, SkipsValueArraysAndRepeats)
{
    ScriptBody lines;
    lines.appendUtf8("$mailbases = @(\"Remove-Mailbox -Permanent\")");
    lines.append(QStringLiteral("foreach($m in $mailbases) {Dismount-Database -Identity $m -Confirm:$False}"));
    lines.append(QStringLiteral("Dismount-Database -identity $x; Get-MailboxDatabase -Identity $m"));
    EXPECT_EQ(runs::commandsUsed(lines),
              list({"Dismount-Database", "Dismount-Database -Identity", "Dismount-Database -Confirm",
                    "Get-MailboxDatabase", "Get-MailboxDatabase -Identity"}));
}

TEST(CommandCheck, ExitStatusNamesTheMissingNeed)
{
    const QStringList needs = list({"New-MailboxExportRequest", "New-MailboxExportRequest -Mailbox"});
    EXPECT_EQ(runs::missingNeed(needs, runs::MissingCommandExitBase), needs[0]);
    EXPECT_EQ(runs::missingNeed(needs, runs::MissingCommandExitBase + 1), needs[1]);
    for (int code : {0, 1, 3, 4, runs::MissingCommandExitBase - 1, runs::MissingCommandExitBase + 2})
        EXPECT_TRUE(runs::missingNeed(needs, code).isEmpty()) << code;
    // Past the range the last status stands for many needs and names none.
    QStringList many;
    for (int i = 0; i < runs::MissingCommandExitCount + 5; ++i)
        many << QStringLiteral("Get-X%1").arg(i);
    EXPECT_EQ(runs::missingNeed(many, runs::MissingCommandExitBase + 3), many[3]);
    EXPECT_TRUE(runs::missingNeed(many, runs::MissingCommandExitBase + runs::MissingCommandExitCount - 1).isEmpty());
}

TEST(CommandCheck, MessageNamesTheCmdletOrParameterAndTheRole)
{
    EXPECT_EQ(runs::missingCommandMessage(QStringLiteral("New-MailboxExportRequest"), QStringLiteral("EXSRV01")),
              QStringLiteral("The Exchange session on EXSRV01 has no New-MailboxExportRequest, so nothing was "
                             "changed.\nThe \"Mailbox Import Export\" role grants it; by default no role group holds "
                             "that role."));
    EXPECT_EQ(runs::missingCommandMessage(QStringLiteral("Remove-Mailbox -Permanent"), QStringLiteral("EXSRV01")),
              QStringLiteral("The Exchange session on EXSRV01 has no parameter -Permanent of Remove-Mailbox, so "
                             "nothing was changed.\nYour Exchange roles leave it out; ask for a role that grants it."));
}

TEST(CommandCheck, ChangingScriptChecksFirstAndReadsBackAfterAStop)
{
    const ScriptBody body{QStringLiteral("foreach($m in $dbs) {Mount-Database -Identity $m -Confirm:$False}")};
    const ScriptBody readBack{QStringLiteral("Get-MailboxDatabase -Identity $m -Status")};
    const QStringList lines = runs::changingScript(body, readBack).text();
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[0], QStringLiteral("$sessionNeeds = @('Mount-Database', 'Mount-Database -Identity', "
                                       "'Mount-Database -Confirm', 'Get-MailboxDatabase', "
                                       "'Get-MailboxDatabase -Identity', 'Get-MailboxDatabase -Status')"));
    EXPECT_TRUE(lines[1].startsWith(u"for ($needIndex = 0;"));
    // The read-back sits in a finally, which a Ctrl+C (Stop) still runs, and writes to the host, since
    // output to a stopping pipeline would end the block.
    EXPECT_EQ(lines.mid(2), list({"$stopped = $null; $bodyEnded = $false; $halted = $false", "try {", "try {"}) +
                                QStringList{body[0]} +
                                list({"$bodyEnded = $true", "} catch { $stopped = $_; $bodyEnded = $true; $_ }",
                                      "} finally {", "$halted = -not $bodyEnded", "& {"}) +
                                QStringList{readBack[0]} + list({"} | Out-Host", "}", "if ($stopped) { exit 4 }"}) +
                                QStringList{runs::outcomeLine()});
    // Without a read-back the stop reaches the envelope's own catch.
    EXPECT_EQ(runs::changingScript(body).text().mid(2), (QStringList{body[0], runs::outcomeLine()}));
    EXPECT_EQ(envelope::sessionEnding(), list({"} catch { $_; exit 4 } finally { Remove-PSSession $session }"}));
}

} // namespace
