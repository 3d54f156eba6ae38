// Stands in for powershell.exe: writes its command line, its arguments as the Windows rules split
// them and how it was asked to show its window, one item a line, in UTF-16, to the file named by
// VELMARO_FAKE_POWERSHELL_LOG. With VELMARO_FAKE_POWERSHELL_CTRL_C set, it instead waits up to 20 s
// for Ctrl+C as PowerShell's console host does, and on it writes "finally ran" to that file (as a
// stopped script's finally block would) and ends with status 0; without one it ends with status 5.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

wchar_t g_finallyFile[MAX_PATH];

void writeText(const wchar_t* path, const std::wstring& text)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

BOOL WINAPI onControl(DWORD type)
{
    if (type != CTRL_C_EVENT)
        return FALSE;
    writeText(g_finallyFile, L"finally ran");
    ExitProcess(0);
}

} // namespace

int wmain()
{
    const DWORD c = GetEnvironmentVariableW(L"VELMARO_FAKE_POWERSHELL_CTRL_C", g_finallyFile, MAX_PATH);
    if (c > 0 && c < MAX_PATH) {
        SetConsoleCtrlHandler(onControl, TRUE);
        const std::wstring ready = std::wstring(g_finallyFile) + L".ready";
        writeText(ready.c_str(), L"waiting");
        Sleep(20000);
        return 5;
    }

    wchar_t path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"VELMARO_FAKE_POWERSHELL_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 2;
    std::wstring out = GetCommandLineW();
    out += L'\n';
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 1; i < argc; ++i)
            out += std::wstring(L"arg:") + argv[i] + L'\n';
        LocalFree(argv);
    }
    STARTUPINFOW startup{};
    GetStartupInfoW(&startup);
    const bool hidden = (startup.dwFlags & STARTF_USESHOWWINDOW) && startup.wShowWindow == SW_HIDE;
    out += hidden ? L"show:hidden\n" : L"show:other\n";
    // Written under another name and renamed, so a reader never sees half a file.
    const std::wstring partial = std::wstring(path) + L".part";
    HANDLE file =
        CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    WriteFile(file, out.data(), static_cast<DWORD>(out.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(partial.c_str(), path, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
