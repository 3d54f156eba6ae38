#include "move_scripts.h"
#include "outcome.h"

#include "print_qstring.h"
#include "what_if_calls.h"

#include <gtest/gtest.h>

#include <ostream>

using moves::MoveInput;
using moves::MovePlan;

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(MoveScripts, RefreshExportsIntoTheRunFolderWithTheFolderEscaped)
{
    EXPECT_EQ(moves::refreshLine(u8("/tmp/run-1/")),
              u8("Get-MailboxDatabase -status | select Identity, MountedOnServer | export-csv -Path "
                 "\"/tmp/run-1/\\results2.csv\" -NoTypeInformation -Encoding UTF8"));
    EXPECT_EQ(moves::refreshLine(u8("C:\\Users\\a$b `x\"\\")),
              u8("Get-MailboxDatabase -status | select Identity, MountedOnServer | export-csv -Path "
                 "\"C:\\Users\\a`$b ``x`\"\\\\results2.csv\" -NoTypeInformation -Encoding UTF8"));
}

TEST(MoveScripts, AnExportCutShortIsNoWholeExport)
{
    const struct {
        const char* bytes;
        bool whole;
    } cases[] = {
        {"\xEF\xBB\xBF\"Identity\",\"MountedOnServer\"\r\n\"DB01\",\"EX01\"\r\n", true},
        {"\"Identity\",\"MountedOnServer\"\n", true},
        {"\"Identity\",\"Moun", false},
        {"\"Identity\",\"MountedOnServer\"\r\n\"DB01\",\"EX", false},
        {"\"Identity\",\"MountedOnServer\"\r\n\"DB01\",\"EX01\"", false},
        // Cut just after a line break inside a quoted field.
        {"\"Identity\",\"MountedOnServer\"\r\n\"DB\r\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moves::isWholeExport(QByteArray(c.bytes)), c.whole) << c.bytes;
}

TEST(MoveScripts, DatabasesMatchTheirServerByWholeNameIgnoringCase)
{
    const moves::DatabaseTable table = {
        {u8("Identity"), u8("MountedOnServer")},
        {u8("DB1"), u8("EX1.corp.example.com")},
        {u8("DB3"), u8("EX2.corp.example.com")},
        {u8("DB2"), u8("ex1.CORP.example.com")},
        {u8("DB1"), u8("EX1.corp.example.com")}, // listed again: duplicates are kept
        {u8("DB4")},                             // a short row: not mounted anywhere
    };
    const struct {
        const char* server;
        QStringList expected;
    } cases[] = {
        {"EX1.corp.example.com", {u8("DB1"), u8("DB2"), u8("DB1")}},
        {"Ex1.Corp.Example.Com", {u8("DB1"), u8("DB2"), u8("DB1")}},
        {"EX2.corp.example.com", {u8("DB3")}},
        {"EX1", {}},                   // only a part of the name
        {"EX1.corp.example.com ", {}}, // not the whole name
        {"EX9.corp.example.com", {}},  // a server without databases
        {"MountedOnServer", {}},       // the header row is not a database
    };
    for (const auto& c : cases)
        EXPECT_EQ(moves::databasesOnServer(table, u8(c.server)), c.expected) << c.server;
    EXPECT_TRUE(moves::databasesOnServer({}, u8("EX1")).isEmpty());
    EXPECT_TRUE(moves::databasesOnServer({{QString()}, {QString()}}, u8("EX1")).isEmpty()) << "a failed load";
}

TEST(MoveScripts, CellsLoseBlanksAndControlCharactersAtBothEnds)
{
    EXPECT_EQ(moves::trimmedCell(u8("  Anna Schmidt\t")), u8("Anna Schmidt"));
    EXPECT_EQ(moves::trimmedCell(u8("\x01\r\nA  B\x7f\xc2\x85")), u8("A  B"));
    EXPECT_EQ(moves::trimmedCell(u8(" \t ")), QString());
    EXPECT_EQ(moves::trimmedCell(u8("Zoë")), u8("Zoë"));
}

const QStringList ThreeGuids = {u8("aa0d1396-d6b8-58da-b75d-7a56f00b79fa"), u8("c8b421f7-daf2-5dc0-b7ec-db48dfe9bb93"),
                                u8("d509ee7f-b8f2-57c5-b612-87066a2613a0")};
const QString ThreeGuidsLine = u8("$guids = @(\"aa0d1396-d6b8-58da-b75d-7a56f00b79fa\",\"c8b421f7-daf2-5dc0-b7ec-"
                                  "db48dfe9bb93\",\"d509ee7f-b8f2-57c5-b612-87066a2613a0\")");

struct PlanCase {
    const char* name;
    MoveInput input;
    MovePlan::Kind kind;
    QStringList bodyLines; // when it runs
};

MoveInput input(bool primaryExcluded, bool archiveExcluded, const char* primaryServer, const char* primaryDb,
                const char* archiveServer, const char* archiveDb, QStringList guids = ThreeGuids)
{
    return {primaryExcluded,   archiveExcluded, u8(primaryServer), u8(primaryDb),
            u8(archiveServer), u8(archiveDb),   std::move(guids)};
}

class MovePlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(MovePlanTest, DecidesAndComposes)
{
    const PlanCase& c = GetParam();
    const MovePlan plan = moves::planMove(c.input);
    ASSERT_EQ(plan.kind, c.kind);
    if (c.kind != MovePlan::Kind::Run)
        return;
    EXPECT_EQ(plan.bodyLines, c.bodyLines);
    // A real run reads each mailbox back; the outcome line comes last.
    EXPECT_EQ(plan.checkLines,
              moves::moveReadBack(plan.moveKind, c.input.primaryExcluded ? QString() : c.input.primaryDatabase,
                                  c.input.archiveExcluded ? QString() : c.input.archiveDatabase));
    EXPECT_EQ(plan.scriptBody(), runs::changingScript(c.bodyLines, plan.checkLines).text());
    EXPECT_TRUE(plan.needs().contains(QStringLiteral("New-MoveRequest -AcceptLargeDataLoss")));
    EXPECT_TRUE(plan.needs().contains(QStringLiteral("Get-MoveRequest")));
    EXPECT_EQ(plan.rowCount, c.input.guids.size());

    // A test run: the same lines with -WhatIf on the move call alone.
    const QStringList test = plan.scriptBody(runs::RunMode::Test);
    EXPECT_EQ(whatIfFaults(test), QStringList());
    ASSERT_EQ(test, runs::changingScript(plan.testBodyLines).text()) << "a test run reads nothing back";
    EXPECT_EQ(plan.testBodyLines[0], c.bodyLines[0]);
    QStringList withoutWhatIf = plan.testBodyLines;
    withoutWhatIf.replaceInStrings(QStringLiteral(" -WhatIf"), QString());
    EXPECT_EQ(withoutWhatIf, plan.bodyLines);
}

const QString EX1 = u8("EX1.corp.example.com");

INSTANTIATE_TEST_SUITE_P(
    Cases, MovePlanTest,
    ::testing::Values(
        PlanCase{"PrimaryOnly",
                 input(false, true, "EX1", "DB1", "", ""),
                 MovePlan::Kind::Run,
                 {ThreeGuidsLine, u8("foreach($guid in $guids) {New-MoveRequest -Identity $guid -TargetDatabase "
                                     "\"DB1\" -PrimaryOnly \u2013baditemlimit 100 -AcceptLargeDataLoss }")}},
        PlanCase{"ArchiveOnlyLeavesTheUserSideEmpty",
                 input(true, false, "", "", "EX2", "DB4"),
                 MovePlan::Kind::Run,
                 {ThreeGuidsLine, u8("foreach($guid in $guids) {New-MoveRequest -Identity $guid -ArchiveOnly "
                                     "-ArchiveTargetDatabase \"DB4\" \u2013baditemlimit 100 -AcceptLargeDataLoss }")}},
        PlanCase{"BothKindsOnOneLineWithoutABlankBeforeTheBrace",
                 input(false, false, "EX1", "DB1", "EX2", "DB4"),
                 MovePlan::Kind::Run,
                 {ThreeGuidsLine, u8("foreach($guid in $guids) {New-MoveRequest -Identity $guid -TargetDatabase "
                                     "\"DB1\" -ArchiveTargetDatabase \"DB4\" \u2013baditemlimit 100 "
                                     "-AcceptLargeDataLoss}")}},
        PlanCase{"ValuesAreEscapedInTheirQuotes",
                 input(false, true, "EX1", "Main DB \"A\" $x `y \u201cz\u201d", "", "", {u8("g\"1$"), u8("g2")}),
                 MovePlan::Kind::Run,
                 {u8("$guids = @(\"g`\"1`$\",\"g2\")"),
                  u8("foreach($guid in $guids) {New-MoveRequest -Identity $guid -TargetDatabase \"Main DB `\"A`\" "
                     "`$x ``y `\u201cz`\u201d\" -PrimaryOnly \u2013baditemlimit 100 -AcceptLargeDataLoss }")}},
        PlanCase{"SideNotMovedIsNotRead",
                 input(false, true, "EX1", "DB1", "EX2", ""),
                 MovePlan::Kind::Run,
                 {ThreeGuidsLine, u8("foreach($guid in $guids) {New-MoveRequest -Identity $guid -TargetDatabase "
                                     "\"DB1\" -PrimaryOnly \u2013baditemlimit 100 -AcceptLargeDataLoss }")}},
        PlanCase{"BothExcluded", input(true, true, "EX1", "DB1", "EX2", "DB4"), MovePlan::Kind::NothingToMove, {}},
        PlanCase{"EmptyList", input(false, false, "EX1", "DB1", "EX2", "DB4", {}), MovePlan::Kind::NothingToMove, {}},
        PlanCase{
            "BothWithoutArchiveDatabase", input(false, false, "EX1", "DB1", "EX2", ""), MovePlan::Kind::Incomplete, {}},
        PlanCase{
            "BothWithoutArchiveServer", input(false, false, "EX1", "DB1", "", "DB4"), MovePlan::Kind::Incomplete, {}},
        PlanCase{"PrimaryWithoutServer", input(false, true, "", "DB1", "", ""), MovePlan::Kind::Incomplete, {}},
        PlanCase{"PrimaryWithoutDatabase", input(false, true, "EX1", "", "", ""), MovePlan::Kind::Incomplete, {}},
        PlanCase{
            "ArchiveWithoutDatabase", input(true, false, "EX1", "DB1", "EX2", ""), MovePlan::Kind::Incomplete, {}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

} // namespace
