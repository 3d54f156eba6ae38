#include "adsi_query.h"
#include "query_texts.h"

#include <gtest/gtest.h>

using directory::translate;

namespace {

struct TranslationCase {
    const char* name;
    QString text;
    const char* server;
    const char* base;
    const char* filter;
    QStringList attributes;
    const char* orderBy;
};

const QString OuFilter = QStringLiteral("(|(objectCategory=organizationalUnit)(objectClass=organizationalUnit))");

const TranslationCase translationCases[] = {
    {"ServerSearch",
     directory::serverSearchQuery(QStringLiteral("corp.example.com")),
     "corp.example.com",
     "",
     "(&(msExchCapabilityIdentifiers=1)(objectClass=computer))",
     {QStringLiteral("msExchCapabilityIdentifiers"), QStringLiteral("Name")},
     ""},
    {"OuTwoLabels",
     directory::ouListQuery(QStringLiteral("corp.com")),
     "",
     "dc=corp,dc=com",
     "",
     {QStringLiteral("Name")},
     "name"},
    {"OuThreeLabels",
     directory::ouListQuery(QStringLiteral("corp.example.com")),
     "corp.example.com",
     "dc=corp,dc=example,dc=com",
     "",
     {QStringLiteral("Name")},
     "name"},
    {"OuFourLabels",
     directory::ouListQuery(QStringLiteral("eu.corp.example.com")),
     "eu.corp.example.com",
     "dc=eu,dc=corp,dc=example,dc=com",
     "",
     {QStringLiteral("Name")},
     "name"},
    {"OuFiveLabels",
     directory::ouListQuery(QStringLiteral("p.eu.corp.example.com")),
     "p.eu.corp.example.com",
     "dc=p,dc=eu,dc=corp,dc=example,dc=com",
     "",
     {QStringLiteral("Name")},
     "name"},
    {"KeywordsInAnyCase",
     QStringLiteral("SELECT cn FROM 'ldap://dc=a,dc=b' WHERE sn='x' AND givenName='y' ORDER BY cn DESC"),
     "",
     "dc=a,dc=b",
     "(&(sn=x)(givenName=y))",
     {QStringLiteral("cn")},
     "cn"},
    {"EscapedValues",
     QStringLiteral("select cn from 'LDAP://dc=a' where cn='a*b(c)d\\e'"),
     "",
     "dc=a",
     "(cn=a\\2ab\\28c\\29d\\5ce)",
     {QStringLiteral("cn")},
     ""},
    {"DoubledApostrophe",
     QStringLiteral("select cn from 'LDAP://dc=a' where cn='O''Brien; \"x\"'"),
     "",
     "dc=a",
     "(cn=O'Brien; \"x\")",
     {QStringLiteral("cn")},
     ""},
    {"CategoryAsDn",
     QStringLiteral("select cn from 'LDAP://dc=a' where objectCategory='CN=Person,CN=Schema,DC=a'"),
     "",
     "dc=a",
     "(objectCategory=CN=Person,CN=Schema,DC=a)",
     {QStringLiteral("cn")},
     ""},
    {"NoWhereClause",
     QStringLiteral("select distinguishedName from 'LDAP://srv01/OU=A\\/B,dc=a'"),
     "srv01",
     "OU=A/B,dc=a",
     "(objectClass=*)",
     {},
     ""},
    {"OrderByUnselectedColumn",
     QStringLiteral("select distinguishedName from 'LDAP://dc=a' order by whenCreated asc"),
     "",
     "dc=a",
     "(objectClass=*)",
     {QStringLiteral("whenCreated")},
     "whenCreated"},
};

class Translation : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(Translation, GivesServerBaseFilterAndAttributes)
{
    const TranslationCase& c = GetParam();
    const directory::Translation t = translate(c.text);
    ASSERT_TRUE(t.search.has_value()) << t.error.toStdString();
    EXPECT_EQ(t.search->server.toStdString(), c.server);
    EXPECT_EQ(t.search->base.toStdString(), c.base);
    EXPECT_EQ(t.search->filter, *c.filter ? QString::fromUtf8(c.filter) : OuFilter);
    EXPECT_EQ(t.search->attributes, c.attributes);
    EXPECT_EQ(t.search->orderBy.toStdString(), c.orderBy);
}

INSTANTIATE_TEST_SUITE_P(Texts, Translation, ::testing::ValuesIn(translationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Translation, OrderDirectionAndColumnsAreKept)
{
    const auto t = translate(QStringLiteral("select Name, distinguishedName from 'LDAP://dc=a' order by name desc"));
    ASSERT_TRUE(t.search);
    EXPECT_EQ(t.search->columns, (QStringList{QStringLiteral("Name"), QStringLiteral("distinguishedName")}));
    EXPECT_TRUE(t.search->descending);
}

TEST(Translation, RefusesWhatItDoesNotUnderstand)
{
    const char* texts[] = {
        "",
        "delete from 'LDAP://dc=a'",
        "select from 'LDAP://dc=a'",
        "select cn 'LDAP://dc=a'",
        "select cn from LDAP://dc=a",
        "select cn from 'GC://dc=a'",
        "select cn from 'LDAP://'",
        "select cn from 'LDAP://dc=a",
        "select cn from 'LDAP://dc=a' where cn=1",
        "select cn from 'LDAP://dc=a' where cn='1' or sn='2'",
        "select cn from 'LDAP://dc=a' where (cn='1')",
        "select cn from 'LDAP://dc=a' where cn='1' and",
        "select cn from 'LDAP://dc=a' order cn",
        "select cn from 'LDAP://dc=a' where cn='x' extra",
        "select cn) from 'LDAP://dc=a'",
    };
    for (const char* text : texts) {
        const auto t = translate(QString::fromUtf8(text));
        EXPECT_FALSE(t.search.has_value()) << text;
        EXPECT_FALSE(t.error.isEmpty()) << text;
    }
}

TEST(FilterEscaping, EscapesTheFilterSpecialsOnly)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("*"), QStringLiteral("\\2a")},
        {QStringLiteral("(x)"), QStringLiteral("\\28x\\29")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\5cb")},
        {QString(QChar(0)) + QStringLiteral("z"), QStringLiteral("\\00z")},
        {QStringLiteral("O'Brien \"Q\" $x;\nÅsa"), QStringLiteral("O'Brien \"Q\" $x;\nÅsa")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(directory::escapeFilterValue(c.in), c.out) << c.in.toStdString();
}

} // namespace
