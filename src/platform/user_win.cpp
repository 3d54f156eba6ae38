#include "user.h"

#include <windows.h>
#define SECURITY_WIN32
#include <security.h>

namespace platform {

QString userPrincipalName()
{
    // Room for 250 characters, terminator included; the 8-bit call gives text in the ANSI code page.
    char buffer[250];
    ULONG size = sizeof(buffer);
    if (!GetUserNameExA(NameUserPrincipal, buffer, &size))
        return {};
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(size));
}

} // namespace platform
