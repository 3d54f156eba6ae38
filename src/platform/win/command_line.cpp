#include "command_line.h"

namespace wincore {

std::wstring quoteArgument(std::wstring_view argument)
{
    std::wstring out;
    out.reserve(argument.size() + 2);
    out += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote each backslash is written twice and the quote escaped by one more.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Before the closing quote, so that it stays a closing quote.
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

std::wstring scriptPath(std::wstring_view folder, std::wstring_view fileName)
{
    std::wstring path(folder);
    if (path.empty() || (path.back() != L'\\' && path.back() != L'/'))
        path += L'\\';
    path += fileName;
    return path;
}

std::wstring scriptArguments(std::wstring_view folder, std::wstring_view fileName)
{
    // No profile (it would run inside every run, often opening an Exchange session of its own), and no
    // prompt: one that -Confirm:$false does not answer then fails as an error instead of reading the
    // closed standard input.
    return L"-NoProfile -NonInteractive -File " + quoteArgument(scriptPath(folder, fileName));
}

std::wstring scriptCommandLine(std::wstring_view folder, std::wstring_view fileName)
{
    return std::wstring(PowerShellProgram) + L' ' + scriptArguments(folder, fileName);
}

} // namespace wincore
