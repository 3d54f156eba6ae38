#pragma once

// How Windows PowerShell is started on a script file, without Qt.
#include <string>
#include <string_view>

namespace wincore {

inline constexpr wchar_t PowerShellProgram[] = L"powershell.exe";
inline constexpr wchar_t ExecutionPolicyParameters[] =
    L"Set-ExecutionPolicy -Scope CurrentUser -ExecutionPolicy Bypass";

// One argument in double quotes, so that CommandLineToArgvW and the C runtime give it back
// unchanged: a run of backslashes is doubled where a quote follows it (a quote of the argument,
// which then gets one more backslash, or the closing quote); other backslashes stay as they are.
// Plain text work, so this and the two below are built on every platform.
std::wstring quoteArgument(std::wstring_view argument);

// The script's path: the folder, a backslash unless the folder already ends with a separator, and
// the file name.
std::wstring scriptPath(std::wstring_view folder, std::wstring_view fileName);

// The rest of the command line: -NoProfile -NonInteractive -File and the quoted path. With -File, Windows PowerShell
// runs the file whatever its folder is called; a path given as the first word would be parsed as code.
std::wstring scriptArguments(std::wstring_view folder, std::wstring_view fileName);

// The whole command line as the child receives it: the program, a blank and the arguments.
std::wstring scriptCommandLine(std::wstring_view folder, std::wstring_view fileName);

// Starts powershell.exe through the shell with the execution-policy parameters, hidden and not
// awaited. False when the shell could not start it. Windows only.
bool startExecutionPolicyCall();

} // namespace wincore
