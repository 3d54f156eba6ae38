#pragma once

// Text without a byte-order mark is read in the locale's encoding: UTF-8 on Linux, the ANSI code
// page on Windows. Cases written as UTF-8 bytes hold only where the two agree.
#include <QString>

namespace testenv {

inline bool localeIsUtf8()
{
    return QString::fromLocal8Bit("\xC3\xA9") == QStringLiteral("\u00E9");
}

inline constexpr const char* NotUtf8LocaleReason =
    "its bytes are UTF-8 without a byte-order mark, which are read in the locale's encoding, and the "
    "locale's encoding here is not UTF-8 (on Windows it is the ANSI code page)";

} // namespace testenv
