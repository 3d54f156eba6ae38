#include "user.h"

#include "win/codepage.h"
#include "win/user_name.h"

namespace platform {

QString userPrincipalName()
{
    // The 8-bit call gives text in the ANSI code page.
    return QString::fromStdWString(wincore::fromCodePage(wincore::userPrincipalNameAnsi(), wincore::AnsiCodePage));
}

QString userDnsDomainName()
{
    return QString::fromStdWString(wincore::userDnsDomainName());
}

} // namespace platform
