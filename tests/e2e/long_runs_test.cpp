// Long runs on the large simulated organisation with Exchange's time per call (EXCHANGE_SIM_COSTS):
// the wait bar's progress, and the user's Stop, which PowerShell takes as Ctrl+C, so its finally
// blocks run (the read-back, the session's removal) before it ends.
#include "audit_file.h"
#include "outcome.h"
#include "sim_window_test.h"
#include "wait_bar.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

class LongRuns : public SimWindowTest {
protected:
    // Exchange's figures for every cmdlet the runs call (tools/exchange-sim/src/Costs.cs).
    testenv::ScopedEnv costs{"EXCHANGE_SIM_COSTS", QStringLiteral("exchange")};

    void SetUp() override
    {
        org.useLargeOu();
        SimWindowTest::SetUp();
    }

    // Calls `then` from the run's event loop once `ready` holds, polling every 20 ms.
    void when(std::function<bool()> ready, std::function<void()> then)
    {
        auto* poll = new QTimer(form.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, ready = std::move(ready), then = std::move(then)] {
            if (!ready())
                return;
            poll->stop();
            poll->deleteLater();
            then();
        });
        poll->start(20);
    }

    QString waitLine() const { return form->waitBar()->text()->text(); }

    // The user's shells the organisation still counts as open.
    qsizetype openSessions() const
    {
        QFile file(org.statePath() + QStringLiteral(".sessions"));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return QJsonDocument::fromJson(file.readAll()).array().size();
    }

    QStringList leftInTmp() const
    {
        return QDir(org.tmpPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

    void executeOnBulk()
    {
        form->ComboBox2->setCurrentIndex(2); // User Mailboxes
        form->ComboBox2Select();
        form->CBOU->setEditText(SimOrg::LargeOuDn);
        form->BtnStartClick();
    }
};

// The OU's mailbox list streams into Export-Csv, one Get-MailboxStatistics per mailbox: the wait bar
// counts the rows written so far; Stop (the button or Escape) ends the run with its session removed
// and leaves the grid empty.
TEST_F(LongRuns, AStoppedQueryLoadsNothingAndRemovesItsSession)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Stop button");
        org.clearJournal();
        dialogs().clear();
        QStringList seen;
        bool stopVisible = false;
        when(
            [&] {
                seen << waitLine();
                static const QRegularExpression rows(QStringLiteral(", ([1-9][0-9,]*) rows so far$"));
                return rows.match(waitLine()).hasMatch();
            },
            [&] {
                stopVisible = form->waitBar()->stopButton()->isVisible();
                if (escape)
                    QTest::keyClick(form.get(), Qt::Key_Escape);
                else
                    QTest::mouseClick(form->waitBar()->stopButton(), Qt::LeftButton);
            });
        executeOnBulk();

        EXPECT_TRUE(stopVisible);
        ASSERT_FALSE(seen.isEmpty());
        static const QRegularExpression progress(
            QStringLiteral("^Executing your query\\.\\.\\. \\d+:\\d\\d(, [0-9,]+ rows so far)?$"));
        for (const QString& line : seen)
            EXPECT_TRUE(progress.match(line).hasMatch() || line == u"Executing your query...") << line.toStdString();
        EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
                  QStringList({QStringLiteral("The query was stopped.")}));
        EXPECT_TRUE(dialogs().texts(QStringLiteral("warning")).isEmpty());
        EXPECT_EQ(grid().dataRowCount(), 0) << "a part of the result was loaded";
        EXPECT_EQ(form->Records_found->text(), QStringLiteral("Items count: no results"));
        EXPECT_FALSE(form->waitBar()->stopButton()->isVisible());
        // Stopped part-way, and not killed: the finally removed the session.
        EXPECT_LT(org.calls(QStringLiteral("Get-MailboxStatistics")).size(), SimOrg::LargeOuMailboxes);
        EXPECT_EQ(org.calls(QStringLiteral("Remove-PSSession")).size(), 1) << form->Memo1->toPlainText().toStdString();
        EXPECT_EQ(openSessions(), 0);
        EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(u' ').toStdString();
    }
}

// "Delete mailboxes" over the whole OU, stopped after a few removals: the read-back in the script's
// finally reads the rows the body reached, and what it reports done is exactly what the organisation
// lost; the audit record says "stopped" with those rows.
TEST_F(LongRuns, AStoppedActionReportsExactlyTheRowsItChanged)
{
    {
        testenv::ScopedEnv fast("EXCHANGE_SIM_COSTS", std::nullopt);
        executeOnBulk();
    }
    const int rows = grid().dataRowCount();
    ASSERT_EQ(rows, SimOrg::LargeOuMailboxes) << form->Memo1->toPlainText().toStdString();
    org.clearJournal();
    dialogs().clear();
    grid().selectAllRows();
    QStringList seen;
    when(
        [&] {
            seen << waitLine();
            return org.calls(QStringLiteral("Remove-Mailbox")).size() >= 5;
        },
        [&] { QTest::mouseClick(form->waitBar()->stopButton(), Qt::LeftButton); });
    dialogs().answerConfirm(true);
    choose(form->D1);

    // What the organisation lost.
    QSet<QString> left;
    for (const QJsonValue& m : org.state().value(QStringLiteral("mailboxes")).toArray())
        left.insert(m.toObject().value(QStringLiteral("alias")).toString());
    int removed = 0;
    for (int i = 1; i <= SimOrg::LargeOuMailboxes; ++i)
        removed += !left.contains(QStringLiteral("bulk%1").arg(i, 4, 10, QLatin1Char('0')));
    ASSERT_GT(removed, 0);
    ASSERT_LT(removed, rows);

    const QStringList log = form->Memo1->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.constLast(), runs::stoppedLine(removed, rows));
    EXPECT_TRUE(log.contains(QStringLiteral("Done: %1 of %2 rows.").arg(removed).arg(rows)))
        << form->Memo1->toPlainText().toStdString();
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({runs::stoppedMessage(removed, rows)}));
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_EQ(org.calls(QStringLiteral("Remove-PSSession")).size(), 1);
    EXPECT_EQ(openSessions(), 0);
    static const QRegularExpression progress(QStringLiteral("^We are deleting .* \\d+:\\d\\d$"));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const QString& l) { return progress.match(l).hasMatch(); }))
        << seen.join(u'\n').toStdString();

    const audit::History history = audit::readHistory(fs.auditFile);
    ASSERT_EQ(history.records.size(), 1);
    const audit::Record& record = history.records.front();
    EXPECT_EQ(record.status, QStringLiteral("stopped"));
    ASSERT_TRUE(record.tally.has_value());
    EXPECT_EQ(record.tally->done, removed);
    EXPECT_EQ(record.tally->total, rows);
}

} // namespace
