#include "user_name.h"

#include <windows.h>
#define SECURITY_WIN32
#include <security.h>

namespace wincore {

std::string userPrincipalNameAnsi()
{
    char buffer[250];
    ULONG size = sizeof(buffer);
    if (!GetUserNameExA(NameUserPrincipal, buffer, &size))
        return {};
    // size is the length without the terminator.
    return std::string(buffer, size < sizeof(buffer) ? size : sizeof(buffer) - 1);
}

std::wstring userDnsDomainName()
{
    std::wstring buffer(256, L'\0');
    ULONG size = static_cast<ULONG>(buffer.size());
    if (!GetUserNameExW(NameDnsDomain, buffer.data(), &size)) {
        // Too small: size now holds the length needed, terminator included.
        if (GetLastError() != ERROR_MORE_DATA || size <= buffer.size())
            return {};
        buffer.assign(size, L'\0');
        if (!GetUserNameExW(NameDnsDomain, buffer.data(), &size))
            return {};
    }
    // On success size is the length without the terminator.
    buffer.resize(size < buffer.size() ? size : buffer.size());
    return buffer;
}

} // namespace wincore
