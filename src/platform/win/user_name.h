#pragma once

// The signed-in user's names, without Qt. Windows only.
#include <string>

namespace wincore {

// GetUserNameExA(NameUserPrincipal) into room for 250 characters: the name in the ANSI code page,
// or empty when it cannot be read (a local account, no domain controller reachable).
std::string userPrincipalNameAnsi();

// GetUserNameExW(NameDnsDomain): the DNS domain, a backslash and the SAM account name
// ("corp.contoso.local\jsmith"), or empty when it cannot be read.
std::wstring userDnsDomainName();

} // namespace wincore
