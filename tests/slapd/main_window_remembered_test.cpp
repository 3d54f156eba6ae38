// The lists the main window keeps between runs: read at creation and show, written at close.
#include "form_services.h"
#include "remembered_lists.h"
#include "slapd_fixture.h"
#include "test_env.h"
#include "tform1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringEncoder>
#include <QToolButton>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

auto* const slapdEnvironment = ::testing::AddGlobalTestEnvironment(new slapdfixture::Environment);

const QStringList FixtureServers{QStringLiteral("EXSRV02.corp.example.com"), QStringLiteral("EXSRV01.corp.example.com"),
                                 QStringLiteral("EXSRV03.corp.example.com")};
const QByteArray Utf16BEBom("\xFE\xFF");

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

class RememberedLists : public ::testing::Test {
protected:
    // The real directory and signed-in user, with every query counted by kind.
    Services services()
    {
        Services s = fs.platform();
        s.directory = [this, real = s.directory](const QString& query, const QString& domain) {
            (query.contains(QStringLiteral("organizationalUnit")) ? ouQueries : serverSearches)++;
            return real(query, domain);
        };
        return s;
    }
    void storeServers(const QVariant& value)
    {
        QSettings settings(fs.settingsFile, QSettings::IniFormat);
        settings.clear();
        if (value.isValid())
            settings.setValue(QStringLiteral("ExchangeServers"), value);
    }
    QVariant storedServers() const
    {
        return QSettings(fs.settingsFile, QSettings::IniFormat).value(QStringLiteral("ExchangeServers"));
    }
    QString ouFile() const { return QDir(fs.ouListFolder).filePath(QStringLiteral("items_ou.dat")); }
    void writeOuFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        testenv::writeAll(path, bytes);
    }

    FormServices fs;
    int serverSearches = 0;
    int ouQueries = 0;
};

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

TEST_F(RememberedLists, CloseWritesTheOuFileOnlyWithTwoOrMoreEntries)
{
    storeServers(QStringLiteral("EXSRV01.corp.example.com"));
    const QByteArray utf16 =
        Utf16BEBom + QByteArray(QStringEncoder(QStringConverter::Utf16BE)(u"OU=A\r\n\r\nOU=B\r\n"));
    const struct {
        const char* what;
        std::optional<QByteArray> before; // the file at start, if any
        QStringList added;                // entries the run adds to the OU box
        std::optional<QByteArray> after;
    } cases[] = {
        {"a new list from the directory",
         std::nullopt,
         {QStringLiteral("OU=A,DC=corp"), QStringLiteral("OU=B,DC=corp")},
         QByteArray("OU=A,DC=corp\r\nOU=B,DC=corp\r\n")},
        {"one entry, no file", std::nullopt, {QStringLiteral("OU=A,DC=corp")}, std::nullopt},
        {"one entry, an earlier file", QByteArray("OU=A,DC=corp\n"), {}, QByteArray("OU=A,DC=corp\n")},
        {"an empty file", QByteArray(), {}, QByteArray()},
        {"UTF-16 BE with an empty line", utf16, {}, utf16},
        {"line breaks made CR LF",
         QByteArray("\xEF\xBB\xBFOU=A\nOU=B\rOU=C"),
         {},
         QByteArray("\xEF\xBB\xBFOU=A\r\nOU=B\r\nOU=C\r\n")},
    };
    for (const auto& c : cases) {
        QDir(fs.ouListFolder).removeRecursively();
        if (c.before)
            writeOuFile(ouFile(), *c.before);
        {
            TForm1 form(services());
            form.show();
            form.CBOU->addItems(c.added);
            EXPECT_TRUE(form.close()) << c.what;
        }
        ASSERT_EQ(QFile::exists(ouFile()), c.after.has_value()) << c.what;
        if (c.after) {
            EXPECT_EQ(testenv::readAll(ouFile()), *c.after) << c.what;
        }
        EXPECT_EQ(QDir(fs.ouListFolder).entryList(QDir::Files | QDir::Hidden).size(), c.after ? 1 : 0)
            << c.what << ": nothing left beside the file";
    }
    EXPECT_TRUE(fs.dialogs.shown().isEmpty());
}

// A file that cannot be written lets the window close, says so once, and leaves the old file whole.
TEST_F(RememberedLists, AFailedOuWriteIsReportedOnceAndKeepsTheOldFile)
{
    storeServers(QStringLiteral("EXSRV01.corp.example.com"));
    const QByteArray old("OU=A,DC=corp\r\nOU=B,DC=corp\r\n");
    enum class Cause { ReadOnlyFolder, FileSizeLimit };
    for (const Cause cause : {Cause::ReadOnlyFolder, Cause::FileSizeLimit}) {
        if (cause == Cause::ReadOnlyFolder && runningAsRoot())
            continue; // the superuser writes into any folder; the size limit binds it too
#ifndef Q_OS_UNIX
        if (cause == Cause::FileSizeLimit)
            continue;
#endif
        fs.dialogs.clear();
        QDir(fs.ouListFolder).removeRecursively();
        writeOuFile(ouFile(), old);

        TForm1 form(services());
        form.show();
        // First, so that even the part that fits differs from the old file.
        form.CBOU->insertItem(0, QStringLiteral("OU=C,DC=corp"));

        bool closed = false;
        if (cause == Cause::ReadOnlyFolder) {
            const auto rx = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
            ASSERT_TRUE(QFile::setPermissions(fs.ouListFolder, rx));
            closed = form.close();
            QFile::setPermissions(fs.ouListFolder, rx | QFileDevice::WriteOwner);
        } else {
#ifdef Q_OS_UNIX
            // Nothing longer than the old file can be written; the signal would end the test program.
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = saved;
            limit.rlim_cur = rlim_t(old.size());
            setrlimit(RLIMIT_FSIZE, &limit);
            closed = form.close();
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
#endif
        }
        EXPECT_TRUE(closed);
        EXPECT_FALSE(form.isVisible());
        const QStringList warnings = fs.dialogs.texts(QStringLiteral("warning"));
        EXPECT_EQ(fs.dialogs.shown().size(), 1);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("The OU list could not be saved to ") +
                                                QDir::toNativeSeparators(ouFile()) + QStringLiteral(":\n")))
            << warnings.first().toStdString();
        EXPECT_GT(warnings.first().size(), (QStringLiteral("The OU list could not be saved to ") +
                                            QDir::toNativeSeparators(ouFile()) + QStringLiteral(":\n"))
                                               .size())
            << "the reason follows";
        EXPECT_EQ(testenv::readAll(ouFile()), old);
        EXPECT_EQ(QDir(fs.ouListFolder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("items_ou.dat")});
        // The server list does not depend on the file.
        EXPECT_EQ(storedServers().toString(), QStringLiteral("EXSRV01.corp.example.com"));
    }
}

} // namespace
