// Deleting never reaches a user through an archive row, and each action's read-back of its rows does
// not grow with the selection.
#include "bulk_actions.h"
#include "no_wsman.h"
#include "outcome.h"
#include "run_service.h"
#include "script_envelope.h"
#include "verification.h"

#include <QStringList>
#include <gtest/gtest.h>

using actions::ActionPlan;
using actions::BulkAction;

namespace {

// "User Mailboxes" rows: column 6 the archive flag, 10 the disconnect reason, 11 the GUID.
struct Row {
    const char* archive;
    const char* reason;
};

quoting::SelectedRows rowsOf(const std::vector<Row>& rows)
{
    return {static_cast<int>(rows.size()), [rows](int r, int c) {
                if (c == 6)
                    return QString::fromLatin1(rows[r].archive);
                if (c == 10)
                    return QString::fromLatin1(rows[r].reason);
                return QStringLiteral("v%1-%2").arg(r).arg(c);
            }};
}

TEST(ActionsSafety, DeleteRefusesAnyConnectedArchiveRow)
{
    const struct {
        const char* name;
        std::vector<Row> rows;
        bool refused;
    } cases[] = {
        {"primary and its archive", {{"False", ""}, {"True", ""}}, true},
        {"archive alone", {{"True", ""}}, true},
        {"archive last of many", {{"False", ""}, {"False", "SoftDeleted"}, {"True", ""}}, true},
        // A disconnected archive is purged from its database by its own GUID, not resolved to a user.
        {"disconnected archive", {{"True", "Disabled"}}, false},
        {"primaries only", {{"False", ""}, {"False", "SoftDeleted"}}, false},
        {"flag in another case", {{"true", ""}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionPlan plan = actions::planAction({BulkAction::D1, {}, rowsOf(c.rows), -1, QString()});
        if (c.refused) {
            EXPECT_EQ(plan.kind, ActionPlan::Kind::Refused);
            EXPECT_EQ(plan.error, QStringLiteral("Archive mailboxes are deleted together with their user's mailbox.\n"
                                                 "Please, deselect the archive rows and try again."));
            EXPECT_FALSE(plan.confirmation) << "refused before anything is asked";
            EXPECT_TRUE(plan.bodyLines.isEmpty());
        } else {
            EXPECT_EQ(plan.kind, ActionPlan::Kind::Run);
        }
    }
}

TEST(ActionsSafety, EveryActionReadsBackItsRowsFromItsOwnArrays)
{
    actions::ModeWords words;
    words.MountMode = QStringLiteral("dismount");
    words.CircularLoggingMode = QStringLiteral("enablecircual");
    words.ComponentMode = QStringLiteral("component");
    words.MoveRequestMode = QStringLiteral("delet");
    const std::vector<Row> one{{"False", ""}};
    const std::vector<Row> many(1000, Row{"False", ""});
    for (BulkAction action : {BulkAction::M2, BulkAction::E1, BulkAction::S2, BulkAction::D1, BulkAction::E2,
                              BulkAction::D2, BulkAction::R1}) {
        SCOPED_TRACE(static_cast<int>(action));
        const QString folder = QStringLiteral("\\\\fs01\\pst");
        const ActionPlan small = actions::planAction({action, words, rowsOf(one), -1, folder});
        const ActionPlan large = actions::planAction({action, words, rowsOf(many), -1, folder});
        ASSERT_EQ(small.kind, ActionPlan::Kind::Run);
        // The check is the same few lines whatever the selection: it walks the arrays the body built.
        EXPECT_EQ(small.checkLines, large.checkLines);
        EXPECT_FALSE(small.checkLines.join(u'\n').contains(QStringLiteral("v0-")));
        // The read-back is the body's finally, so it also runs after an error or a Stop ended the body.
        const QStringList body = large.scriptBody().text();
        const qsizetype caught = body.indexOf(QStringLiteral("} catch { $stopped = $_; $bodyEnded = $true; $_ }"));
        ASSERT_GT(caught, large.bodyLines.size());
        EXPECT_EQ(body.mid(caught + 1, 3),
                  QStringList({QStringLiteral("} finally {"), QStringLiteral("$halted = -not $bodyEnded"),
                               QStringLiteral("& {")}));
        EXPECT_EQ(body.mid(caught + 4, large.checkLines.size()), large.checkLines);
        EXPECT_EQ(body.constLast(), runs::outcomeLine()) << "the outcome line still comes last";
        EXPECT_TRUE(large.checkLines.join(u'\n').contains(
            QStringLiteral("\"Done: $($rows - $notDone.Count) of $allRows rows.\"")));
    }
}

TEST(ActionsSafety, ASessionThatDidNotOpenIsToldByServer)
{
    runs::Outcome outcome;
    outcome.status = runs::Outcome::Status::EndedWithErrors;
    outcome.exitCode = envelope::SessionNotOpenedExitCode;
    const QString server = QStringLiteral("EXSRV09.corp.example.com");
    const runs::OutcomeReport report = runs::reportFor(outcome, QStringLiteral("done"), false, server);
    EXPECT_EQ(report.box, runs::OutcomeReport::Box::Warning);
    EXPECT_EQ(report.text, QStringLiteral("The Exchange session could not be opened on EXSRV09.corp.example.com.\n"
                                          "Please, see the powershell log for the reason."));
    // Without a WSMan client the session cannot open either; that reason is the one told.
    EXPECT_EQ(runs::reportFor(outcome, QStringLiteral("done"), true, server).text, runs::noWsmanClientMessage());
    outcome.exitCode = 1;
    EXPECT_EQ(runs::reportFor(outcome, QStringLiteral("done"), false, server).text, runs::endedWithErrorsMessage());
    // A missing result file after a session failure (the refresh) is still the session's failure.
    outcome.status = runs::Outcome::Status::Failed;
    outcome.exitCode = envelope::SessionNotOpenedExitCode;
    EXPECT_TRUE(runs::sessionNotOpened(outcome));
}

} // namespace
