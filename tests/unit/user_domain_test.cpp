// The signed-in user's domain from the name forms Windows and Kerberos give.
#include "print_qstring.h"
#include "query_catalogue.h"

#include <gtest/gtest.h>

namespace {

TEST(UserDomain, TheDnsDomainBeforeThePrincipalsSuffix)
{
    const QString long120 = QString(120, u'd');
    const struct {
        QString dnsDomainName, principal, domain;
    } table[] = {
        // An alternative UPN suffix: the directory's domain is the NameDnsDomain one.
        {QStringLiteral("corp.contoso.local\\jsmith"), QStringLiteral("jsmith@contoso.com"),
         QStringLiteral("corp.contoso.local")},
        {QStringLiteral("corp.example.com\\jsmith"), QStringLiteral("jsmith@corp.example.com"),
         QStringLiteral("corp.example.com")},
        // GetUserNameEx failed (a local account, no domain controller): the principal's suffix.
        {QString(), QStringLiteral("jsmith@corp.example.com"), QStringLiteral("corp.example.com")},
        // Linux: no NameDnsDomain form; the Kerberos ticket's principal gives its realm.
        {QString(), QStringLiteral("jsmith@CORP.EXAMPLE.COM"), QStringLiteral("CORP.EXAMPLE.COM")},
        // Not the documented form: no domain before a backslash, or no backslash at all.
        {QStringLiteral("\\jsmith"), QStringLiteral("jsmith@contoso.com"), QStringLiteral("contoso.com")},
        {QStringLiteral("corp.contoso.local"), QStringLiteral("jsmith@contoso.com"), QStringLiteral("contoso.com")},
        {QStringLiteral("corp.contoso.local\\"), QString(), QStringLiteral("corp.contoso.local")},
        {QString(), QString(), QString()},
        {long120 + QStringLiteral("\\jsmith"), QString(), long120.left(100)},
    };
    for (const auto& row : table)
        EXPECT_EQ(queries::userDomain(row.dnsDomainName, row.principal), row.domain)
            << row.dnsDomainName.toStdString() << " / " << row.principal.toStdString();
}

} // namespace
