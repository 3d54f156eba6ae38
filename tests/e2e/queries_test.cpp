// Queries end to end: the console's own window writes each script, the real PowerShell engine runs
// it against the simulated organisation, and the grid shows what Export-Csv wrote.
#include "form_services.h"
#include "result_columns.h"
#include "results_grid.h"
#include "results_model.h"
#include "sim_org.h"
#include "slapd_fixture.h"
#include "tform1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* const directoryEnvironment = ::testing::AddGlobalTestEnvironment(new slapdfixture::Environment);

const QString Server = QStringLiteral("EXSRV01.corp.example.com");
const QString HostileOu = QStringLiteral("OU=O'Brien \\\"Quoted\\\" $Team,OU=Americas,DC=corp,DC=example,DC=com");

class Queries : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>(fs.platform());
        form->show();
        ASSERT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().first().text.toStdString();
        // The start-up search filled the server box; the user picks the server to query.
        const int index = form->ComboBox1->findText(Server);
        ASSERT_GE(index, 0);
        form->ComboBox1->setCurrentIndex(index);
    }

    // Chooses the kind and scope as a user would and presses Execute.
    void run(int kind, const QString& ou = {}, bool allServers = false)
    {
        form->ComboBox2->setCurrentIndex(kind);
        form->ComboBox2Select();
        if (form->CBOU->isEnabled())
            form->CBOU->setEditText(ou);
        form->CBAllServers->setChecked(allServers);
        form->BtnStartClick();
    }

    ResultsGrid& grid() { return *form->AdvStringGrid1; }
    QStringList headers()
    {
        QStringList out;
        for (int c = 0; c < grid().columnCount(); ++c)
            out << grid().headerText(c);
        return out;
    }
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 0; r < grid().dataRowCount(); ++r)
            out << grid().cellText(r, c);
        return out;
    }
    QString label() { return form->Records_found->text(); }
    void expectRows(int n)
    {
        EXPECT_EQ(grid().dataRowCount(), n) << form->Memo1->toPlainText().toStdString();
        EXPECT_EQ(form->LoadedRowCount, n);
        EXPECT_EQ(label(), QStringLiteral("Items count: %1").arg(n));
    }

    QJsonArray list(const char* name) { return org.state().value(QString::fromLatin1(name)).toArray(); }

    SimOrg org;
    FormServices fs;
    ScriptedDialogs& dialogs = fs.dialogs;
    std::unique_ptr<TForm1> form;
};

bool inSubtree(const QString& dn, const QString& base)
{
    return dn.compare(base, Qt::CaseInsensitive) == 0 || dn.endsWith(u',' + base, Qt::CaseInsensitive);
}

TEST_F(Queries, MailboxDatabasesWithSizesInGigabytes)
{
    run(0);
    const QJsonArray databases = list("databases");
    expectRows(databases.size());
    EXPECT_EQ(headers(), DatabaseColumns);
    const QStringList names = column(0);
    for (const auto& value : databases) {
        const QJsonObject db = value.toObject();
        const int row = names.indexOf(db.value(QStringLiteral("name")).toString());
        ASSERT_GE(row, 0);
        // A dismounted database reports no size: its cell stays empty.
        if (db.value(QStringLiteral("mounted")).toBool()) {
            const double gb = std::round(db.value(QStringLiteral("databaseSize")).toDouble() / (1 << 30) * 100) / 100;
            EXPECT_NEAR(grid().cellText(row, 2).toDouble(), gb, 1e-9) << grid().cellText(row, 2).toStdString();
        } else {
            EXPECT_EQ(grid().cellText(row, 2), QString());
        }
        EXPECT_EQ(grid().cellText(row, 8),
                  db.value(QStringLiteral("mounted")).toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    }
    EXPECT_FALSE(QDir(org.tmpPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() > 0)
        << "the run's files are deleted";
}

TEST_F(Queries, ServerComponentsForOneServerAndForAllServersOfTheDomain)
{
    int all = 0;
    int one = 0;
    for (const auto& s : list("servers")) {
        const int n = s.toObject().value(QStringLiteral("components")).toArray().size();
        all += n;
        if (s.toObject().value(QStringLiteral("name")).toString() == QStringLiteral("EXSRV01"))
            one = n;
    }
    ASSERT_GT(one, 0);
    run(1);
    expectRows(one);
    EXPECT_EQ(headers(),
              QStringList({QStringLiteral("ServerFqdn"), QStringLiteral("Component"), QStringLiteral("State")}));
    run(1, {}, true);
    expectRows(all);
    EXPECT_EQ(org.calls(QStringLiteral("Get-ExchangeServer"))
                  .last()
                  .toObject()[QStringLiteral("parameters")]
                  .toObject()[QStringLiteral("Domain")]
                  .toString(),
              QStringLiteral("corp.example.com"));
}

TEST_F(Queries, UserMailboxesByOuByAllDatabasesAndByOneServer)
{
    const QString sales = QStringLiteral("OU=Sales,OU=Europe,DC=corp,DC=example,DC=com");
    const QJsonArray mailboxes = list("mailboxes");
    const QJsonArray disconnected = list("disconnectedMailboxes");
    QStringList ex01Databases;
    for (const auto& d : list("databases"))
        if (d.toObject().value(QStringLiteral("server")).toString() == QStringLiteral("EXSRV01"))
            ex01Databases << d.toObject().value(QStringLiteral("name")).toString();
    QStringList mounted;
    for (const auto& d : list("databases"))
        if (d.toObject().value(QStringLiteral("mounted")).toBool())
            mounted << d.toObject().value(QStringLiteral("name")).toString();
    int inSales = 0, everything = 0, onEx01 = 0;
    for (const auto& m : mailboxes) {
        const QJsonObject o = m.toObject();
        // A mailbox never logged on to and never delivered to has no statistics row.
        if (!o.contains(QStringLiteral("lastLogon")) && o.value(QStringLiteral("itemCount")).toDouble() == 0 &&
            o.value(QStringLiteral("size")).toDouble() == 0)
            continue;
        inSales += inSubtree(o.value(QStringLiteral("ou")).toString(), sales);
        ++everything;
        onEx01 += ex01Databases.contains(o.value(QStringLiteral("database")).toString());
        const QJsonObject archive = o.value(QStringLiteral("archive")).toObject();
        if (!archive.isEmpty()) {
            ++everything;
            onEx01 += ex01Databases.contains(archive.value(QStringLiteral("database")).toString());
        }
    }
    for (const auto& d : disconnected) {
        ++everything;
        onEx01 += ex01Databases.contains(d.toObject().value(QStringLiteral("database")).toString());
    }
    // The store's own system, arbitration and health mailboxes, in mounted databases.
    for (const auto& d : list("systemMailboxes")) {
        const QString db = d.toObject().value(QStringLiteral("database")).toString();
        everything += mounted.contains(db);
        onEx01 += ex01Databases.contains(db) && mounted.contains(db);
    }
    ASSERT_GT(inSales, 0);

    run(2, sales);
    expectRows(inSales);
    EXPECT_EQ(headers(), MailboxColumns);
    EXPECT_EQ(headers().at(11), QStringLiteral("MailboxGuid"));

    run(2, {}, true);
    expectRows(everything);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid().verticalScrollBar()->value(), 0) << "a new result shows its first rows";
    EXPECT_TRUE(column(6).contains(QStringLiteral("True"))) << "archives are listed";
    EXPECT_TRUE(column(10).contains(QStringLiteral("SoftDeleted")));

    run(2);
    expectRows(onEx01);
    for (const QString& server : column(1))
        EXPECT_TRUE(server.startsWith(QStringLiteral("EXSRV01"), Qt::CaseInsensitive)) << server.toStdString();
}

TEST_F(Queries, MoveRequestsAndDelegations)
{
    run(3);
    expectRows(list("moveRequests").size());
    EXPECT_EQ(headers().first(), QStringLiteral("DisplayName"));
    EXPECT_TRUE(column(4).contains(QStringLiteral("100")));

    int explicitFullAccess = 0;
    for (const auto& p : list("permissions")) {
        const QJsonObject o = p.toObject();
        explicitFullAccess += !o.value(QStringLiteral("isInherited")).toBool() &&
                              !o.value(QStringLiteral("deny")).toBool() &&
                              o.value(QStringLiteral("user")).toString() != QStringLiteral("NT AUTHORITY\\SELF");
    }
    run(4);
    expectRows(explicitFullAccess);
    EXPECT_EQ(headers(), QStringList({QStringLiteral("UserWithFullAccessPermissions"), QStringLiteral("User")}));
    EXPECT_FALSE(column(0).contains(QStringLiteral("NT AUTHORITY\\SELF")));
}

TEST_F(Queries, OuWithQuotesAndDollarReturnsThatOusMailboxesOnly)
{
    QStringList expected;
    for (const auto& m : list("mailboxes"))
        if (m.toObject().value(QStringLiteral("ou")).toString() == HostileOu)
            expected << m.toObject().value(QStringLiteral("displayName")).toString();
    ASSERT_FALSE(expected.isEmpty());
    run(2, HostileOu);
    expectRows(expected.size());
    QStringList shown = column(0);
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected);
    const QJsonArray calls = org.calls(QStringLiteral("Get-Mailbox"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(
        calls[0].toObject()[QStringLiteral("parameters")].toObject()[QStringLiteral("OrganizationalUnit")].toString(),
        HostileOu);
}

TEST_F(Queries, UnknownServerLeavesTheGridEmptyWithTheEnginesErrorInTheLog)
{
    form->ComboBox1->addItem(QStringLiteral("nosuchserver.corp.example.com"));
    form->ComboBox1->setCurrentIndex(form->ComboBox1->count() - 1);
    run(0);
    EXPECT_EQ(grid().dataRowCount(), 0);
    EXPECT_EQ(label(), QStringLiteral("Items count: 0"));
    const QString log = form->Memo1->toPlainText();
    EXPECT_TRUE(log.startsWith(QStringLiteral("Please wait. Running the powershell script...")));
    EXPECT_TRUE(log.contains(QStringLiteral("nosuchserver.corp.example.com"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QChar(0x1b))) << "no terminal colour codes in the log";
    // The session did not open: one warning names the server, the reason stays in the log.
    EXPECT_EQ(dialogs.texts(QStringLiteral("warning")),
              QStringList({QStringLiteral("The Exchange session could not be opened on nosuchserver.corp.example.com.\n"
                                          "Please, see the powershell log for the reason.")}));
}

TEST_F(Queries, PowerShellNotOnThePathGivesAnEmptyResultWithoutABox)
{
    testenv::ScopedEnv path("PATH", QStringLiteral("/usr/bin:/bin"));
    run(0);
    EXPECT_EQ(grid().dataRowCount(), 0);
    EXPECT_EQ(label(), QStringLiteral("Items count: 0"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("Please wait. Running the powershell script..."));
    EXPECT_TRUE(form->BtnStart->isEnabled());
}

TEST_F(Queries, SecondQueryShowsNoTraceOfTheFirst)
{
    run(2, {}, true);
    ASSERT_GT(grid().dataRowCount(), 2);
    // Sorted, filtered and selected as a user leaves a result.
    grid().sortByHeaderClick(2);
    const QString database = grid().cellText(0, 2);
    grid().applyFilter(2, database);
    ASSERT_GT(grid().hiddenRowCount(), 0);
    grid().selectAllRows();
    ASSERT_GT(grid().selectedRowCount(), 0);

    run(1);
    EXPECT_EQ(grid().columnCount(), 3);
    EXPECT_EQ(headers().first(), QStringLiteral("ServerFqdn"));
    for (const QString& fqdn : column(0))
        EXPECT_FALSE(fqdn.isEmpty());
    EXPECT_EQ(grid().hiddenRowCount(), 0);
    EXPECT_FALSE(grid().resultsModel()->hasFilters());
    for (int c = 0; c < grid().columnCount(); ++c)
        EXPECT_FALSE(grid().resultsModel()->columnFilter(c).has_value()) << c;
    EXPECT_EQ(grid().resultsModel()->sortColumn(), -1);
    EXPECT_EQ(grid().selectedRowCount(), 0);
    expectRows(grid().dataRowCount());
}

TEST_F(Queries, MissingOrUnsafeServerIsRefusedBeforeAnyScript)
{
    const struct {
        QString server;
        QString warning;
    } cases[] = {
        {QString(), QStringLiteral("Please, specify your query and Exchange server name!")},
        {QStringLiteral("EXSRV01 -x"),
         QStringLiteral("\"EXSRV01 -x\" is not a valid Exchange server name. A server "
                        "name may hold only letters, digits, hyphens, underscores and dots.")},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        org.clearJournal();
        form->ComboBox1->setEditText(c.server);
        run(0);
        EXPECT_EQ(dialogs.texts(QStringLiteral("warning")), QStringList({c.warning}));
        EXPECT_EQ(label(), QStringLiteral("Items count: 0"));
        EXPECT_TRUE(form->BtnStart->isEnabled());
        EXPECT_TRUE(org.journal().isEmpty());
    }
}

TEST_F(Queries, UnwritableTemporaryFolderIsReportedAndCountsNoResults)
{
    testenv::ScopedEnv tmp("TMP", org.tmpPath() + QStringLiteral("/missing"));
    run(0);
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")),
              QStringList({QStringLiteral("There was an error while executing the query!\nPlease, see the powershell "
                                          "log for more information.")}));
    EXPECT_EQ(label(), QStringLiteral("Items count: no results"));
    EXPECT_TRUE(form->BtnStart->isEnabled());
    EXPECT_FALSE(form->isBusy());
}

} // namespace

namespace {

// Exchange returns 1000 objects unless told otherwise; the console's lists must not stop there.
class LargeOrganisation : public ::testing::Test {
protected:
    SimOrg org{SimOrg::LargeOu{}};
    FormServices fs;
};

TEST_F(LargeOrganisation, MailboxesOfALargeOuAndAllMoveRequestsAndDelegationsArrive)
{
    TForm1 form(fs.platform());
    form.show();
    form.ComboBox1->setCurrentIndex(std::max(0, form.ComboBox1->findText(Server)));
    ASSERT_EQ(form.ComboBox1->currentText(), Server);
    const auto run = [&](int kind, const QString& ou = {}) {
        form.ComboBox2->setCurrentIndex(kind);
        form.ComboBox2Select();
        if (form.CBOU->isEnabled())
            form.CBOU->setEditText(ou);
        form.BtnStartClick();
        return form.AdvStringGrid1->dataRowCount();
    };

    EXPECT_EQ(run(2, SimOrg::LargeOuDn), SimOrg::LargeOuMailboxes) << form.Memo1->toPlainText().toStdString();
    const int moveRequests = org.state().value(QStringLiteral("moveRequests")).toArray().size();
    ASSERT_GT(moveRequests, SimOrg::LargeOuMoveRequests);
    EXPECT_EQ(run(3), moveRequests);
    EXPECT_EQ(form.Records_found->text(), QStringLiteral("Items count: %1").arg(moveRequests));

    int delegations = 0;
    for (const auto& p : org.state().value(QStringLiteral("permissions")).toArray()) {
        const QJsonObject o = p.toObject();
        if (!o.value(QStringLiteral("isInherited")).toBool() && !o.value(QStringLiteral("deny")).toBool() &&
            o.value(QStringLiteral("user")).toString() != QStringLiteral("NT AUTHORITY\\SELF"))
            ++delegations;
    }
    EXPECT_EQ(run(4), delegations);
    EXPECT_FALSE(form.Memo1->toPlainText().contains(QStringLiteral("ResultSize"))) << "no truncation warning";
}

} // namespace
