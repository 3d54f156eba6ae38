#include "codepage.h"

#include <windows.h>

namespace wincore {

namespace {

unsigned resolved(unsigned codePage)
{
    if (codePage == CP_ACP)
        return GetACP();
    if (codePage == CP_OEMCP)
        return GetOEMCP();
    return codePage;
}

// Bytes at the end that start a character not yet complete.
size_t incompleteTail(std::string_view bytes, unsigned codePage)
{
    if (codePage == CP_UTF8) {
        // Look back over at most three continuation bytes for the sequence's first byte.
        for (size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
            const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
            if ((c & 0xC0) == 0x80)
                continue;
            const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return length > back ? back : 0;
        }
        return 0;
    }
    size_t i = 0;
    while (i < bytes.size())
        i += IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[i])) ? 2 : 1;
    return i > bytes.size() ? 1 : 0;
}

} // namespace

std::string toCodePage(std::wstring_view text, unsigned codePage, bool noBestFit)
{
    if (text.empty())
        return {};
    const unsigned cp = resolved(codePage);
    // UTF-8 takes neither flag nor default character, and has every character anyway.
    const bool mapMissing = noBestFit && cp != CP_UTF8;
    const DWORD flags = mapMissing ? WC_NO_BEST_FIT_CHARS : 0;
    const char* defaultChar = mapMissing ? "?" : nullptr;
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(cp, flags, text.data(), length, nullptr, 0, defaultChar, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(cp, flags, text.data(), length, out.data(), size, defaultChar, nullptr);
    return out;
}

std::wstring fromCodePage(std::string_view bytes, unsigned codePage)
{
    if (bytes.empty())
        return {};
    const unsigned cp = resolved(codePage);
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(cp, 0, bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(cp, 0, bytes.data(), length, out.data(), size);
    return out;
}

std::string toScriptText(std::wstring_view text)
{
    // UTF-8 has every character, so none is replaced, by "?" or by a best-fit look-alike (which
    // would turn a fullwidth quote into a real one after the escaping).
    return toCodePage(text, CP_UTF8, true);
}

ConsoleTextDecoder::ConsoleTextDecoder(unsigned codePage) : m_codePage(resolved(codePage)) {}

std::wstring ConsoleTextDecoder::decode(std::string_view bytes)
{
    m_pending.append(bytes);
    const size_t keep = incompleteTail(m_pending, m_codePage);
    const std::wstring out = fromCodePage(std::string_view(m_pending).substr(0, m_pending.size() - keep), m_codePage);
    m_pending.erase(0, m_pending.size() - keep);
    return out;
}

} // namespace wincore
