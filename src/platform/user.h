#pragma once

#include <QString>

namespace platform {

// The signed-in user's principal name (user@dns.domain), or empty text when it cannot be read.
// Windows: GetUserNameExA(NameUserPrincipal). Unix: the principal of the default Kerberos
// credential cache (KRB5CCNAME honoured).
QString userPrincipalName();

// The signed-in user's NameDnsDomain form ("corp.contoso.local\jsmith"), or empty text when it
// cannot be read. Windows: GetUserNameExW(NameDnsDomain). Unix: always empty; the domain there is
// the realm of the Kerberos principal.
QString userDnsDomainName();

} // namespace platform
