// A run that cannot do its whole work is never a success: a session that lacks a cmdlet or a
// parameter stops before any change, a terminating error half-way still reads back what changed,
// a prompt fails instead of waiting, the user's profile does not run, and the session speaks en-US.
// The console is driven as a user drives it, on the simulated organisation.
#include "sim_window_test.h"

#include "command_check.h"
#include "test_env.h"
#include "test_run.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString EndedWithErrors =
    QStringLiteral("The job ended with errors.\nPlease, see the powershell log for more information.");

class Stops : public SimWindowTest {
protected:
    QString log() const { return form->Memo1->toPlainText(); }

    // Changes the organisation's state file as an administrator's organisation would differ.
    void editState(const std::function<void(QJsonObject&)>& edit)
    {
        QJsonObject state = org.state();
        edit(state);
        QFile file(org.statePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(state).toJson());
    }

    QJsonObject database(const QString& name)
    {
        for (const auto& d : org.state()[QStringLiteral("databases")].toArray())
            if (d.toObject()[QStringLiteral("name")].toString() == name)
                return d.toObject();
        return {};
    }
};

TEST_F(Stops, AnExportWithoutItsRoleStopsBeforeAnyRequest)
{
    editState([](QJsonObject& s) {
        s[QStringLiteral("administratorRoles")] = QJsonArray{QStringLiteral("Organization Management")};
    });
    query(2, true);
    const qsizetype requestsBefore = org.state()[QStringLiteral("exportRequests")].toArray().size();
    pick({rowWhere(0, QStringLiteral("Bob Jones")), rowWhere(0, QStringLiteral("Anna Schmidt"))});
    dialogs().answerInput(QStringLiteral("\\\\fs01\\pst"));
    choose(form->E2);
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")),
              QStringList({runs::missingCommandMessage(QStringLiteral("New-MailboxExportRequest"), FirstServer)}))
        << log().toStdString();
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("Missing from the Exchange session: New-MailboxExportRequest")));
    EXPECT_EQ(org.state()[QStringLiteral("exportRequests")].toArray().size(), requestsBefore);
    EXPECT_TRUE(org.calls(QStringLiteral("New-MailboxExportRequest")).isEmpty());
    EXPECT_EQ(org.calls(QStringLiteral("Remove-PSSession")).size(), 1) << "the session is still removed";
}

TEST_F(Stops, AParameterTheRolesTrimStopsTheRealAndTheTestRun)
{
    editState([](QJsonObject& s) {
        s[QStringLiteral("parametersNotGranted")] = QJsonArray{QStringLiteral("Remove-Mailbox -Permanent")};
    });
    query(2, true);
    const int kevin = rowWhere(0, QStringLiteral("Kevin White"));
    const int jean = rowWhere(0, QStringLiteral("Jean Martin"));
    const QString expected = runs::missingCommandMessage(QStringLiteral("Remove-Mailbox -Permanent"), FirstServer);
    for (const bool testRun : {true, false}) {
        pick({kevin, jean});
        if (testRun)
            dialogs().answerTestRun();
        else
            dialogs().answerConfirm(true);
        choose(form->D1);
        EXPECT_EQ(dialogs().texts(QStringLiteral("warning")),
                  QStringList({testRun ? runs::testRunNothingChangedLine() + u'\n' + expected : expected}))
            << log().toStdString();
        EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
        // Neither the connected mailbox nor the soft-deleted one was touched.
        EXPECT_TRUE(org.calls(QStringLiteral("Remove-Mailbox")).isEmpty());
        EXPECT_TRUE(org.calls(QStringLiteral("Remove-StoreMailbox")).isEmpty());
        dialogs().clear();
        org.clearJournal();
    }
    bool kevinThere = false;
    for (const auto& m : org.state()[QStringLiteral("mailboxes")].toArray())
        kevinThere = kevinThere || m.toObject()[QStringLiteral("displayName")].toString() == u"Kevin White";
    EXPECT_TRUE(kevinThere);
}

TEST_F(Stops, ATerminatingErrorHalfWayStillReadsBackAndIsNoSuccess)
{
    query(0);
    pick({rowWhere(0, QStringLiteral("DB01")), rowWhere(0, QStringLiteral("DB02"))});
    // The second Exchange call (DB02's dismount) ends with a terminating error.
    testenv::ScopedEnv fault("EXCHANGE_SIM_FAULT", QStringLiteral("stop-at-call:2"));
    dialogs().answerConfirm(true);
    choose(form->M2);
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({EndedWithErrors})) << log().toStdString();
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_FALSE(database(QStringLiteral("DB01"))[QStringLiteral("mounted")].toBool(true));
    EXPECT_TRUE(database(QStringLiteral("DB02"))[QStringLiteral("mounted")].toBool(false));
    // The read-back ran after the stop and tells which row changed.
    EXPECT_TRUE(log().contains(QStringLiteral("Done: 1 of 2 rows."))) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("DB02: still mounted"))) << log().toStdString();
    EXPECT_EQ(org.calls(QStringLiteral("Remove-PSSession")).size(), 1);
}

TEST_F(Stops, AQueryStoppedHalfWayLoadsNothing)
{
    // The OU list streams Get-Mailbox into Get-MailboxStatistics and Export-Csv; the fifth call stops.
    const QString ou = QStringLiteral("OU=Europe,DC=corp,DC=example,DC=com");
    const auto run = [&] {
        form->ComboBox2->setCurrentIndex(2);
        form->ComboBox2Select();
        form->CBOU->setEditText(ou);
        form->BtnStartClick();
    };
    run();
    const int whole = grid().dataRowCount();
    ASSERT_GT(whole, 5) << log().toStdString();
    dialogs().clear();
    testenv::ScopedEnv fault("EXCHANGE_SIM_FAULT", QStringLiteral("stop-at-call:5"));
    run();
    EXPECT_EQ(grid().dataRowCount(), 0) << "part of a result is not loaded as if it were all";
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({runs::queryStoppedMessage()}))
        << log().toStdString();
    EXPECT_EQ(form->Records_found->text(), QStringLiteral("Items count: no results"));
}

TEST_F(Stops, AMountThatWouldPromptFailsInsteadOfWaiting)
{
    editState([](QJsonObject& s) {
        QJsonArray databases = s[QStringLiteral("databases")].toArray();
        for (int i = 0; i < databases.size(); ++i) {
            QJsonObject d = databases[i].toObject();
            if (d[QStringLiteral("name")].toString() == u"DB02") {
                d[QStringLiteral("mounted")] = false;
                d[QStringLiteral("missingLogs")] = true;
                databases[i] = d;
            }
        }
        s[QStringLiteral("databases")] = databases;
    });
    query(0);
    pick({rowWhere(0, QStringLiteral("DB02"))});
    dialogs().answerConfirm(true);
    choose(form->M2);
    EXPECT_EQ(form->M2->text(), QStringLiteral("Mount database"));
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")), QStringList({EndedWithErrors})) << log().toStdString();
    EXPECT_FALSE(database(QStringLiteral("DB02"))[QStringLiteral("mounted")].toBool(true));
    EXPECT_TRUE(log().contains(QStringLiteral("NonInteractive mode"))) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("DB02: not mounted"))) << log().toStdString();
}

TEST_F(Stops, AProfileThatOpensItsOwnSessionDoesNotRun)
{
    // Administrators commonly connect to Exchange from their profile; it must not run inside a run,
    // where its session would never be closed (Exchange allows a user 18 open shells).
    QTemporaryDir config;
    QDir(config.path()).mkpath(QStringLiteral("powershell"));
    testenv::writeAll(config.filePath(QStringLiteral("powershell/profile.ps1")),
                      "$profileSession = New-PSSession -ConfigurationName Microsoft.Exchange -ConnectionUri "
                      "http://EXSRV01/powershell\r\nImport-PSSession $profileSession | Out-Null\r\n"
                      "$ErrorActionPreference = 'Stop'\r\n");
    testenv::ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
    for (int i = 0; i < 25; ++i) {
        execute(0, false);
        ASSERT_GT(grid().dataRowCount(), 0) << "query " << i + 1 << "\n" << log().toStdString();
    }
    EXPECT_EQ(org.calls(QStringLiteral("New-PSSession")).size(), 25) << "only the console's own sessions";
}

TEST_F(Stops, ATestRunCountsItsRowsUnderAGermanClient)
{
    // The server speaks the session's UI language; the console asks for en-US, whose "What if:" it counts.
    testenv::ScopedEnv culture("LC_ALL", QStringLiteral("de_DE.UTF-8"));
    query(0);
    pick({rowWhere(0, QStringLiteral("DB01")), rowWhere(0, QStringLiteral("DB02"))});
    dialogs().answerTestRun();
    choose(form->M2);
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")), QStringList({runs::testRunFinishedMessage(2, 2)}))
        << log().toStdString();
    EXPECT_TRUE(database(QStringLiteral("DB01"))[QStringLiteral("mounted")].toBool(false));
}

} // namespace
