// The Windows command line's text, built on every platform: each argument in double quotes comes
// back whole and unchanged when split by the Windows rules (tests/windows checks the same against
// CommandLineToArgvW under Wine).
#include "print_qstring.h"
#include "win/command_line.h"
#include "windows_argv.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

TEST(WindowsCommandLine, QuotedArgumentsComeBackUnchanged)
{
    const struct {
        std::wstring argument, quoted;
    } table[] = {
        {L"C:\\Users\\Jo Ann\\commands.ps1", L"\"C:\\Users\\Jo Ann\\commands.ps1\""},
        {L"C:\\Temp\\trailing\\", L"\"C:\\Temp\\trailing\\\\\""},
        {L"C:\\Temp\\two\\\\", L"\"C:\\Temp\\two\\\\\\\\\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"", L"\"\""},
        {L"o'brien & (x) $y {z} #w \u00c5\u65e5", L"\"o'brien & (x) $y {z} #w \u00c5\u65e5\""},
    };
    for (const auto& row : table) {
        const std::wstring quoted = wincore::quoteArgument(row.argument);
        EXPECT_EQ(QString::fromStdWString(quoted), QString::fromStdWString(row.quoted));
        const std::vector<std::wstring> argv = testenv::splitWindowsCommandLine(L"p.exe " + quoted + L" next");
        EXPECT_EQ(argv, (std::vector<std::wstring>{L"p.exe", row.argument, L"next"}))
            << QString::fromStdWString(quoted).toStdString();
    }
}

TEST(WindowsCommandLine, TheScriptPathAfterFile)
{
    EXPECT_EQ(
        wincore::scriptCommandLine(L"C:\\Users\\o'brien\\Temp\\velmaro-a1\\", L"commands.ps1"),
        L"powershell.exe -NoProfile -NonInteractive -File \"C:\\Users\\o'brien\\Temp\\velmaro-a1\\commands.ps1\"");
    // A folder without its separator gets one; no folder at all means the current drive's root.
    EXPECT_EQ(wincore::scriptPath(L"C:\\Temp", L"commands.ps1"), L"C:\\Temp\\commands.ps1");
    EXPECT_EQ(wincore::scriptPath(L"", L"commands.ps1"), L"\\commands.ps1");
}

} // namespace
