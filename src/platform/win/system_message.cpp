#include "system_message.h"

#include <windows.h>

#include <cwctype>

namespace wincore {

std::wstring systemMessage(unsigned long code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        text.pop_back();
    return text;
}

bool isContentionMessage(std::wstring reason)
{
    while (!reason.empty() && std::iswspace(reason.back()))
        reason.pop_back();
    // Qt hands on only the message, not the code, so the code is found by its text.
    for (const DWORD code : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}) {
        const std::wstring text = systemMessage(code);
        if (!text.empty() && reason == text)
            return true;
    }
    return false;
}

} // namespace wincore
