#pragma once

// Text to and from the Windows code pages, without Qt. Windows only.
#include <string>
#include <string_view>

namespace wincore {

// The code page values of the Windows API, so callers need not include windows.h.
inline constexpr unsigned AnsiCodePage = 0; // CP_ACP
inline constexpr unsigned OemCodePage = 1;  // CP_OEMCP
inline constexpr unsigned Utf8CodePage = 65001;

// Text in a code page. Characters the code page lacks become the default character rather than a
// best-fit look-alike when noBestFit is set (not possible for UTF-8, which lacks none).
std::string toCodePage(std::wstring_view text, unsigned codePage, bool noBestFit);
std::wstring fromCodePage(std::string_view bytes, unsigned codePage);

// A script file starts with the UTF-8 byte-order mark and its text is UTF-8: Windows PowerShell
// reads such a file as UTF-8, and one without the mark in the ANSI code page, which lacks most
// characters (and, on 932, 936 and 949, even the en dash of "\u2013baditemlimit").
inline constexpr char ScriptTextStart[] = "\xEF\xBB\xBF";
std::string toScriptText(std::wstring_view text);

// Console output in a code page, chunk by chunk: a multi-byte character split between two chunks
// (a lead byte of a double-byte code page, or a UTF-8 sequence) waits for the rest.
class ConsoleTextDecoder {
public:
    explicit ConsoleTextDecoder(unsigned codePage = OemCodePage);
    std::wstring decode(std::string_view bytes);

private:
    unsigned m_codePage;
    std::string m_pending;
};

} // namespace wincore
