#include "locale_info.h"

#include <windows.h>

namespace wincore {

std::wstring listSeparator(const wchar_t* localeName)
{
    // At most four characters and the terminating null.
    wchar_t buffer[8] = {};
    const int length = GetLocaleInfoEx(localeName ? localeName : LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, buffer,
                                       int(sizeof buffer / sizeof buffer[0]));
    if (length <= 1)
        return {};
    return std::wstring(buffer, size_t(length - 1));
}

} // namespace wincore
