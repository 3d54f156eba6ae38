// The directory searched as the signed-in user: a private KDC of CORP.EXAMPLE.COM hands out the
// user's ticket (kinit from a keytab), and slapd refuses anonymous searches as Active Directory does.
#include "directory_search.h"
#include "form_services.h"
#include "query_texts.h"
#include "slapd_fixture.h"
#include "test_env.h"
#include "tform1.h"
#include "user.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

auto* const realmEnvironment =
    ::testing::AddGlobalTestEnvironment(new slapdfixture::Environment(slapdfixture::Environment::Mode::Kerberos));

const QString Domain = slapdfixture::KerberosDomain;

const QStringList FixtureServerNames{QStringLiteral("EXSRV02"), QStringLiteral("EXSRV01"), QStringLiteral("EXSRV03")};
constexpr int FixtureOuCount = 14;

QStringList column(const directory::Result& result, const QString& name)
{
    QStringList values;
    for (const auto& row : result.rows)
        values << row.text(name).value_or(QStringLiteral("<missing>"));
    return values;
}

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

slapdfixture::Realm& realm()
{
    return *slapdfixture::Environment::instance()->realm();
}

// klist on one cache: its exit status, and what it printed.
int klist(const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("klist"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitCode();
}

// The tickets the cache holds, as klist lists them.
QString listing(const QString& cache)
{
    QString text;
    klist({QStringLiteral("-c"), cache}, &text);
    return text;
}

// klist -s: true while the cache holds an unexpired ticket-granting ticket.
bool holdsValidTicket(const QString& cache)
{
    return klist({QStringLiteral("-s"), QStringLiteral("-c"), cache}) == 0;
}

// The user's ticket with kinit's shortest lifetime, once it has run out. Empty on failure.
QString expiredCache(const QString& path, QString* error)
{
    const QString cache = realm().kinit(path, QStringLiteral("1s"), error);
    if (cache.isEmpty())
        return {};
    QDeadlineTimer deadline(15000);
    while (holdsValidTicket(cache) && !deadline.hasExpired())
        QThread::msleep(200);
    if (holdsValidTicket(cache) || !listing(cache).contains(slapdfixture::KerberosPrincipal)) {
        *error = QStringLiteral("the ticket did not expire: ") + listing(cache);
        return {};
    }
    return cache;
}

TEST(KerberosDirectory, SearchesBindWithTheUsersTicket)
{
    QTemporaryDir dir;
    QString error;
    const QString cache = realm().kinit(dir.filePath(QStringLiteral("cc")), {}, &error);
    ASSERT_FALSE(cache.isEmpty()) << error.toStdString();
    testenv::ScopedEnv ccache("KRB5CCNAME", cache);
    EXPECT_EQ(platform::userPrincipalName(), slapdfixture::KerberosPrincipal);
    ASSERT_FALSE(listing(cache).contains(slapdfixture::ServicePrincipal));

    const auto servers = directory::runQuery(directory::serverSearchQuery(Domain), Domain);
    ASSERT_TRUE(servers.ok()) << servers.error.toStdString();
    EXPECT_EQ(column(servers, QStringLiteral("Name")), FixtureServerNames);

    const auto ous = directory::runQuery(directory::ouListQuery(Domain), Domain);
    ASSERT_TRUE(ous.ok()) << ous.error.toStdString();
    EXPECT_EQ(int(ous.rows.size()), FixtureOuCount);
    EXPECT_TRUE(
        column(ous, QStringLiteral("distinguishedName"))
            .contains(QStringLiteral("OU=Interns,OU=Team 1,OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com")));

    // The user's ticket bought one for the directory service: the bind was GSSAPI with it. (This
    // slapd lets only that user read, and refuses anonymous sessions: see the next test.)
    EXPECT_TRUE(listing(cache).contains(slapdfixture::ServicePrincipal)) << listing(cache).toStdString();
}

TEST(KerberosDirectory, WithoutAValidTicketTheDirectoryRefusesTheSearch)
{
    QTemporaryDir dir;
    QString error;
    const QString expired = expiredCache(dir.filePath(QStringLiteral("expired")), &error);
    ASSERT_FALSE(expired.isEmpty()) << error.toStdString();
    const QString noTicket = slapdfixture::writeCredentialCache(dir.filePath(QStringLiteral("principal-only")),
                                                                slapdfixture::KerberosPrincipal, &error);
    ASSERT_FALSE(noTicket.isEmpty()) << error.toStdString();

    const struct {
        const char* name;
        QString cache;
    } cases[] = {
        {"no credential cache file", QStringLiteral("FILE:") + dir.filePath(QStringLiteral("missing"))},
        {"a cache with the principal and no ticket", noTicket},
        {"an expired ticket", expired},
    };
    for (const auto& c : cases) {
        testenv::ScopedEnv ccache("KRB5CCNAME", c.cache);
        for (const QString& query : {directory::serverSearchQuery(Domain), directory::ouListQuery(Domain)}) {
            const auto result = directory::runQuery(query, Domain);
            EXPECT_FALSE(result.ok()) << c.name << ": " << query.toStdString();
            EXPECT_TRUE(result.rows.empty()) << c.name;
            EXPECT_TRUE(result.error.contains(QStringLiteral("no valid ticket")))
                << c.name << ": " << result.error.toStdString();
        }
    }
}

// The main window with the platform's own directory client and signed-in user.
class KerberosForm : public ::testing::Test {
protected:
    std::unique_ptr<TForm1> makeForm() { return std::make_unique<TForm1>(fs.platform()); }

    FormServices fs;
    ScriptedDialogs& dialogs = fs.dialogs;
};

TEST_F(KerberosForm, TheSignedInUserFillsTheServerAndOuBoxes)
{
    auto form = makeForm();
    EXPECT_EQ(form->UserDomain, Domain);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    QStringList expected;
    for (const QString& name : FixtureServerNames)
        expected << name + u'.' + Domain;
    EXPECT_EQ(items(form->ComboBox1), expected);
    EXPECT_EQ(form->ComboBox1->currentText(), expected.first());

    form->CBOUEnter();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(form->OUListFilled);
    EXPECT_EQ(form->CBOU->count(), FixtureOuCount);
}

TEST_F(KerberosForm, AnExpiredTicketGivesErrorAndNoOus)
{
    QTemporaryDir dir;
    QString error;
    const QString expired = expiredCache(dir.filePath(QStringLiteral("expired")), &error);
    ASSERT_FALSE(expired.isEmpty()) << error.toStdString();
    testenv::ScopedEnv ccache("KRB5CCNAME", expired);

    auto form = makeForm();
    EXPECT_EQ(form->UserDomain, Domain); // the cache still names the user
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Error!")});
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(form->ComboBox1->count(), 0);

    // The OU read fails silently; the tree then says it cannot be built.
    dialogs.clear();
    form->show();
    form->BtnOU->setEnabled(true);
    QTest::mouseClick(form->BtnOU, Qt::LeftButton);
    EXPECT_TRUE(form->OUQueryTried);
    EXPECT_FALSE(form->OUListFilled);
    EXPECT_EQ(form->CBOU->count(), 0);
    const QStringList warnings = dialogs.texts(QStringLiteral("warning"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("organizational units could not be read from the directory")));
    EXPECT_EQ(dialogs.shown().size(), 1);
}

} // namespace
