#pragma once

// A Windows command line split into arguments by the rules CommandLineToArgvW documents, for tests
// that run on Linux what a Windows program would receive. tests/windows checks it against the real
// CommandLineToArgvW under Wine. Plain C++, so both test builds include it.
#include <string>
#include <string_view>
#include <vector>

namespace testenv {

inline std::vector<std::wstring> splitWindowsCommandLine(std::wstring_view line)
{
    std::vector<std::wstring> out;
    size_t i = 0;
    // The program: up to the next quote when it starts with one, else up to a blank; no escapes.
    std::wstring program;
    if (i < line.size() && line[i] == L'"') {
        for (++i; i < line.size() && line[i] != L'"'; ++i)
            program += line[i];
        if (i < line.size())
            ++i;
    } else {
        for (; i < line.size() && line[i] != L' ' && line[i] != L'\t'; ++i)
            program += line[i];
    }
    out.push_back(program);
    while (true) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t'))
            ++i;
        if (i >= line.size())
            break;
        std::wstring argument;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"') {
                // 2n backslashes and a quote: n backslashes and the quote opens or closes;
                // 2n + 1: n backslashes and a literal quote.
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    argument += L'"'; // "" inside quotes: one literal quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, L'\\');
                if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t')))
                    argument += line[i++];
            }
        }
        out.push_back(argument);
    }
    return out;
}

} // namespace testenv
