// powershell.exe for velmaro.exe under Wine that hands each run to the simulated organisation's Linux
// launcher (tools/exchange-sim/bin/powershell.exe, its Unix path in VELMARO_SIM_POWERSHELL). Wine's
// CreateProcess starts a Unix program and splits its command line by the Windows rules, so the
// launcher gets the console's own arguments; what it cannot use are Windows paths, the script's and
// those inside it. Wine shows the Unix root as drive Z:, so the engine is given the same drive Z:
// before it runs the script. The run folder must therefore be on Z: (TMP=Z:\...).
// Wine gives no waitable process for a Unix program (its handle is signalled at once, without the
// exit status), so this waits for a file holding the exit status that the engine writes last.
#include "command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring environment(const wchar_t* name)
{
    wchar_t buffer[4096];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring apostrophed(const std::wstring& text)
{
    std::wstring out = L"'";
    for (const wchar_t c : text)
        out += c == L'\'' ? std::wstring(L"''") : std::wstring(1, c);
    return out + L"'";
}

} // namespace

int wmain()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring launcher = environment(L"VELMARO_SIM_POWERSHELL");
    if (!argv || launcher.empty())
        return 120;
    for (wchar_t& c : launcher)
        if (c == L'/')
            c = L'\\';
    launcher = L"Z:" + launcher;

    std::wstring arguments;
    std::wstring statusFile;
    for (int i = 1; i < argc; ++i) {
        if (_wcsicmp(argv[i], L"-File") == 0 && i + 1 < argc) {
            wchar_t full[MAX_PATH * 4];
            if (!GetFullPathNameW(argv[i + 1], MAX_PATH * 4, full, nullptr))
                return 121;
            statusFile = std::wstring(full) + L".status";
            // -File's exit status: the script's exit code, 1 when it stopped on an error.
            const std::wstring code = L"New-PSDrive -Name Z -PSProvider FileSystem -Root / | Out-Null; & " +
                                      apostrophed(full) +
                                      L"; $ok = $?; $s = if ($LASTEXITCODE) { [int]$LASTEXITCODE } "
                                      L"elseif (-not $ok) { 1 } else { 0 }; "
                                      L"Set-Content -LiteralPath " +
                                      apostrophed(statusFile) + L" -Value $s; exit $s";
            arguments += L" -Command " + wincore::quoteArgument(code);
            ++i;
        } else {
            arguments += L" " + wincore::quoteArgument(argv[i]);
        }
    }
    std::wstring commandLine = wincore::quoteArgument(launcher) + arguments;
    if (!statusFile.empty())
        DeleteFileW(statusFile.c_str()); // a run's leftover would end the wait at once

    // The program writes to this one's standard output and error: Wine hands a Unix program the
    // caller's own descriptors, not the handles given here.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(launcher.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return 122;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    LocalFree(argv);
    if (statusFile.empty())
        return 0;

    // The status file is written last; ten minutes is longer than any run of the tests.
    for (int waited = 0; waited < 6000; ++waited) {
        const HANDLE file =
            CreateFileW(statusFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char text[32] = {};
            DWORD got = 0;
            ReadFile(file, text, sizeof text - 1, &got, nullptr);
            CloseHandle(file);
            char* end = nullptr;
            const unsigned long status = std::strtoul(text, &end, 10);
            if (end != text && (*end == '\r' || *end == '\n')) { // whole
                DeleteFileW(statusFile.c_str());
                Sleep(200); // the engine's last output
                return static_cast<int>(status);
            }
        }
        Sleep(100);
    }
    return 124;
}
