// The lists the main window keeps between runs, read at creation and show, against the fixture
// directory: the start-up server search and the OU read that a remembered list keeps out.
#include "remembered_lists_window.h"
#include "slapd_fixture.h"
#include "tform1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

auto* const slapdEnvironment = ::testing::AddGlobalTestEnvironment(new slapdfixture::Environment);

const QStringList FixtureServers{QStringLiteral("EXSRV02.corp.example.com"), QStringLiteral("EXSRV01.corp.example.com"),
                                 QStringLiteral("EXSRV03.corp.example.com")};

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

TEST_F(RememberedLists, TheStartUpSearchRunsOnlyWhenNoServerIsRemembered)
{
    const struct {
        const char* what;
        QVariant stored;
        QStringList servers;
        int searches;
    } cases[] = {
        {"no value", QVariant(), FixtureServers, 1},
        {"empty text", QString(), FixtureServers, 1},
        {"a list, not text", QStringList{QStringLiteral("EX01"), QStringLiteral("EX02")}, FixtureServers, 1},
        {"two names",
         QStringLiteral("EX02.corp.example.com;EX01.corp.example.com"),
         {QStringLiteral("EX02.corp.example.com"), QStringLiteral("EX01.corp.example.com")},
         0},
        {"a name in quotes",
         QStringLiteral("\"EX01.corp.example.com\";EX02"),
         {QStringLiteral("EX01.corp.example.com"), QStringLiteral("EX02")},
         0},
        {"a trailing delimiter", QStringLiteral("EX01;"), {QStringLiteral("EX01"), QString()}, 0},
    };
    for (const auto& c : cases) {
        storeServers(c.stored);
        serverSearches = 0;
        TForm1 form(services());
        EXPECT_EQ(items(form.ComboBox1), c.servers) << c.what;
        EXPECT_EQ(form.ComboBox1->currentText(), c.servers.first()) << c.what;
        EXPECT_EQ(serverSearches, c.searches) << c.what;
        EXPECT_TRUE(fs.dialogs.shown().isEmpty()) << c.what;
    }
}

TEST_F(RememberedLists, CloseStoresTheListAndTheNextStartShowsItsFirstEntry)
{
    const struct {
        const char* what;
        QStringList servers;
        int selected;
        const char* stored;
    } cases[] = {
        {"second selected",
         {QStringLiteral("EXSRV09.corp.example.com"), QStringLiteral("EXSRV08.corp.example.com")},
         1,
         "EXSRV09.corp.example.com;EXSRV08.corp.example.com"},
        {"one name", {QStringLiteral("EXSRV09.corp.example.com")}, 0, "EXSRV09.corp.example.com"},
        {"empty list", {}, -1, ""},
    };
    for (const auto& c : cases) {
        storeServers(QStringLiteral("OLD01"));
        {
            TForm1 form(services());
            form.ComboBox1->clear();
            form.ComboBox1->addItems(c.servers);
            form.ComboBox1->setCurrentIndex(c.selected);
            form.show();
            EXPECT_TRUE(form.close()) << c.what;
        }
        const QVariant stored = storedServers();
        EXPECT_EQ(stored.typeId(), QMetaType::QString) << c.what;
        EXPECT_EQ(stored.toString(), QString::fromLatin1(c.stored)) << c.what;

        serverSearches = 0;
        TForm1 next(services());
        EXPECT_EQ(serverSearches, c.servers.isEmpty() ? 1 : 0) << c.what;
        EXPECT_EQ(items(next.ComboBox1), c.servers.isEmpty() ? FixtureServers : c.servers) << c.what;
        EXPECT_EQ(next.ComboBox1->currentIndex(), 0) << c.what;
    }
    EXPECT_TRUE(fs.dialogs.shown().isEmpty());
}

TEST_F(RememberedLists, TheOuFileFillsTheListAtShowAndKeepsTheDirectoryOut)
{
    storeServers(QStringLiteral("EXSRV01.corp.example.com"));
    const QString portable = fs.home.filePath(QStringLiteral("program"));
    const struct {
        const char* what;
        QString path; // empty: no file
        QByteArray bytes;
        QStringList entries;
        bool filled;
    } cases[] = {
        {"no file", QString(), {}, {}, false},
        {"an empty file", ouFile(), {}, {}, true},
        {"a name in other case",
         QDir(fs.ouListFolder).filePath(QStringLiteral("ITEMS_OU.DAT")),
         "OU=B,DC=corp\r\nOU=A,DC=corp\n\nOU=C,DC=corp\r",
         {QStringLiteral("OU=B,DC=corp"), QStringLiteral("OU=A,DC=corp"), QString(), QStringLiteral("OU=C,DC=corp")},
         true},
        {"beside the program",
         QDir(portable).filePath(QStringLiteral("items_ou.dat")),
         "OU=P,DC=corp\r\n",
         {QStringLiteral("OU=P,DC=corp")},
         true},
    };
    for (const auto& c : cases) {
        QDir(fs.ouListFolder).removeRecursively();
        QDir(portable).removeRecursively();
        if (!c.path.isEmpty())
            writeOuFile(c.path, c.bytes);
        // A copy beside the program is read before the user's own file.
        if (c.path.startsWith(portable))
            writeOuFile(ouFile(), "OU=Mine,DC=corp\r\n");
        fs.portableOuListFolder = portable;
        ouQueries = 0;

        TForm1 form(services());
        form.show();
        EXPECT_EQ(items(form.CBOU), c.entries) << c.what;
        EXPECT_EQ(form.OUListFilled, c.filled) << c.what;
        // The list only offers OUs: the query stays unlimited.
        EXPECT_EQ(form.CBOU->currentText(), QString()) << c.what;
        EXPECT_TRUE(form.CBAllServers->isEnabled()) << c.what;
        EXPECT_TRUE(form.BtnOU->isEnabled()) << c.what;

        form.CBOUEnter();
        EXPECT_EQ(ouQueries, c.filled ? 0 : 1) << c.what;
        form.hide();
    }
    EXPECT_TRUE(fs.dialogs.shown().isEmpty());
}

TEST_F(RememberedLists, AnUnreadableOuFileCountsAsNone)
{
    if (runningAsRoot())
        GTEST_SKIP() << "the superuser reads any file";
    storeServers(QStringLiteral("EXSRV01.corp.example.com"));
    writeOuFile(ouFile(), "OU=A,DC=corp\r\nOU=B,DC=corp\r\n");
    ASSERT_TRUE(QFile::setPermissions(ouFile(), QFileDevice::WriteOwner));

    TForm1 form(services());
    form.show();
    EXPECT_FALSE(form.OUListFilled);
    EXPECT_TRUE(items(form.CBOU).isEmpty());
    form.CBOUEnter();
    EXPECT_EQ(ouQueries, 1);
    EXPECT_TRUE(form.OUListFilled) << "the fixture directory answers";
    EXPECT_TRUE(fs.dialogs.shown().isEmpty());
}

} // namespace
