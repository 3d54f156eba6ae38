#include "discovery.h"

#include "print_qstring.h"

#include <gtest/gtest.h>

namespace {

directory::Row row(const char* column, const char* value)
{
    directory::Row r;
    r.columns.insert(QString::fromLatin1(column).toLower(), QString::fromUtf8(value));
    return r;
}

TEST(Discovery, ServerNamesJoinTheUsersDomainInTheOrderReturned)
{
    const std::vector<directory::Row> rows = {row("Name", "EXSRV02"), row("name", "EXSRV01")};
    const directory::Names names = directory::serverNames(rows, QStringLiteral("corp.example.com"));
    EXPECT_TRUE(names.complete);
    EXPECT_EQ(names.names,
              QStringList({QStringLiteral("EXSRV02.corp.example.com"), QStringLiteral("EXSRV01.corp.example.com")}));
    EXPECT_TRUE(directory::serverNames({}, QStringLiteral("corp.example.com")).names.isEmpty());
}

TEST(Discovery, ARowWithoutTheColumnEndsTheListIncomplete)
{
    const std::vector<directory::Row> servers = {row("Name", "EXSRV01"), row("cn", "stray"), row("Name", "EXSRV03")};
    const directory::Names names = directory::serverNames(servers, QStringLiteral("corp.example.com"));
    EXPECT_FALSE(names.complete);
    EXPECT_EQ(names.names, QStringList({QStringLiteral("EXSRV01.corp.example.com")}));

    const std::vector<directory::Row> ous = {row("distinguishedName", "OU=Sales,DC=corp,DC=example,DC=com"),
                                             row("name", "Sales")};
    const directory::Names ouNames = directory::ouNames(ous);
    EXPECT_FALSE(ouNames.complete);
    EXPECT_EQ(ouNames.names, QStringList({QStringLiteral("OU=Sales,DC=corp,DC=example,DC=com")}));
}

TEST(Discovery, OuNamesKeepTheDistinguishedNamesAsReturned)
{
    const std::vector<directory::Row> ous = {row("distinguishedName", "OU=Smith\\, Jones,DC=corp,DC=example,DC=com"),
                                             row("DISTINGUISHEDNAME", "OU=O'Brien \"Q\" $x,DC=corp,DC=example,DC=com")};
    const directory::Names names = directory::ouNames(ous);
    EXPECT_TRUE(names.complete);
    EXPECT_EQ(names.names, QStringList({QStringLiteral("OU=Smith\\, Jones,DC=corp,DC=example,DC=com"),
                                        QStringLiteral("OU=O'Brien \"Q\" $x,DC=corp,DC=example,DC=com")}));
}

} // namespace
