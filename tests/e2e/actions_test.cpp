// Bulk actions end to end: a query fills the grid from the simulated organisation, rows are picked
// as a user picks them, the action menu decides, and the journal shows what Exchange received.
#include "sim_window_test.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

class Actions : public SimWindowTest {
protected:
    QStringList journalValues(const QString& cmdlet, const QString& parameter)
    {
        QStringList out;
        for (const auto& call : org.calls(cmdlet))
            out << call.toObject()[QStringLiteral("parameters")].toObject()[parameter].toVariant().toString();
        return out;
    }

    void expectRestored()
    {
        EXPECT_TRUE(form->BtnStart->isEnabled());
        EXPECT_FALSE(form->isBusy());
        EXPECT_TRUE(QDir(org.tmpPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << "the run's folder and commands3.ps1 are gone";
    }
};

TEST_F(Actions, DismountTwoDatabasesThenMountThemAgain)
{
    query(0);
    pick({rowWhere(0, QStringLiteral("DB01")), rowWhere(0, QStringLiteral("DB02"))});
    EXPECT_EQ(form->PopupMenu1Popup(), true);
    EXPECT_EQ(form->M2->text(), QStringLiteral("Dismount databases"));
    dialogs().answerConfirm(true);
    choose(form->M2);
    EXPECT_EQ(dialogs().texts(QStringLiteral("confirm")),
              QStringList({QStringLiteral("Do you really want to dismount selected databases?")}));
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
              QStringList({QStringLiteral("The selected databases were successfully dismounted!")}))
        << form->Memo1->toPlainText().toStdString();
    EXPECT_EQ(journalValues(QStringLiteral("Dismount-Database"), QStringLiteral("Identity")),
              QStringList({QStringLiteral("DB01"), QStringLiteral("DB02")}));
    expectRestored();

    query(0);
    EXPECT_EQ(grid().cellText(rowWhere(0, QStringLiteral("DB01")), 8), QStringLiteral("False"));
    EXPECT_EQ(grid().cellText(rowWhere(0, QStringLiteral("DB02")), 8), QStringLiteral("False"));
    // Sorted by name, descending: the lists follow what the grid shows.
    grid().sortByHeaderClick(0);
    grid().sortByHeaderClick(0);
    pick({rowWhere(0, QStringLiteral("DB01")), rowWhere(0, QStringLiteral("DB02"))});
    dialogs().answerConfirm(true);
    choose(form->M2);
    EXPECT_EQ(form->M2->text(), QStringLiteral("Mount databases"));
    EXPECT_EQ(journalValues(QStringLiteral("Mount-Database"), QStringLiteral("Identity")),
              QStringList({QStringLiteral("DB02"), QStringLiteral("DB01")}));
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
              QStringList({QStringLiteral("The selected databases were successfully mounted!")}));
}

TEST_F(Actions, CircularLoggingBothWays)
{
    query(0);
    pick({rowWhere(0, QStringLiteral("DB01"))});
    dialogs().answerConfirm(true);
    choose(form->E1);
    EXPECT_EQ(form->E1->text(), QStringLiteral("Enable circual logging"));
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
              QStringList({QStringLiteral("The circual logging were successfully enabled on selected databases!")}));
    const QJsonArray set = org.calls(QStringLiteral("Set-MailboxDatabase"));
    ASSERT_EQ(set.size(), 1);
    const QJsonObject parameters = set[0].toObject()[QStringLiteral("parameters")].toObject();
    EXPECT_EQ(parameters[QStringLiteral("Identity")].toVariant().toString(), QStringLiteral("DB01"));
    EXPECT_EQ(parameters[QStringLiteral("CircularLoggingEnabled")].toVariant().toString(), QStringLiteral("true"));

    query(0);
    EXPECT_EQ(grid().cellText(rowWhere(0, QStringLiteral("DB01")), 7), QStringLiteral("True"));
    pick({rowWhere(0, QStringLiteral("DB01"))});
    dialogs().answerConfirm(true);
    choose(form->E1);
    EXPECT_EQ(form->E1->text(), QStringLiteral("Disable circual logging"));
    query(0);
    EXPECT_EQ(grid().cellText(rowWhere(0, QStringLiteral("DB01")), 7), QStringLiteral("False"));
}

TEST_F(Actions, StartComponentsOfTwoServersPairsServerAndComponent)
{
    query(1, true);
    int hub2 = -1, offline3 = -1;
    for (int r = 0; r < grid().dataRowCount(); ++r) {
        if (grid().cellText(r, 0).startsWith(QStringLiteral("EXSRV02"), Qt::CaseInsensitive) &&
            grid().cellText(r, 1) == QStringLiteral("HubTransport"))
            hub2 = r;
        if (grid().cellText(r, 0).startsWith(QStringLiteral("EXSRV03"), Qt::CaseInsensitive) &&
            grid().cellText(r, 1) == QStringLiteral("FrontendTransport"))
            offline3 = r;
    }
    ASSERT_GE(hub2, 0);
    ASSERT_GE(offline3, 0);
    pick({hub2, offline3});
    dialogs().answerConfirm(true);
    choose(form->S2);
    EXPECT_EQ(form->S2->text(), QStringLiteral("Start components"));
    const QJsonArray calls = org.calls(QStringLiteral("Set-ServerComponentState"));
    ASSERT_EQ(calls.size(), 2) << form->Memo1->toPlainText().toStdString();
    QStringList pairs;
    for (const auto& call : calls) {
        const QJsonObject p = call.toObject()[QStringLiteral("parameters")].toObject();
        pairs << p[QStringLiteral("Identity")].toVariant().toString() + u'/' +
                     p[QStringLiteral("Component")].toString() + u'/' +
                     p[QStringLiteral("Requester")].toVariant().toString() + u'/' +
                     p[QStringLiteral("State")].toVariant().toString();
    }
    EXPECT_EQ(pairs,
              QStringList({grid().cellText(hub2, 0) + QStringLiteral("/HubTransport/HealthApi/Active"),
                           grid().cellText(offline3, 0) + QStringLiteral("/FrontendTransport/HealthApi/Active")}));
    expectRestored(); // commands3.ps1 is not left behind by this action either
}

TEST_F(Actions, MoveRequestsDeleteAFinishedAndCancelARunningOne)
{
    query(3);
    const int finished = rowWhere(4, QStringLiteral("100"));
    int running = -1;
    for (int r = 0; r < grid().dataRowCount(); ++r)
        if (grid().cellText(r, 4) != QStringLiteral("100"))
            running = r;
    ASSERT_GE(running, 0);
    const QString finishedAlias = grid().cellText(finished, 1);
    const QString runningAlias = grid().cellText(running, 1);

    pick({running});
    dialogs().answerConfirm(true);
    choose(form->D2);
    EXPECT_EQ(form->D2->text(), QStringLiteral("Cancel move"));
    EXPECT_EQ(dialogs().texts(QStringLiteral("confirm")),
              QStringList({QStringLiteral("Do you really want to cancel move requests?")}));
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
              QStringList({QStringLiteral("The selected move requests were successfully canceled!")}));

    dialogs().clear();
    pick({finished});
    dialogs().answerConfirm(true);
    choose(form->D2);
    EXPECT_EQ(form->D2->text(), QStringLiteral("Delete move request"));
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
              QStringList({QStringLiteral("The selected move requests were successfully deleted!")}));
    EXPECT_EQ(journalValues(QStringLiteral("Remove-MoveRequest"), QStringLiteral("Identity")),
              QStringList({runningAlias, finishedAlias}));
}

TEST_F(Actions, RemoveTwoDelegationsOfOneMailbox)
{
    query(4);
    const int a = rowWhere(0, QStringLiteral("CORP\\asmith"));
    const int b = rowWhere(0, QStringLiteral("CORP\\bjones"));
    ASSERT_EQ(grid().cellText(a, 1), grid().cellText(b, 1));
    pick({a, b});
    dialogs().answerConfirm(true);
    choose(form->R1);
    EXPECT_EQ(form->R1->text(), QStringLiteral("Disable mailboxes delegations"));
    EXPECT_EQ(journalValues(QStringLiteral("Remove-MailboxPermission"), QStringLiteral("User")),
              QStringList({QStringLiteral("CORP\\asmith"), QStringLiteral("CORP\\bjones")}));
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
              QStringList({QStringLiteral("Delegations of selected mailboxes were successfully deleted!")}));
    query(4);
    for (int r = 0; r < grid().dataRowCount(); ++r)
        EXPECT_FALSE(grid().cellText(r, 0) == QStringLiteral("CORP\\asmith") &&
                     grid().cellText(r, 1) == grid().cellText(b, 1));
}

TEST_F(Actions, ExportAPrimaryAndAnArchiveToTheUncFolder)
{
    query(2, true);
    // A user's primary mailbox and its archive (the store also lists system mailboxes).
    const int primary = rowWhere(0, QStringLiteral("Bob Jones"));
    const int archive = rowWhere(0, QStringLiteral("In-Place Archive - Bob Jones"));
    ASSERT_GE(primary, 0);
    ASSERT_GE(archive, 0);
    ASSERT_EQ(grid().cellText(archive, 6), QStringLiteral("True"));
    pick({primary, archive});
    dialogs().answerInput(QStringLiteral("\\\\fs01\\pst\\"));
    choose(form->E2);
    const QJsonArray calls = org.calls(QStringLiteral("New-MailboxExportRequest"));
    ASSERT_EQ(calls.size(), 2) << form->Memo1->toPlainText().toStdString();
    const QJsonObject first = calls[0].toObject()[QStringLiteral("parameters")].toObject();
    const QJsonObject second = calls[1].toObject()[QStringLiteral("parameters")].toObject();
    EXPECT_EQ(first[QStringLiteral("FilePath")].toString(),
              QStringLiteral("\\\\fs01\\pst\\") + grid().cellText(primary, 0).trimmed() + QStringLiteral(".pst"));
    EXPECT_EQ(second[QStringLiteral("FilePath")].toString(),
              QStringLiteral("\\\\fs01\\pst\\") + grid().cellText(archive, 0).trimmed() + QStringLiteral(".pst"));
    EXPECT_EQ(first[QStringLiteral("Mailbox")].toVariant().toString(), grid().cellText(primary, 11));
    EXPECT_FALSE(first.contains(QStringLiteral("IsArchive")));
    EXPECT_TRUE(second.contains(QStringLiteral("IsArchive")));
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
              QStringList({QStringLiteral("Selected mailboxes were successfully added to export query!\nSee the target "
                                          "folder for PST files being created.")}))
        << form->Memo1->toPlainText().toStdString();

    // A folder that is not a UNC path is refused before anything runs.
    dialogs().clear();
    org.clearJournal();
    dialogs().answerInput(QStringLiteral("C:\\pst"));
    choose(form->E2);
    EXPECT_EQ(dialogs().texts(QStringLiteral("error")),
              QStringList({QStringLiteral("You must provide the UNC path to folder!")}));
    EXPECT_TRUE(org.journal().isEmpty());
    expectRestored();
}

TEST_F(Actions, DeleteAConnectedAndASoftDeletedMailboxInOneRun)
{
    query(2, true);
    const int connected = rowWhere(0, QStringLiteral("Kevin White"));
    const int softDeleted = rowWhere(0, QStringLiteral("Jean Martin"));
    ASSERT_GE(connected, 0);
    ASSERT_GE(softDeleted, 0);
    ASSERT_TRUE(grid().cellText(connected, 10).isEmpty());
    ASSERT_EQ(grid().cellText(softDeleted, 10), QStringLiteral("SoftDeleted"));
    pick({connected, softDeleted});
    dialogs().answerConfirm(true);
    choose(form->D1);
    EXPECT_EQ(
        dialogs().texts(QStringLiteral("confirm")),
        QStringList({QStringLiteral("Do you really want to delete selected mailboxes?\nThe user AD account will be "
                                    "also deleted!")}));
    EXPECT_EQ(journalValues(QStringLiteral("Remove-Mailbox"), QStringLiteral("Identity")),
              QStringList({grid().cellText(connected, 11)}));
    const QJsonArray purged = org.calls(QStringLiteral("Remove-StoreMailbox"));
    ASSERT_EQ(purged.size(), 1) << form->Memo1->toPlainText().toStdString();
    const QJsonObject p = purged[0].toObject()[QStringLiteral("parameters")].toObject();
    EXPECT_EQ(p[QStringLiteral("Identity")].toVariant().toString(), grid().cellText(softDeleted, 11));
    EXPECT_EQ(p[QStringLiteral("Database")].toVariant().toString(), grid().cellText(softDeleted, 2));
    EXPECT_EQ(p[QStringLiteral("MailboxState")].toVariant().toString(), QStringLiteral("SoftDeleted"));
    EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
              QStringList({QStringLiteral("The selected mailboxes were successfully deleted!")}))
        << form->Memo1->toPlainText().toStdString();
}

TEST_F(Actions, CancelAtTheConfirmationWritesAndRunsNothing)
{
    query(0);
    form->Memo1->setPlainText(QStringLiteral("kept"));
    pick({rowWhere(0, QStringLiteral("DB01"))});
    dialogs().answerConfirm(false);
    choose(form->M2);
    EXPECT_EQ(dialogs().texts(QStringLiteral("confirm")).size(), 1);
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_TRUE(org.journal().isEmpty());
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("kept"));
    expectRestored();
}

TEST_F(Actions, FailuresAreNeverReportedAsSuccess)
{
    query(3);
    const int row = rowWhere(4, QStringLiteral("100"));

    // An unknown server: PowerShell runs, the connection fails, one warning names the server.
    form->ComboBox1->addItem(QStringLiteral("nosuchserver.corp.example.com"));
    form->ComboBox1->setCurrentIndex(form->ComboBox1->count() - 1);
    pick({row});
    dialogs().answerConfirm(true);
    choose(form->D2);
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")),
              QStringList({QStringLiteral("The Exchange session could not be opened on nosuchserver.corp.example.com.\n"
                                          "Please, see the powershell log for the reason.")}));
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_TRUE(form->Memo1->toPlainText().contains(QStringLiteral("nosuchserver"))) << "PowerShell's own text";
    expectRestored();

    // A temporary folder that cannot be written: "Error!", the window restored.
    form->ComboBox1->setCurrentIndex(0);
    dialogs().clear();
    {
        testenv::ScopedEnv tmp("TMP", org.tmpPath() + QStringLiteral("/missing"));
        dialogs().answerConfirm(true);
        choose(form->D2);
    }
    EXPECT_EQ(dialogs().texts(QStringLiteral("error")), QStringList({QStringLiteral("Error!")}));
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    expectRestored();

    // PowerShell not on the search path: an error naming the program.
    dialogs().clear();
    org.clearJournal();
    {
        testenv::ScopedEnv path("PATH", QStringLiteral("/usr/bin:/bin"));
        dialogs().answerConfirm(true);
        choose(form->D2);
    }
    const QStringList errors = dialogs().texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error!\npwsh could not be started"))) << errors[0].toStdString();
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_TRUE(org.journal().isEmpty());
    expectRestored();
}

TEST_F(Actions, AnErrorIsShownWhileTheWaitIndicatorStillShows)
{
    query(3);
    pick({rowWhere(4, QStringLiteral("100"))});
    // What the user sees behind each box: the wait indicator and the Execute button.
    QStringList seen;
    dialogs().onShow = [&](const ScriptedDialogs::Shown& box) {
        if (box.kind != QLatin1String("confirm"))
            seen << box.kind + (form->isBusy() ? QStringLiteral(" busy") : QStringLiteral(" idle")) +
                        (form->BtnStart->isEnabled() ? QStringLiteral(" enabled") : QStringLiteral(" disabled"));
    };

    const struct {
        const char* name;
        const char* variable;
        QString value;
    } failures[] = {
        {"a temporary folder that cannot be written", "TMP", org.tmpPath() + QStringLiteral("/missing")},
        {"PowerShell not on the search path", "PATH", QStringLiteral("/usr/bin:/bin")},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        seen.clear();
        {
            testenv::ScopedEnv env(f.variable, f.value);
            dialogs().answerConfirm(true);
            choose(form->D2);
        }
        EXPECT_EQ(seen, QStringList({QStringLiteral("error busy disabled")}));
        expectRestored();
    }

    // A success is told once the window is back.
    seen.clear();
    dialogs().answerConfirm(true);
    choose(form->D2);
    EXPECT_EQ(seen, QStringList({QStringLiteral("information idle enabled")}));
    dialogs().onShow = nullptr;
}

} // namespace

namespace {

// Values that directory and Exchange data may hold: every quote kind, expansions, separators,
// line breaks, long values, right-to-left and CJK scripts. Each must reach its cmdlet unchanged.
QStringList hostileCorpus()
{
    const QStringList payloads = {
        QStringLiteral("O'Brien"),
        QStringLiteral("\u2018left\u2019 \u201Alow\u201B"),
        QStringLiteral("\"double\""),
        QStringLiteral("\u201Csmart\u201D \u201Elow\u201D"),
        QStringLiteral("$(Write-Output PWNED)"),
        QStringLiteral("${env:PATH}"),
        QStringLiteral("$x $null $true"),
        QStringLiteral("`n`t``"),
        QStringLiteral("a;b; Remove-Mailbox -Identity victim -Confirm:$False"),
        QStringLiteral("-Confirm:$True"),
        QStringLiteral("--% stop parsing"),
        QStringLiteral("@(1,2) @{a=1}"),
        QStringLiteral("line one\r\nline two"),
        QStringLiteral("unix\nbreak"),
        QStringLiteral("tab\there"),
        QStringLiteral("' + (Write-Output PWNED) + '"),
        QStringLiteral("\" + $(Write-Output PWNED) + \""),
        QStringLiteral("#comment <# block #>"),
        QStringLiteral("} { ) ( ] ["),
        QStringLiteral("@' here '@ @\" here \"@"),
        QStringLiteral("\u0645\u062D\u0645\u062F \u05E2\u05D1\u05E8\u05D9\u05EA"),
        QStringLiteral("\u202Eevil\u202C"),
        QStringLiteral("\u4E2D\u6587\u540D\u5B57 \u65E5\u672C\u8A9E \uD55C\uAD6D\uC5B4"),
        QStringLiteral("\U0001F600 emoji"),
        QStringLiteral("back\\slash\\\\"),
        QStringLiteral("|&<>^%!"),
    };
    QStringList corpus;
    for (const QString& p : payloads)
        corpus << p << QStringLiteral("x") + p << p + QStringLiteral("y") << p + p << QStringLiteral("'") + p + u'"'
               << QStringLiteral("`") + p + u'$' << QStringLiteral("\u2019") + p + QStringLiteral("\u201D")
               << QStringLiteral("-") + p;
    corpus << QString(10 * 1024, u'\'') << QString(10 * 1024, u'"') + QStringLiteral("$(x)")
           << QStringLiteral("long ").repeated(2048);
    return corpus;
}

QByteArray csvField(const QString& value)
{
    QString v = value;
    v.replace(u'"', QStringLiteral("\"\""));
    return '"' + v.toUtf8() + '"';
}

// An Export-Csv file whose rows come from a function of the row index.
void writeCsv(const QString& path, const QStringList& header, int rows, const std::function<QStringList(int)>& row)
{
    QByteArray bytes = "\xEF\xBB\xBF";
    QList<QByteArray> fields;
    for (const QString& h : header)
        fields << csvField(h);
    bytes += fields.join(',') + "\r\n";
    for (int r = 0; r < rows; ++r) {
        fields.clear();
        for (const QString& cell : row(r))
            fields << csvField(cell);
        bytes += fields.join(',') + "\r\n";
    }
    testenv::writeAll(path, bytes);
}

QStringList named(std::initializer_list<const char*> names, int columns)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromUtf8(n);
    for (int c = out.size(); c < columns; ++c)
        out << QStringLiteral("Column%1").arg(c);
    return out;
}

class HostileActions : public Actions {
protected:
    void load(const QStringList& header, const std::function<QStringList(int)>& row)
    {
        const QString path = org.tmpPath() + QStringLiteral("/../hostile.csv");
        writeCsv(path, header, corpus.size(), row);
        grid().resetGrid();
        grid().loadCsvFile(path);
        grid().setFilteringEnabled(true);
        ASSERT_EQ(grid().dataRowCount(), corpus.size());
        for (int r = 0; r < corpus.size(); ++r)
            ASSERT_EQ(grid().cellText(r, header.indexOf(keyColumn)), corpus[r]) << "the grid holds the value as is";
        pick({0});
        grid().selectAllRows();
        org.clearJournal();
        dialogs().clear();
    }

    // The expected cmdlet's calls after opening the session; what comes before them (the move requests'
    // look at the organisation's servers) and the read-back of the rows after them only read (Get-), and
    // the session is closed last.
    QJsonArray actionCalls(const QString& cmdlet)
    {
        QJsonArray calls = org.journal();
        EXPECT_GE(calls.size(), 3);
        EXPECT_EQ(calls[0].toObject()[QStringLiteral("cmdlet")].toString(), QStringLiteral("New-PSSession"));
        EXPECT_EQ(calls[1].toObject()[QStringLiteral("cmdlet")].toString(), QStringLiteral("Import-PSSession"));
        EXPECT_EQ(calls.last().toObject()[QStringLiteral("cmdlet")].toString(), QStringLiteral("Remove-PSSession"));
        QJsonArray own;
        bool readingBack = false;
        for (qsizetype i = 2; i + 1 < calls.size(); ++i) {
            const QString name = calls[i].toObject()[QStringLiteral("cmdlet")].toString();
            readingBack = readingBack || (name != cmdlet && !own.isEmpty());
            if (readingBack || name != cmdlet)
                EXPECT_TRUE(name.startsWith(QStringLiteral("Get-"))) << "no other command ran: " << name.toStdString();
            else
                own.append(calls[i]);
        }
        return own;
    }
    QString value(const QJsonValue& call, const char* parameter)
    {
        return call.toObject()[QStringLiteral("parameters")].toObject()[QString::fromLatin1(parameter)].toString();
    }
    // None of these identities exist, so each call fails and the job ends with errors.
    void expectEndedWithErrors()
    {
        EXPECT_EQ(dialogs().texts(QStringLiteral("warning")).size(), 1);
        EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
        // Executed, Write-Output prints PWNED as a line of its own. The output reaches the log in
        // chunks, each a paragraph of its own, so an error message that echoes a value can end a
        // line with "PWNED" where a chunk happens to end: only a whole line counts.
        EXPECT_FALSE(form->Memo1->toPlainText().split(u'\n').contains(QStringLiteral("PWNED")));
    }

    const QStringList corpus = hostileCorpus();
    QString keyColumn;
};

TEST_F(HostileActions, DatabaseNamesAndComponentsReachTheirCmdletsUnchanged)
{
    ASSERT_GE(corpus.size(), 200);
    keyColumn = QStringLiteral("Identity");
    load(named({"Identity"}, 15), [&](int r) {
        QStringList row(15);
        row[0] = corpus[r];
        row[7] = QStringLiteral("False");
        row[8] = QStringLiteral("True");
        return row;
    });
    dialogs().answerConfirm(true);
    choose(form->M2);
    QJsonArray calls = actionCalls(QStringLiteral("Dismount-Database"));
    ASSERT_EQ(calls.size(), corpus.size()) << form->Memo1->toPlainText().toStdString();
    for (int i = 0; i < corpus.size(); ++i)
        EXPECT_EQ(value(calls[i], "Identity"), corpus[i]) << i;
    expectEndedWithErrors();

    keyColumn = QStringLiteral("ServerFqdn");
    load({QStringLiteral("ServerFqdn"), QStringLiteral("Component"), QStringLiteral("State")}, [&](int r) {
        return QStringList{corpus[r], corpus[corpus.size() - 1 - r], QStringLiteral("Inactive")};
    });
    dialogs().answerConfirm(true);
    choose(form->S2);
    calls = actionCalls(QStringLiteral("Set-ServerComponentState"));
    ASSERT_EQ(calls.size(), corpus.size());
    for (int i = 0; i < corpus.size(); ++i) {
        EXPECT_EQ(value(calls[i], "Identity"), corpus[i]) << i;
        EXPECT_EQ(value(calls[i], "Component"), corpus[corpus.size() - 1 - i]) << i;
    }
}

TEST_F(HostileActions, MailboxValuesReachDeleteAndExportUnchanged)
{
    keyColumn = QStringLiteral("mailboxguid");
    const QStringList header =
        named({"UserDisplayName", "ServerName", "DatabaseName", "LastLogonTime", "ItemCount", "MailboxSize (GB)",
               "IsArchiveMailbox", "a", "b", "c", "DisconnectReason", "mailboxguid"},
              12);
    load(header, [&](int r) {
        QStringList row(12);
        row[0] = corpus[r];
        row[2] = corpus[corpus.size() - 1 - r];
        row[6] = r % 2 ? QStringLiteral("True") : QStringLiteral("False");
        row[10] = r % 2 ? QStringLiteral("SoftDeleted") : QString();
        row[11] = corpus[r];
        return row;
    });
    dialogs().answerConfirm(true);
    choose(form->D1);
    QJsonArray calls = org.journal();
    calls.removeFirst();
    calls.removeFirst();
    // The deletions, then only the read-back of the rows and the session's removal.
    ASSERT_GT(calls.size(), corpus.size());
    for (qsizetype i = corpus.size(); i < calls.size(); ++i) {
        const QString cmdlet = calls[i].toObject()[QStringLiteral("cmdlet")].toString();
        EXPECT_TRUE(cmdlet.startsWith(QStringLiteral("Get-")) || cmdlet == QStringLiteral("Remove-PSSession"))
            << cmdlet.toStdString();
    }
    for (int i = 0; i < corpus.size(); ++i) {
        const QString cmdlet = calls[i].toObject()[QStringLiteral("cmdlet")].toString();
        EXPECT_EQ(value(calls[i], "Identity"), corpus[i]) << i;
        if (i % 2) {
            EXPECT_EQ(cmdlet, QStringLiteral("Remove-StoreMailbox"));
            EXPECT_EQ(value(calls[i], "Database"), corpus[corpus.size() - 1 - i]) << i;
        } else {
            EXPECT_EQ(cmdlet, QStringLiteral("Remove-Mailbox"));
        }
    }
    expectEndedWithErrors();

    // The export: GUIDs as they are; display names become file names with what a file name cannot
    // hold replaced; the folder, hostile too, stays one literal.
    org.clearJournal();
    dialogs().clear();
    const QString folder = QStringLiteral("\\\\fs01\\O'Brien $(Write-Output PWNED) `x \"q\" \u201Cs\u201D");
    dialogs().answerInput(folder + u'\\');
    choose(form->E2);
    calls = actionCalls(QStringLiteral("New-MailboxExportRequest"));
    ASSERT_EQ(calls.size(), corpus.size());
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    for (int i = 0; i < corpus.size(); ++i) {
        EXPECT_EQ(value(calls[i], "Mailbox"), corpus[i]) << i;
        const QString name = corpus[i].trimmed().replace(unsafe, QStringLiteral("_"));
        EXPECT_EQ(value(calls[i], "FilePath"), folder + u'\\' + name + QStringLiteral(".pst")) << i;
        EXPECT_EQ(calls[i].toObject()[QStringLiteral("parameters")].toObject().contains(QStringLiteral("IsArchive")),
                  i % 2 == 1);
    }
}

TEST_F(HostileActions, DelegationsAndMoveRequestsReachTheirCmdletsUnchanged)
{
    keyColumn = QStringLiteral("User");
    load({QStringLiteral("UserWithFullAccessPermissions"), QStringLiteral("User")}, [&](int r) {
        return QStringList{corpus[corpus.size() - 1 - r], corpus[r]};
    });
    dialogs().answerConfirm(true);
    choose(form->R1);
    QJsonArray calls = actionCalls(QStringLiteral("Remove-MailboxPermission"));
    ASSERT_EQ(calls.size(), corpus.size());
    for (int i = 0; i < corpus.size(); ++i) {
        EXPECT_EQ(value(calls[i], "Identity"), corpus[i]) << i;
        EXPECT_EQ(value(calls[i], "User"), corpus[corpus.size() - 1 - i]) << i;
    }
    expectEndedWithErrors();

    keyColumn = QStringLiteral("Alias");
    load(named({"DisplayName", "Alias", "Status", "MailboxSize (GB)", "PercentComplete"}, 15), [&](int r) {
        QStringList row(15);
        row[0] = corpus[r];
        row[1] = corpus[r];
        row[4] = QStringLiteral("100");
        return row;
    });
    dialogs().answerConfirm(true);
    choose(form->D2);
    calls = actionCalls(QStringLiteral("Remove-MoveRequest"));
    ASSERT_EQ(calls.size(), corpus.size());
    for (int i = 0; i < corpus.size(); ++i)
        EXPECT_EQ(value(calls[i], "Identity"), corpus[i]) << i;
}

} // namespace

namespace {

// A test run of each changing action: the confirmation showed the script that a real run writes,
// the same script ran with -WhatIf, the organisation is as it was, the log has one "What if:" line
// per row, the box says so, and the grid with its selection is as before.
TEST_F(Actions, TestRunOfEachActionChangesNothing)
{
    const struct {
        const char* name;
        int kind;
        bool allServers;
        // The rows to pick, by their cell in a column.
        int column;
        QStringList values;
        QAction* TForm1::*item;
        const char* cmdlet;
    } cases[] = {
        {"dismount", 0, false, 0, {QStringLiteral("DB01"), QStringLiteral("DB02")}, &TForm1::M2, "Dismount-Database"},
        {"circular logging", 0, false, 0, {QStringLiteral("DB01")}, &TForm1::E1, "Set-MailboxDatabase"},
        {"start components",
         1,
         false,
         1,
         {QStringLiteral("HubTransport"), QStringLiteral("ImapProxy")},
         &TForm1::S2,
         "Set-ServerComponentState"},
        {"delete mailboxes",
         2,
         true,
         0,
         {QStringLiteral("Kevin White"), QStringLiteral("Jean Martin")},
         &TForm1::D1,
         nullptr},
        {"delete move requests",
         3,
         false,
         4,
         {QStringLiteral("100"), QStringLiteral("45")},
         &TForm1::D2,
         "Remove-MoveRequest"},
        {"remove delegations",
         4,
         false,
         0,
         {QStringLiteral("CORP\\asmith"), QStringLiteral("CORP\\bjones")},
         &TForm1::R1,
         "Remove-MailboxPermission"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        query(c.kind, c.allServers);
        QList<int> rows;
        for (const QString& v : c.values)
            rows << rowWhere(c.column, v);
        pick(rows);
        const int rowCount = grid().dataRowCount();
        const QList<int> selected = grid().selectedRows();
        const int current = grid().currentSourceRow();
        const QJsonObject before = org.state();

        dialogs().answerTestRun();
        choose((*form).*c.item);

        ASSERT_EQ(dialogs().confirmations().size(), 1);
        const RunConfirmation& confirmation = dialogs().confirmations()[0];
        EXPECT_EQ(confirmation.rowCount, rows.size());
        EXPECT_TRUE(confirmation.offersTestRun);
        EXPECT_TRUE(confirmation.scriptLines.text().filter(QStringLiteral("WhatIf")).isEmpty())
            << "the script shown is the real run's";
        EXPECT_FALSE(confirmation.scriptLines.text().filter(QStringLiteral("Done: ")).isEmpty())
            << "with its read-back";

        const QString text =
            QStringLiteral("Test run finished: nothing was changed.\nRows it would change: %1 of %1.").arg(rows.size());
        EXPECT_EQ(dialogs().texts(QStringLiteral("information")), QStringList({text}))
            << form->Memo1->toPlainText().toStdString();
        EXPECT_TRUE(dialogs().texts(QStringLiteral("warning")).isEmpty());
        const QStringList whatIfs =
            form->Memo1->toPlainText().split(u'\n').filter(QRegularExpression(QStringLiteral("^What if: ")));
        EXPECT_EQ(whatIfs.size(), rows.size()) << form->Memo1->toPlainText().toStdString();
        EXPECT_FALSE(form->Memo1->toPlainText().contains(QStringLiteral("Done:"))) << "no read-back ran";

        EXPECT_EQ(org.state(), before) << "nothing changed";
        int changing = 0;
        for (const auto& call : org.journal()) {
            const QJsonObject o = call.toObject();
            const QString cmdlet = o[QStringLiteral("cmdlet")].toString();
            if (cmdlet.startsWith(QStringLiteral("Get-")) || cmdlet.endsWith(QStringLiteral("PSSession")))
                continue;
            ++changing;
            EXPECT_TRUE(o[QStringLiteral("whatIf")].toBool()) << cmdlet.toStdString();
            if (c.cmdlet)
                EXPECT_EQ(cmdlet, QString::fromLatin1(c.cmdlet));
        }
        EXPECT_EQ(changing, rows.size());
        EXPECT_EQ(org.calls(QStringLiteral("Remove-PSSession")).size(), 1) << "the session is closed as ever";

        EXPECT_EQ(grid().dataRowCount(), rowCount);
        EXPECT_EQ(grid().selectedRows(), selected);
        EXPECT_EQ(grid().currentSourceRow(), current);
        expectRestored();
    }
}

// A test run that records an error is told like any run with errors, as a test run's: here the grid still lists a
// move request that a real run just removed.
TEST_F(Actions, TestRunWithAnErrorIsNotReportedAsFinished)
{
    query(3);
    pick({rowWhere(4, QStringLiteral("100"))});
    dialogs().answerConfirm(true);
    choose(form->D2);
    ASSERT_EQ(org.calls(QStringLiteral("Remove-MoveRequest")).size(), 1);
    dialogs().clear();
    org.clearJournal();

    dialogs().answerTestRun();
    choose(form->D2);
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")),
              QStringList({QStringLiteral("This was a test run: nothing was changed.\nThe job ended with "
                                          "errors.\nPlease, see the powershell log for more information.")}))
        << form->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    // Letters only: PowerShell's error view wraps the message.
    EXPECT_TRUE(form->Memo1->toPlainText()
                    .remove(QRegularExpression(QStringLiteral("[\\s|]")))
                    .contains(QStringLiteral("Couldn'tfindamoverequest")))
        << form->Memo1->toPlainText().toStdString();
    expectRestored();
}

} // namespace
