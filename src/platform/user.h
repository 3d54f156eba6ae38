#pragma once

#include <QString>

namespace platform {

// The signed-in user's principal name (user@dns.domain), or empty text when it cannot be read.
// Windows: GetUserNameExA(NameUserPrincipal). Unix: the principal of the default Kerberos
// credential cache (KRB5CCNAME honoured).
QString userPrincipalName();

} // namespace platform
