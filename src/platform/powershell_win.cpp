#include "powershell.h"

#include <QProcess>

#include <windows.h>
#include <shellapi.h>

namespace platform {

PowerShellCommand scriptCommand(const QString& folder, const QString& fileName)
{
    PowerShellCommand command;
    command.program = QStringLiteral("powershell.exe");
    command.nativeArguments = windowsScriptArguments(folder, fileName);
    return command;
}

void prepareProcess(QProcess& process, const PowerShellCommand& command)
{
    process.setProgram(command.program);
    process.setNativeArguments(command.nativeArguments);
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->flags |= CREATE_NO_WINDOW;
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
    });
}

void startExecutionPolicyCall()
{
    ShellExecuteW(nullptr, nullptr, L"powershell.exe", L"Set-ExecutionPolicy -Scope CurrentUser -ExecutionPolicy Bypass",
                  nullptr, SW_HIDE);
}

QByteArray encodeScriptText(const QString& text)
{
    if (text.isEmpty())
        return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    QByteArray out(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, 0, wide, length, out.data(), size, nullptr, nullptr);
    return out;
}

namespace {
// The console writes in the OEM code page, one byte a character, so chunks decode on their own.
class OemConsoleDecoder final : public ConsoleDecoder {
public:
    QString decode(QByteArrayView bytes) override
    {
        if (bytes.isEmpty())
            return {};
        const int length = static_cast<int>(bytes.size());
        const int size = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), length, nullptr, 0);
        QString out(size, Qt::Uninitialized);
        MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(out.data()), size);
        return out;
    }
};
} // namespace

std::unique_ptr<ConsoleDecoder> makeConsoleDecoder() { return std::make_unique<OemConsoleDecoder>(); }

} // namespace platform
