#include "query_texts.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* domain;
    const char* serverQuery;
    const char* ouQuery; // empty: no OU query for this domain
};

const TextCase textCases[] = {
    {"corp.com",
     "select msExchCapabilityIdentifiers, Name from 'LDAP://corp.com' where msExchCapabilityIdentifiers='1' and "
     "objectClass='computer'",
     "select Name, distinguishedName from 'LDAP://dc=corp,dc=com' where objectCategory='organizationalUnit' order by "
     "name"},
    {"corp.example.com",
     "select msExchCapabilityIdentifiers, Name from 'LDAP://corp.example.com' where msExchCapabilityIdentifiers='1' "
     "and objectClass='computer'",
     "select Name, distinguishedName from 'LDAP://corp.example.com/dc=corp,dc=example,dc=com' where "
     "objectCategory='organizationalUnit' order by name"},
    {"eu.corp.example.com",
     "select msExchCapabilityIdentifiers, Name from 'LDAP://eu.corp.example.com' where msExchCapabilityIdentifiers='1' "
     "and objectClass='computer'",
     "select Name, distinguishedName from 'LDAP://eu.corp.example.com/dc=eu,dc=corp,dc=example,dc=com' where "
     "objectCategory='organizationalUnit' order by name"},
    // Five labels: every label its own component, the domain named as the server.
    {"paris.eu.corp.example.com",
     "select msExchCapabilityIdentifiers, Name from 'LDAP://paris.eu.corp.example.com' where "
     "msExchCapabilityIdentifiers='1' and objectClass='computer'",
     "select Name, distinguishedName from 'LDAP://paris.eu.corp.example.com/dc=paris,dc=eu,dc=corp,dc=example,dc=com' "
     "where objectCategory='organizationalUnit' order by name"},
    {"a.b.c.d.e.f",
     "select msExchCapabilityIdentifiers, Name from 'LDAP://a.b.c.d.e.f' where msExchCapabilityIdentifiers='1' and "
     "objectClass='computer'",
     "select Name, distinguishedName from 'LDAP://a.b.c.d.e.f/dc=a,dc=b,dc=c,dc=d,dc=e,dc=f' where "
     "objectCategory='organizationalUnit' order by name"},
    {"",
     "select msExchCapabilityIdentifiers, Name from 'LDAP://' where msExchCapabilityIdentifiers='1' and "
     "objectClass='computer'",
     ""},
    {"WORKGROUP",
     "select msExchCapabilityIdentifiers, Name from 'LDAP://WORKGROUP' where msExchCapabilityIdentifiers='1' and "
     "objectClass='computer'",
     ""},
};

class QueryTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(QueryTexts, AreComposedToTheCharacter)
{
    const TextCase& c = GetParam();
    const QString domain = QString::fromUtf8(c.domain);
    EXPECT_EQ(directory::serverSearchQuery(domain).toStdString(), c.serverQuery);
    EXPECT_EQ(directory::ouListQuery(domain).toStdString(), c.ouQuery);
}

INSTANTIATE_TEST_SUITE_P(Domains, QueryTexts, ::testing::ValuesIn(textCases));

} // namespace
