// Read-backs that cannot say the wrong thing: component entries that arrive as text, mailboxes that
// Get-Mailbox never finds, a cancelled move that takes a moment to go, and completed move requests
// where an Exchange 2010 server remains. The console is driven as a user drives it.
#include "move_request_refusal.h"
#include "sim_window_test.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const QString EndedWithErrors =
    QStringLiteral("The job ended with errors.\nPlease, see the powershell log for more information.");

class Readback : public SimWindowTest {
protected:
    QString log() const { return form->Memo1->toPlainText(); }
    // The log's lines from "Done: " on: the count and one line per row not done.
    QStringList report() const
    {
        QStringList lines;
        for (const QString& line : log().split(u'\n'))
            if (line.trimmed().startsWith(QStringLiteral("Done: ")) || !lines.isEmpty())
                if (!line.trimmed().isEmpty())
                    lines << line.trimmed();
        return lines;
    }
    int rowOf(const QString& server, const QString& component)
    {
        for (int r = 0; r < grid().dataRowCount(); ++r)
            if (grid().cellText(r, 0).startsWith(server, Qt::CaseInsensitive) && grid().cellText(r, 1) == component)
                return r;
        ADD_FAILURE() << "no row " << server.toStdString() << " " << component.toStdString();
        return -1;
    }
    bool hasMailbox(const QString& alias) const
    {
        for (const auto& m : org.state()[QStringLiteral("mailboxes")].toArray())
            if (m.toObject()[QStringLiteral("alias")].toString() == alias)
                return true;
        return false;
    }
    QStringList removedMoveRequests() const
    {
        QStringList ids;
        for (const auto& call : org.calls(QStringLiteral("Remove-MoveRequest")))
            ids << call.toObject()[QStringLiteral("parameters")].toObject()[QStringLiteral("Identity")].toString();
        return ids;
    }
};

// The remote session delivers the requesters' entries as text: the log shows them as they came.
TEST_F(Readback, AComponentStillHeldNamesItsHolderFromTheEntries)
{
    struct Case {
        const char* server;
        const char* component;
        QStringList expected; // pieces of the row's line
    };
    const Case cases[] = {
        {"EXSRV02",
         "ImapProxy",
         {QStringLiteral("exsrv02.corp.example.com ImapProxy: still Inactive"),
          QStringLiteral("local states [Requester:Maintenance] [State:Inactive]"),
          QStringLiteral("remote states [Requester:Maintenance] [State:Inactive]")}},
        // Held by no requester of its own: the whole server is offline.
        {"EXSRV03", "ImapProxy", {QStringLiteral("the server is offline (ServerWideOffline Inactive)")}},
    };
    for (const Case& c : cases) {
        query(1, true);
        pick({rowOf(QString::fromLatin1(c.server), QString::fromLatin1(c.component))});
        dialogs().answerConfirm(true);
        choose(form->S2);
        EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({EndedWithErrors}));
        const QStringList lines = report();
        ASSERT_EQ(lines.size(), 2) << log().toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Done: 0 of 1 rows."));
        for (const QString& piece : c.expected)
            EXPECT_TRUE(lines[1].contains(piece)) << lines[1].toStdString() << "\nlacks " << piece.toStdString();
    }
}

// Get-Mailbox never finds arbitration or system mailboxes, so their failed removal must not count.
TEST_F(Readback, AStoreMailboxWhoseRemovalFailsIsNotDone)
{
    for (const QString name : {QStringLiteral("Microsoft Exchange Approval Assistant"),
                               QStringLiteral("SystemMailbox{1bd94937-598f-5b36-9c78-fbf2707384b0}")}) {
        query(2, true);
        pick({rowWhere(0, name)});
        dialogs().answerConfirm(true);
        choose(form->D1);
        EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({EndedWithErrors})) << name.toStdString();
        EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
        const QStringList lines = report();
        ASSERT_EQ(lines.size(), 2) << log().toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Done: 0 of 1 rows."));
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral(": its removal failed"))) << lines[1].toStdString();
    }
}

// Exchange cancels a running move a moment after Remove-MoveRequest returns.
TEST_F(Readback, ACancelledRunningMoveIsReadAgainBeforeItIsReported)
{
    struct Case {
        const char* delay;
        bool done;
    };
    for (const Case c : {Case{"2", true}, Case{"30", false}}) {
        testenv::ScopedEnv delay("EXCHANGE_SIM_MOVE_REMOVAL_DELAY", QString::fromLatin1(c.delay));
        query(3);
        pick({rowWhere(1, QStringLiteral("ilarsen"))});
        dialogs().answerConfirm(true);
        choose(form->D2);
        EXPECT_EQ(form->D2->text(), QStringLiteral("Cancel move"));
        if (c.done) {
            EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
                      QStringList({QStringLiteral("The selected move requests were successfully canceled!")}))
                << log().toStdString();
            EXPECT_EQ(report(), QStringList({QStringLiteral("Done: 1 of 1 rows.")}));
        } else {
            // The retry is bounded: a request that stays is reported.
            EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({EndedWithErrors}));
            ASSERT_EQ(report().size(), 2) << log().toStdString();
            EXPECT_TRUE(report()[1].endsWith(QStringLiteral("move request still there (InProgress)")))
                << report()[1].toStdString();
        }
        org.useExchange2010(); // the next case cancels the same request again
    }
}

// Clearing a completed Exchange 2010 move with a newer server's cmdlet could delete the moved mailbox.
TEST_F(Readback, CompletedMovesAreRefusedWhereExchange2010Remains)
{
    org.useExchange2010();
    for (const bool testRun : {true, false}) {
        query(3);
        const QStringList aliases{QStringLiteral("wlegacy"), QStringLiteral("jmartin"), QStringLiteral("dthomas"),
                                  QStringLiteral("hbecker")};
        QList<int> rows;
        for (const QString& alias : aliases)
            rows << rowWhere(1, alias);
        pick(rows);
        if (testRun)
            dialogs().answerTestRun();
        else
            dialogs().answerConfirm(true);
        choose(form->D2);
        EXPECT_EQ(dialogs().texts(QStringLiteral("error")), QStringList({actions::exchange2010RefusalMessage()}))
            << log().toStdString();
        EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
        EXPECT_TRUE(hasMailbox(QStringLiteral("wlegacy"))) << "the moved mailbox is still there";
        // Only the rows that are not completed reached Remove-MoveRequest.
        EXPECT_EQ(removedMoveRequests(), QStringList({QStringLiteral("dthomas"), QStringLiteral("hbecker")}));
        if (!testRun) {
            const QStringList lines = report();
            ASSERT_EQ(lines.size(), 3) << log().toStdString();
            EXPECT_EQ(lines[0], QStringLiteral("Done: 2 of 4 rows."));
            QStringList refused = lines.mid(1);
            refused.sort();
            const QString reason =
                QStringLiteral(": not deleted, completed while the organisation still has an Exchange 2010 server");
            EXPECT_EQ(refused, QStringList({QStringLiteral("jmartin") + reason, QStringLiteral("wlegacy") + reason}));
            EXPECT_EQ(org.state()[QStringLiteral("moveRequests")].toArray().size(), 4);
        }
    }
}

} // namespace
