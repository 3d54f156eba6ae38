// The Windows cores of the platform layer, run under Wine (scripts/test-windows) or on Windows.
#include "check.h"
#include "codepage.h"
#include "command_line.h"
#include "console_interrupt.h"
#include "ldap_search.h"
#include "locale_info.h"
#include "owner_only.h"
#include "registry.h"
#include "system_message.h"
#include "user_name.h"
#include "windows_argv.h"

#include <windows.h>

#include <aclapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string utf8(std::wstring_view text)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string hex(std::string_view bytes)
{
    std::string out;
    char buffer[4];
    for (const char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(c));
        out += buffer;
    }
    return out;
}

std::wstring environment(const wchar_t* name)
{
    wchar_t buffer[4096];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring tempFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    return std::wstring(buffer, n);
}

// The Wine version when running under Wine, else null.
const char* wineVersion()
{
    using Version = const char*(CDECL*)();
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get =
        ntdll ? reinterpret_cast<Version>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version"))) : nullptr;
    return get ? get() : nullptr;
}

std::vector<std::wstring> splitByWindowsRules(const std::wstring& commandLine)
{
    std::vector<std::wstring> out;
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &argc)) {
        out.assign(argv, argv + argc);
        LocalFree(argv);
    }
    return out;
}

// ---- remembered server list -------------------------------------------------------------------

TEST_CASE("registry: the server list round trip under HKCU\\SOFTWARE\\Corbinth")
{
    using Status = wincore::RegistryString::Status;
    RegDeleteKeyW(HKEY_CURRENT_USER, wincore::CorbinthKey);
    CHECK(wincore::readUserString(wincore::CorbinthKey, wincore::ServerListValue).status == Status::Missing);

    for (const std::wstring& text : {std::wstring(L"EXSRV01;\"EX 02\";exsrv03.corp.example.com"), std::wstring(),
                                     std::wstring(L"Zo\u00eb;\u03a9mega;\u65e5\u672c"), std::wstring(5000, L'x')}) {
        CHECK(wincore::writeUserString(wincore::CorbinthKey, wincore::ServerListValue, text));
        const auto back = wincore::readUserString(wincore::CorbinthKey, wincore::ServerListValue);
        CHECK_MSG(back.status == Status::Found && back.text == text, utf8(back.text));
    }

    // The value is a plain REG_SZ on exactly that key, where QSettings' registry form also reads it.
    HKEY key = nullptr;
    CHECK(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Corbinth", 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) ==
          ERROR_SUCCESS);
    DWORD type = 0;
    CHECK(RegQueryValueExW(key, L"ExchangeServers", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS);
    CHECK(type == REG_SZ);

    // Written by another program: a number is no list, and a string without its terminator counts.
    const DWORD number = 7;
    RegSetValueExW(key, L"ExchangeServers", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    CHECK(wincore::readUserString(wincore::CorbinthKey, wincore::ServerListValue).status == Status::NotText);
    const wchar_t bare[] = {L'E', L'X', L'1'};
    RegSetValueExW(key, L"ExchangeServers", 0, REG_SZ, reinterpret_cast<const BYTE*>(bare), sizeof bare);
    const auto unterminated = wincore::readUserString(wincore::CorbinthKey, wincore::ServerListValue);
    CHECK_MSG(unterminated.status == Status::Found && unterminated.text == L"EX1", utf8(unterminated.text));
    RegCloseKey(key);
    RegDeleteKeyW(HKEY_CURRENT_USER, wincore::CorbinthKey);
}

// What the window's store does at start-up: a read, before anything was ever written, leaves the
// registry as it was.
TEST_CASE("registry: reading a missing server list creates no key and no value")
{
    using Status = wincore::RegistryString::Status;
    RegDeleteKeyW(HKEY_CURRENT_USER, wincore::CorbinthKey);
    CHECK(wincore::readUserString(wincore::CorbinthKey, wincore::ServerListValue).status == Status::Missing);
    HKEY key = nullptr;
    CHECK(RegOpenKeyExW(HKEY_CURRENT_USER, wincore::CorbinthKey, 0, KEY_QUERY_VALUE, &key) == ERROR_FILE_NOT_FOUND);

    // The key without the value: missing as well, and the key keeps no value.
    CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, wincore::CorbinthKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE,
                          nullptr, &key, nullptr) == ERROR_SUCCESS);
    CHECK(wincore::readUserString(wincore::CorbinthKey, wincore::ServerListValue).status == Status::Missing);
    DWORD values = 1;
    CHECK(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                           nullptr, nullptr) == ERROR_SUCCESS);
    CHECK(values == 0);
    RegCloseKey(key);
    RegDeleteKeyW(HKEY_CURRENT_USER, wincore::CorbinthKey);
}

// ---- user principal name ----------------------------------------------------------------------

TEST_CASE("user: GetUserNameExA(NameUserPrincipal) gives a principal or nothing")
{
    const std::string name = wincore::userPrincipalNameAnsi();
    std::printf("  principal: \"%s\" (error %lu when empty)\n", name.c_str(), name.empty() ? GetLastError() : 0ul);
    CHECK_MSG(name.empty() || name.find('@') != std::string::npos, name);
    CHECK(name.size() < 250);
}

TEST_CASE("user: GetUserNameExW(NameDnsDomain) gives the DNS domain and the account, or nothing")
{
    const std::wstring name = wincore::userDnsDomainName();
    std::printf("  NameDnsDomain: \"%s\" (error %lu when empty)\n", utf8(name).c_str(),
                name.empty() ? GetLastError() : 0ul);
    CHECK_MSG(name.empty() || name.find(L'\\') != std::wstring::npos, utf8(name));
}

// ---- regional settings ------------------------------------------------------------------------

TEST_CASE("locale: GetLocaleInfoEx(LOCALE_SLIST) gives the list separator Save as CSV's Excel form uses")
{
    CHECK_MSG(wincore::listSeparator(L"de-DE") == L";", utf8(wincore::listSeparator(L"de-DE")));
    CHECK_MSG(wincore::listSeparator(L"fr-FR") == L";", utf8(wincore::listSeparator(L"fr-FR")));
    CHECK_MSG(wincore::listSeparator(L"en-US") == L",", utf8(wincore::listSeparator(L"en-US")));
    CHECK(wincore::listSeparator(L"no-such-locale").empty());
    // The user's own setting: the prefix is English (United States).
    CHECK_MSG(wincore::listSeparator() == L",", utf8(wincore::listSeparator()));
}

// ---- code pages -------------------------------------------------------------------------------

TEST_CASE("code pages: ANSI and OEM conversions both ways")
{
    std::printf("  ANSI code page %u, OEM code page %u\n", GetACP(), GetOEMCP());
    CHECK_MSG(GetACP() == 1252 && GetOEMCP() == 437, "the tables below are for an English (United States) system");

    const struct {
        std::wstring text;
        unsigned codePage;
        std::string bytes;
    } cases[] = {
        {L"Get-Mailbox -OrganizationalUnit \"Zo\u00eb\"", wincore::AnsiCodePage,
         "Get-Mailbox -OrganizationalUnit \"Zo\xEB\""},
        {L"\u20ac \u2018\u2019 \u201c\u201d \u00c6", wincore::AnsiCodePage, "\x80 \x91\x92 \x93\x94 \xC6"},
        {L"Zo\u00eb \u2500\u2502", wincore::OemCodePage, "Zo\x89 \xC4\xB3"},
        {L"\u65e5\u672c", 932, "\x93\xFA\x96\x7B"},
        {L"\u00e9\u65e5", wincore::Utf8CodePage, "\xC3\xA9\xE6\x97\xA5"},
    };
    for (const auto& c : cases) {
        const std::string bytes = wincore::toCodePage(c.text, c.codePage, true);
        CHECK_MSG(bytes == c.bytes, hex(bytes) + "for " + utf8(c.text));
        const std::wstring back = wincore::fromCodePage(c.bytes, c.codePage);
        CHECK_MSG(back == c.text, utf8(back));
    }
}

TEST_CASE("code pages: script text has no best-fit look-alikes")
{
    // Fullwidth quotation mark, dollar sign and grave accent, escaped by nothing because they mean
    // nothing to PowerShell, must not become ", $ and ` in the file: they stay themselves in UTF-8.
    const std::wstring hostile = L"\"\uff02\uff04\uff40(Remove-Mailbox x)\uff02\"";
    const std::string script = wincore::toScriptText(hostile);
    CHECK_MSG(script == "\"\xEF\xBC\x82\xEF\xBC\x84\xEF\xBD\x80(Remove-Mailbox x)\xEF\xBC\x82\"", hex(script));
    for (const wchar_t character : {L'\uff02', L'\uff04', L'\uff40'}) {
        // What an ANSI conversion with best fit gives here, to show the fault it would be.
        const std::string bestFit = wincore::toCodePage(std::wstring(1, character), wincore::AnsiCodePage, false);
        std::printf("  U+%04X: %s in the script, \"%s\" in the ANSI code page with best fit\n",
                    static_cast<unsigned>(character), hex(wincore::toScriptText(std::wstring(1, character))).c_str(),
                    bestFit.c_str());
    }
    // The flag is no obstacle for UTF-8, which takes none.
    CHECK(wincore::toCodePage(L"\uff02", wincore::Utf8CodePage, true) == "\xEF\xBC\x82");
}

TEST_CASE("script text: every character reaches the file")
{
    // Windows PowerShell reads a script with a UTF-8 byte-order mark as UTF-8; in any ANSI code page
    // these would become "?", and on 932, 936 or 949 so would the en dash of "\u2013baditemlimit".
    const struct {
        std::wstring text;
        std::string bytes;
    } cases[] = {
        {L"\u0414\u043c\u0438\u0442\u0440\u0438\u0439", "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9"},
        {L"corp.example.com/Team 1/\u738b\u4f1f", "corp.example.com/Team 1/\xE7\x8E\x8B\xE4\xBC\x9F"},
        {L"\u2013baditemlimit 100", "\xE2\x80\x93"
                                    "baditemlimit 100"},
        {L"\u2018a\u2019 `\u201cb`\u201d", "\xE2\x80\x98"
                                           "a"
                                           "\xE2\x80\x99"
                                           " `"
                                           "\xE2\x80\x9C"
                                           "b`"
                                           "\xE2\x80\x9D"},
        {L"mail \U0001F4E7 box", "mail \xF0\x9F\x93\xA7 box"},
        {L"Zo\u00eb $a", "Zo\xC3\xAB $a"},
    };
    CHECK(std::string(wincore::ScriptTextStart) == "\xEF\xBB\xBF");
    for (const auto& c : cases) {
        const std::string bytes = wincore::toScriptText(c.text);
        CHECK_MSG(bytes == c.bytes, hex(bytes) + "for " + utf8(c.text));
        // And Windows reads the bytes back as the text.
        CHECK_MSG(wincore::fromCodePage(bytes, wincore::Utf8CodePage) == c.text, utf8(c.text));
    }
}

TEST_CASE("code pages: console output split between chunks at every byte")
{
    const struct {
        unsigned codePage;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {wincore::OemCodePage, "Zo\x89 \xC4\xB3 ok\r\n", L"Zo\u00eb \u2500\u2502 ok\r\n"},
        {932,
         "A\x93\xFA\x96\x7B"
         "B\x82\xA0",
         L"A\u65e5\u672cB\u3042"},
        {wincore::Utf8CodePage, "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80z", L"a\u00e9\u65e5\U0001F600z"},
    };
    for (const auto& c : cases) {
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            wincore::ConsoleTextDecoder decoder(c.codePage);
            std::wstring text = decoder.decode(std::string_view(c.bytes).substr(0, cut));
            text += decoder.decode(std::string_view(c.bytes).substr(cut));
            CHECK_MSG(text == c.text, "code page " + std::to_string(c.codePage) + ", cut at " + std::to_string(cut) +
                                          ": " + utf8(text));
        }
        wincore::ConsoleTextDecoder byteByByte(c.codePage);
        std::wstring text;
        for (const char b : c.bytes)
            text += byteByByte.decode(std::string_view(&b, 1));
        CHECK_MSG(text == c.text, utf8(text));
    }
}

// ---- command lines ----------------------------------------------------------------------------

// Runs the command line and returns what the stand-in powershell.exe beside this program wrote.
std::wstring readFakeLog(const std::wstring& log, DWORD waitMs)
{
    for (DWORD waited = 0; waited <= waitMs; waited += 50) {
        HANDLE file = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            std::wstring text(GetFileSize(file, nullptr) / sizeof(wchar_t), L'\0');
            DWORD read = 0;
            ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
            CloseHandle(file);
            return text;
        }
        Sleep(50);
    }
    return {};
}

// Folders a profile or TMP may be called, each ending in the separator the console gives them.
const std::wstring AwkwardFolders[] = {
    L"C:\\Users\\Jo Ann\\AppData\\Local\\Temp\\velmaro-a1\\",
    L"C:\\Users\\o'brien\\AppData\\Local\\Temp\\velmaro-a2\\",
    L"C:\\Users\\R&D\\Temp\\velmaro-a3\\",
    L"C:\\Program Files (x86)\\Temp\\velmaro-a4\\",
    L"C:\\Users\\$env:PATH\\Temp\\velmaro-a5\\",
    L"C:\\Users\\{braces}\\Temp\\velmaro-a6\\",
    L"C:\\Users\\#hash\\Temp\\velmaro-a7\\",
    L"C:\\Users\\\u00c5sa \u65e5\u672c \u0416\\Temp\\velmaro-a8\\",
    L"C:\\Temp\\trailing\\\\",
    L"C:\\Two  Blanks\\ Lead\\a;b'c (d) & $e{}#\\",
};

TEST_CASE("command line: -NoProfile -NonInteractive -File and the path survive the Windows rules, in any folder")
{
    const std::wstring log = tempFolder() + L"velmaro-fake-powershell.txt";
    SetEnvironmentVariableW(L"VELMARO_FAKE_POWERSHELL_LOG", log.c_str());
    for (const std::wstring& folder : AwkwardFolders) {
        const std::wstring commandLine = wincore::scriptCommandLine(folder, L"commands.ps1");
        const std::wstring path = folder + L"commands.ps1";
        const std::vector<std::wstring> argv = splitByWindowsRules(commandLine);
        CHECK_MSG(
            (argv == std::vector<std::wstring>{L"powershell.exe", L"-NoProfile", L"-NonInteractive", L"-File", path}),
            utf8(commandLine));
        // The tests on Linux split command lines with this; it must agree with Windows.
        CHECK_MSG(testenv::splitWindowsCommandLine(commandLine) == argv, utf8(commandLine));

        // And a real child started with that command line sees the same.
        DeleteFileW(log.c_str());
        std::wstring mutableLine = commandLine;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION process{};
        const BOOL started = CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                            nullptr, nullptr, &startup, &process);
        CHECK_MSG(started, "CreateProcess error " + std::to_string(GetLastError()));
        if (!started)
            continue;
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        const std::wstring expected =
            commandLine + L"\narg:-NoProfile\narg:-NonInteractive\narg:-File\narg:" + path + L"\nshow:hidden\n";
        const std::wstring seen = readFakeLog(log, 0);
        CHECK_MSG(seen == expected, utf8(seen));
    }
    DeleteFileW(log.c_str());
}

TEST_CASE("command line: a quoted argument comes back whole, trailing backslashes too")
{
    for (const std::wstring argument :
         {L"C:\\Temp\\trailing\\", L"C:\\Temp\\two\\\\", L"C:\\dir with blank\\", L"a\\\"b", L"say \"hi\"", L"",
          L"o'brien & (x) $y {z} #w", L"\u00c5sa \u65e5\u672c\\"}) {
        const std::wstring line = L"p.exe " + wincore::quoteArgument(argument) + L" next";
        const std::vector<std::wstring> argv = splitByWindowsRules(line);
        CHECK_MSG((argv == std::vector<std::wstring>{L"p.exe", argument, L"next"}), utf8(line));
        CHECK_MSG(testenv::splitWindowsCommandLine(line) == argv, utf8(line));
    }
}

TEST_CASE("command line: the execution-policy call through the shell, hidden, not awaited")
{
    const std::wstring log = tempFolder() + L"velmaro-fake-policy.txt";
    DeleteFileW(log.c_str());
    SetEnvironmentVariableW(L"VELMARO_FAKE_POWERSHELL_LOG", log.c_str());
    CHECK(wincore::startExecutionPolicyCall());
    const std::wstring seen = readFakeLog(log, 30000);
    CHECK_MSG(seen.find(L"arg:Set-ExecutionPolicy\narg:-Scope\narg:CurrentUser\narg:-ExecutionPolicy\narg:Bypass\n") !=
                  std::wstring::npos,
              utf8(seen));
    CHECK_MSG(seen.find(L"show:hidden") != std::wstring::npos, utf8(seen));
    DeleteFileW(log.c_str());
}

// ---- run folders ------------------------------------------------------------------------------

struct Dacl {
    bool isProtected = false;
    std::vector<ACCESS_ALLOWED_ACE*> allowed;
    int others = 0; // entries of any other type
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ~Dacl() { LocalFree(descriptor); }
};

void readDacl(const std::wstring& path, Dacl& out)
{
    PACL acl = nullptr;
    const DWORD rc = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                           &acl, nullptr, &out.descriptor);
    CHECK_MSG(rc == ERROR_SUCCESS && acl, "GetNamedSecurityInfo error " + std::to_string(rc));
    if (rc != ERROR_SUCCESS || !acl)
        return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(out.descriptor, &control, &revision);
    out.isProtected = control & SE_DACL_PROTECTED;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        GetAce(acl, i, &ace);
        if (static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE)
            out.allowed.push_back(static_cast<ACCESS_ALLOWED_ACE*>(ace));
        else
            ++out.others;
    }
}

std::vector<BYTE> currentUserSid()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    const auto* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

bool sidIs(ACCESS_ALLOWED_ACE* ace, const std::vector<BYTE>& sid)
{
    return EqualSid(reinterpret_cast<PSID>(&ace->SidStart), const_cast<BYTE*>(sid.data()));
}

TEST_CASE("run folder: an access list for the current user alone")
{
    const std::wstring folder = tempFolder() + L"velmaro-acl-test";
    const std::wstring file = folder + L"\\commands.ps1";
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
    CHECK(CreateDirectoryW(folder.c_str(), nullptr));

    Dacl before;
    readDacl(folder, before);
    std::printf("  before: %zu allowing entries, %d others, %s\n", before.allowed.size(), before.others,
                before.isProtected ? "protected" : "inheriting");

    const std::wstring error = wincore::makeOwnerOnly(folder);
    CHECK_MSG(error.empty(), utf8(error));
    const std::vector<BYTE> user = currentUserSid();
    Dacl after;
    readDacl(folder, after);
    std::printf("  after: %zu allowing entries, %d others, %s\n", after.allowed.size(), after.others,
                after.isProtected ? "protected" : "inheriting");
    // Wine 8.0 accepts the list but gives back the one it derives from the Unix mode, so what was set
    // can only be read back on Windows.
    const bool readsBack = !wineVersion();
    if (readsBack) {
        CHECK(after.isProtected);
        CHECK(after.others == 0);
        CHECK(after.allowed.size() == 1);
        if (after.allowed.size() == 1) {
            ACCESS_ALLOWED_ACE* ace = after.allowed.front();
            CHECK(sidIs(ace, user));
            CHECK((ace->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS);
            CHECK((ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) ==
                  (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE));
        }
    }

    // The script written inside inherits it, and the owner can still write and read it.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE | GENERIC_READ, 0, nullptr, CREATE_NEW, 0, nullptr);
    CHECK_MSG(handle != INVALID_HANDLE_VALUE, "CreateFile error " + std::to_string(GetLastError()));
    if (handle != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        CHECK(WriteFile(handle, "x", 1, &written, nullptr) && written == 1);
        CloseHandle(handle);
    }
    Dacl inside;
    readDacl(file, inside);
    std::printf("  file inside: %zu allowing entries, %d others\n", inside.allowed.size(), inside.others);
    if (readsBack) {
        CHECK(inside.others == 0);
        CHECK(inside.allowed.size() == 1 && sidIs(inside.allowed.front(), user));
    }

    CHECK(!wincore::makeOwnerOnly(folder + L"\\missing").empty());
    DeleteFileW(file.c_str());
    CHECK(RemoveDirectoryW(folder.c_str()));
}

TEST_CASE("file contention: replacing a file another handle holds is told apart from other failures")
{
    const std::wstring folder = tempFolder() + L"velmaro-contention-test";
    const std::wstring target = folder + L"\\items_ou.dat";
    const std::wstring fresh = folder + L"\\items_ou.dat.new";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const std::wstring& path : {target, fresh}) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CHECK(h != INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    // Held with no sharing, as a reader or another replace holds it for a moment.
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(held != INVALID_HANDLE_VALUE);
    const BOOL moved = MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    const DWORD error = GetLastError();
    CHECK(!moved);
    const std::wstring text = wincore::systemMessage(error);
    std::printf("  replacing a held file: error %lu, \"%s\"\n", error, utf8(text).c_str());
    CHECK_MSG(wincore::isContentionMessage(text), utf8(text));
    CHECK(wincore::isContentionMessage(text + L"\r\n"));
    CloseHandle(held);
    CHECK(MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));

    // Failures no other process causes are not contention.
    for (const DWORD other : {DWORD(ERROR_FILE_NOT_FOUND), DWORD(ERROR_PATH_NOT_FOUND), DWORD(ERROR_DISK_FULL)})
        CHECK_MSG(!wincore::isContentionMessage(wincore::systemMessage(other)), std::to_string(other));
    CHECK(!wincore::isContentionMessage(L""));
    DeleteFileW(target.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_CASE("velmaro.exe: its version resource names the product, the company and the version, and it has an icon")
{
    // scripts/test-windows names the program and the version of project().
    const wchar_t* program = _wgetenv(L"VELMARO_TEST_PROGRAM");
    const wchar_t* version = _wgetenv(L"VELMARO_TEST_VERSION");
    CHECK_MSG(program && version, "VELMARO_TEST_PROGRAM and VELMARO_TEST_VERSION must be set");
    if (!program || !version)
        return;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program, &ignored);
    CHECK_MSG(size > 0, "no version resource in " + utf8(program));
    std::vector<BYTE> info(size);
    if (!size || !GetFileVersionInfoW(program, 0, size, info.data()))
        return;
    const auto value = [&](const wchar_t* name) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        wchar_t* text = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) || !text)
            return std::wstring();
        return std::wstring(text);
    };
    CHECK_MSG(value(L"ProductName") == L"Velmaro", utf8(value(L"ProductName")));
    CHECK_MSG(value(L"CompanyName") == L"Corbinth", utf8(value(L"CompanyName")));
    CHECK_MSG(value(L"ProductVersion") == version, utf8(value(L"ProductVersion")));
    CHECK_MSG(value(L"FileVersion") == version, utf8(value(L"FileVersion")));
    CHECK(!value(L"FileDescription").empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    CHECK(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed);
    if (fixed) {
        const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwProductVersionMS)) + L"." +
                                     std::to_wstring(LOWORD(fixed->dwProductVersionMS));
        CHECK_MSG(std::wstring(version).rfind(numbers, 0) == 0, utf8(numbers));
    }
    CHECK_MSG(ExtractIconExW(program, -1, nullptr, nullptr, 0) >= 1, "no icon in " + utf8(program));
}

// ---- directory --------------------------------------------------------------------------------

TEST_CASE("ldap: wldap32 against the fixture slapd")
{
    const std::wstring host = environment(L"VELMARO_TEST_LDAP_HOST");
    const std::wstring ouCount = environment(L"VELMARO_TEST_LDAP_OUS");
    if (host.empty()) {
        std::printf("  skipped: VELMARO_TEST_LDAP_HOST names no test directory\n");
        return;
    }
    wincore::LdapSearch search;
    search.host = host;
    search.filter = L"(objectCategory=CN=Organizational-Unit,CN=Schema,CN=Configuration,DC=corp,DC=example,DC=com)";
    search.attributes = {L"ou", L"objectCategory"};
    search.connectTimeoutSeconds = 5;
    search.operationTimeoutSeconds = 10;

    // As the console binds: Negotiate as the signed-in user. Without a Kerberos realm this fails; it
    // must fail with a reason and no entries. Wine 8.0's wldap32 cannot be asked: its SASL
    // interaction callback reads the null credentials of such a bind and the process dies.
    if (const char* wine = wineVersion()) {
        std::printf("  as the signed-in user: not tried under Wine %s\n", wine);
    } else {
        const wincore::LdapReply signedIn = wincore::searchDirectory(search);
        std::printf("  as the signed-in user: %s, %zu entries\n", signedIn.ok() ? "ok" : utf8(signedIn.error).c_str(),
                    signedIn.entries.size());
    }

    search.anonymous = true;
    const wincore::LdapReply reply = wincore::searchDirectory(search);
    CHECK_MSG(reply.ok(), utf8(reply.error));
    std::printf("  anonymous: %zu entries\n", reply.entries.size());
    CHECK_MSG(std::to_wstring(reply.entries.size()) == ouCount, "expected " + utf8(ouCount));
    bool foundComma = false;
    for (const wincore::LdapEntry& entry : reply.entries) {
        // The DN as the server writes it: slapd escapes the comma as \2C, a domain controller as \,.
        if (entry.dn.find(L"Smith\\2C Jones and Partners,ou=Americas,dc=corp") == std::wstring::npos)
            continue;
        foundComma = true;
        const auto ou = std::find_if(entry.attributes.begin(), entry.attributes.end(),
                                     [](const wincore::LdapAttribute& a) { return a.name == L"ou"; });
        CHECK(ou != entry.attributes.end() && ou->values == std::vector<std::string>{"Smith, Jones and Partners"});
    }
    CHECK_MSG(foundComma, "the OU with an escaped comma in its name");

    // A base read from the root DSE and a base given: the same entries.
    search.base = L"DC=corp,DC=example,DC=com";
    CHECK(wincore::searchDirectory(search).entries.size() == reply.entries.size());

    wincore::LdapSearch nobody = search;
    nobody.host = L"127.0.0.1:1";
    nobody.connectTimeoutSeconds = 2;
    const wincore::LdapReply refused = wincore::searchDirectory(nobody);
    CHECK(!refused.ok() && refused.entries.empty());
    std::printf("  no server: %s\n", utf8(refused.error).c_str());
}

TEST_CASE("stop: Ctrl+C raised in the hidden console of a child started as PowerShell is, which runs its finally")
{
    const std::wstring finallyFile = tempFolder() + L"velmaro-ctrl-c.txt";
    const std::wstring ready = finallyFile + L".ready";
    DeleteFileW(finallyFile.c_str());
    DeleteFileW(ready.c_str());
    SetEnvironmentVariableW(L"VELMARO_FAKE_POWERSHELL_CTRL_C", finallyFile.c_str());
    std::wstring line = wincore::scriptCommandLine(tempFolder(), L"commands.ps1");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                                        wincore::interruptibleCreationFlags(), nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"VELMARO_FAKE_POWERSHELL_CTRL_C", nullptr);
    CHECK_MSG(started, "CreateProcess error " + std::to_string(GetLastError()));
    if (!started)
        return;
    // Its handler is in place once it has said so.
    for (int i = 0; i < 200 && GetFileAttributesW(ready.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
    CHECK(GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES);
    const DWORD before = GetTickCount();
    CHECK_MSG(wincore::interruptConsoleProcess(process.dwProcessId), "error " + std::to_string(GetLastError()));
    const DWORD waited = WaitForSingleObject(process.hProcess, 10000);
    std::printf("  Ctrl+C to the end of the child: %lu ms\n", static_cast<unsigned long>(GetTickCount() - before));
    CHECK(waited == WAIT_OBJECT_0);
    DWORD status = 99;
    GetExitCodeProcess(process.hProcess, &status);
    CHECK_MSG(status == 0, "exit status " + std::to_string(status) + " (5: the Ctrl+C never came)");
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 9);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CHECK_MSG(readFakeLog(finallyFile, 0) == L"finally ran", utf8(readFakeLog(finallyFile, 0)));
    DeleteFileW(finallyFile.c_str());
    DeleteFileW(ready.c_str());
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::string filter = argc > 1 ? utf8(argv[1]) : std::string();
    return check::runAll(filter.empty() ? nullptr : filter.c_str());
}
