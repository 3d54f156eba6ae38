#pragma once

// The user's regional settings, without Qt. Windows only.
#include <string>

namespace wincore {

// GetLocaleInfoEx(LOCALE_SLIST): the list separator Excel splits a CSV file it opens on, of the
// user's own settings when localeName is null, else of the named locale ("de-DE"). Empty when it
// cannot be read.
std::wstring listSeparator(const wchar_t* localeName = nullptr);

} // namespace wincore
