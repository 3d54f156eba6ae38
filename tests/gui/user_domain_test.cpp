// The main window takes the user's domain from the NameDnsDomain form before the principal name,
// and searches the directory of that domain.
#include "form_services.h"
#include "print_qstring.h"
#include "tform1.h"

#include <gtest/gtest.h>

namespace {

TEST(UserDomainWindow, TheDnsDomainNamesTheDirectoryNotTheUpnSuffix)
{
    const struct {
        QString dnsDomainName, principal, domain;
    } table[] = {
        {QStringLiteral("corp.contoso.local\\jsmith"), QStringLiteral("jsmith@contoso.com"),
         QStringLiteral("corp.contoso.local")},
        {QString(), QStringLiteral("jsmith@contoso.com"), QStringLiteral("contoso.com")},
    };
    for (const auto& row : table) {
        FormServices fs;
        fs.userDnsDomainName = row.dnsDomainName;
        fs.userPrincipalName = row.principal;
        QStringList searched;
        fs.directory = [&](const QString&, const QString& userDomain) {
            searched.append(userDomain);
            directory::Result result;
            result.error = QStringLiteral("Can't contact LDAP server");
            return result;
        };
        // No remembered server: start-up searches the user's domain for them.
        TForm1 form(fs.services());
        EXPECT_EQ(form.UserDomain, row.domain);
        ASSERT_FALSE(searched.isEmpty());
        EXPECT_EQ(searched.first(), row.domain);
    }
}

} // namespace
