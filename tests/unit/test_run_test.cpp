// What a test run counts and tells, and the script text the confirmation shows.
#include "command_check.h"
#include "outcome.h"
#include "script_envelope.h"
#include "script_text_model.h"
#include "test_run.h"

#include "print_qstring.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

#include <ostream>

namespace {

const QString Output = QStringLiteral("What if: Mounting database \"DB01\".\r\n"
                                      "Done\n"
                                      "  What if: indented is not the host's line\n"
                                      "What i\n"
                                      "\n"
                                      "What if: Mounting database \"DB02\".\n"
                                      "What if:");

TEST(TestRun, CountsWhatIfLinesWhereverTheOutputIsSplit)
{
    for (qsizetype split = 0; split <= Output.size(); ++split) {
        runs::WhatIfCounter counter;
        counter.feed(QStringView(Output).left(split));
        counter.feed(QStringView(Output).mid(split));
        EXPECT_EQ(counter.count(), 3) << "split at " << split;
    }
    runs::WhatIfCounter oneByOne;
    for (const QChar c : Output)
        oneByOne.feed(QStringView(&c, 1));
    EXPECT_EQ(oneByOne.count(), 3);
}

TEST(TestRun, EveryReportSaysItWasATestRunThatChangedNothing)
{
    using Box = runs::OutcomeReport::Box;
    using Status = runs::Outcome::Status;
    const QString testRun = QStringLiteral("This was a test run: nothing was changed.\n");
    const struct {
        const char* name;
        Status status;
        int exitCode;
        QString missingNeed;
        int whatIfs;
        int rows;
        Box box;
        QString text;
    } cases[] = {
        {"every row would change",
         Status::Succeeded,
         0,
         {},
         3,
         3,
         Box::Information,
         QStringLiteral("Test run finished: nothing was changed.\nRows it would change: 3 of 3.")},
        {"a row the script has no call for",
         Status::Succeeded,
         0,
         {},
         1,
         2,
         Box::Warning,
         QStringLiteral("Test run finished: nothing was changed.\nRows it would change: 1 of 2.")},
        {"an identity that does not exist",
         Status::EndedWithErrors,
         1,
         {},
         1,
         2,
         Box::Warning,
         testRun + runs::endedWithErrorsMessage()},
        {"all rows said what they would do, but an error was recorded",
         Status::EndedWithErrors,
         1,
         {},
         2,
         2,
         Box::Warning,
         testRun + runs::endedWithErrorsMessage()},
        {"session not opened",
         Status::EndedWithErrors,
         3,
         {},
         0,
         2,
         Box::Warning,
         testRun + runs::sessionNotOpenedMessage(QStringLiteral("EX01"))},
        {"session lacks a command", Status::EndedWithErrors, 1, QStringLiteral("Remove-Mailbox -Permanent"), 0, 2,
         Box::Warning,
         testRun + runs::missingCommandMessage(QStringLiteral("Remove-Mailbox -Permanent"), QStringLiteral("EX01"))},
        {"script not written", Status::Failed, -1, {}, 0, 2, Box::Error, testRun + runs::errorMessage()},
        {"PowerShell not started",
         Status::NotStarted,
         -1,
         {},
         0,
         2,
         Box::Error,
         testRun + QStringLiteral("Error!\npowershell.exe could not be started: not found")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runs::Outcome outcome;
        outcome.status = c.status;
        outcome.exitCode = c.exitCode;
        outcome.missingNeed = c.missingNeed;
        outcome.program = QStringLiteral("powershell.exe");
        outcome.error = QStringLiteral("not found");
        const runs::OutcomeReport report =
            runs::testRunReportFor(outcome, c.whatIfs, c.rows, false, QStringLiteral("EX01"));
        EXPECT_EQ(report.box, c.box);
        EXPECT_EQ(report.text, c.text);
    }
    // Without a WSMan client the reason is told, still as a test run's.
    runs::Outcome noClient;
    noClient.status = Status::EndedWithErrors;
    noClient.exitCode = 1;
    EXPECT_TRUE(runs::testRunReportFor(noClient, 0, 2, true).text.startsWith(testRun));
}

TEST(TestRun, WaitTextSaysNothingIsChanged)
{
    EXPECT_EQ(runs::testRunWaitText(QStringLiteral("We are deleting the selected mailboxes...")),
              QStringLiteral("Test run (nothing is changed): We are deleting the selected mailboxes..."));
}

QString rowsText(const ScriptTextModel& model)
{
    QString text;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (r > 0 && !model.continuesLine(r))
            text += QStringLiteral("\r\n");
        text += model.index(r, 0).data().toString();
    }
    return text + QStringLiteral("\r\n");
}

// The confirmation shows exactly the script file's text: the rows put back together give the bytes
// envelope::scriptFileBytes writes, decoded, without a byte-order mark.
TEST(ScriptText, RowsGiveBackTheScriptFileText)
{
    const QString longLine = QStringLiteral("$guids = @(") +
                             QStringLiteral("\"aa0d1396-d6b8-58da-b75d-7a56f00b79fa\",").repeated(1000) +
                             QStringLiteral("\"\U0001F600\")");
    const struct {
        const char* name;
        QStringList body;
    } cases[] = {
        {"short lines", {QStringLiteral("$a = 1"), QStringLiteral("$b = \"Zo\u00eb\"")}},
        {"a line of a thousand GUIDs", {longLine, QStringLiteral("$c = 3")}},
        {"a cell's own line breaks", {QStringLiteral("$m = @(\"a\r\nb\",\"c\nd\")"), QString()}},
        {"a character outside the BMP at every piece boundary",
         {QStringLiteral("x").repeated(ScriptTextModel::PieceLength - 1) +
          QStringLiteral("\U0001F600").repeated(ScriptTextModel::PieceLength)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptTextModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setLines(envelope::scriptLines(QStringLiteral("EX01"), c.body));
        QByteArray bytes = envelope::scriptFileBytes(QStringLiteral("EX01"), c.body);
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QString expected = QString::fromUtf8(bytes);
        // A cell's lone LF is written as it stands; the view's rows end lines without telling CR LF from LF.
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(rowsText(model).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), expected);
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString row = model.index(r, 0).data().toString();
            EXPECT_LE(row.size(), ScriptTextModel::PieceLength) << r;
            EXPECT_FALSE(!row.isEmpty() && row.back().isHighSurrogate()) << "row " << r << " splits a character";
        }
    }
}

TEST(ScriptText, AMillionGuidsMakeRowsOfTheLongLineNotOneRow)
{
    const QString guid = QStringLiteral("\"aa0d1396-d6b8-58da-b75d-7a56f00b79fa\"");
    QString line = QStringLiteral("$guids = @(");
    line.reserve(line.size() + 1000000 * (guid.size() + 1) + 1);
    for (int i = 0; i < 1000000; ++i) {
        if (i > 0)
            line += u',';
        line += guid;
    }
    line += u')';
    ScriptTextModel model;
    model.setLines({line});
    EXPECT_EQ(model.rowCount(), (line.size() + ScriptTextModel::PieceLength - 1) / ScriptTextModel::PieceLength);
    EXPECT_FALSE(model.continuesLine(0));
    EXPECT_TRUE(model.continuesLine(model.rowCount() - 1));
    EXPECT_TRUE(model.index(model.rowCount() - 1, 0).data().toString().endsWith(QStringLiteral("\")")));
}

// Copy takes whole lines, each once and in the script's order, whichever of their pieces are chosen;
// a piece that continues a line is shown after the continuation mark.
TEST(ScriptText, CopiesWholeLinesAndMarksTheirContinuations)
{
    const QString longLine = QStringLiteral("$m = @(") + QStringLiteral("\"m\",").repeated(100) + u')';
    const QString broken = QStringLiteral("$n = @(\"a\r\nb\")");
    ScriptTextModel model;
    model.setLines({QStringLiteral("$a = 1"), longLine, broken});
    ASSERT_EQ(model.rowCount(), 1 + 3 + 2);
    const QString mark = QString(ScriptTextModel::ContinuationMark) + u' ';
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex index = model.index(r, 0);
        const QString shown = index.data(ScriptTextModel::ShownTextRole).toString();
        EXPECT_EQ(shown, model.continuesLine(r) ? mark + index.data().toString() : index.data().toString()) << r;
    }
    EXPECT_TRUE(model.continuesLine(2));
    EXPECT_FALSE(model.continuesLine(5)) << "a cell's own line break starts a row, not a continuation";

    const struct {
        const char* name;
        QList<int> rows;
        QString text;
    } cases[] = {
        {"one piece of the long line", {2}, longLine + u'\n'},
        {"pieces chosen backwards, with the short line", {3, 2, 0, 1}, QStringLiteral("$a = 1\n") + longLine + u'\n'},
        {"the second row of a line with a break of its own", {5}, broken + u'\n'},
        {"nothing", {}, QString()},
        {"a row that is not there", {6, -1}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.linesText(c.rows), c.text) << c.name;
    EXPECT_EQ(model.wholeText(), QStringLiteral("$a = 1\n") + longLine + u'\n' + broken + u'\n');
}

} // namespace
