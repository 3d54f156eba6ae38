#include "powershell.h"

#include "win/codepage.h"
#include "win/command_line.h"
#include "win/console_interrupt.h"

#include <QProcess>

#include <windows.h>

namespace platform {

PowerShellCommand scriptCommand(const QString& folder, const QString& fileName)
{
    PowerShellCommand command;
    command.program = QString::fromWCharArray(wincore::PowerShellProgram);
    command.nativeArguments = windowsScriptArguments(folder, fileName);
    return command;
}

void prepareProcess(QProcess& process, const PowerShellCommand& command)
{
    process.setProgram(command.program);
    process.setNativeArguments(command.nativeArguments);
    // A console of its own, hidden, so that Stop can raise Ctrl+C there (interruptProcess); the
    // standard handles are still QProcess's pipes. CREATE_NO_WINDOW, which QProcess sets for a program
    // without a console, would give the child no console to signal.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->flags &= ~static_cast<DWORD>(CREATE_NO_WINDOW);
        args->flags |= wincore::interruptibleCreationFlags();
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
    });
}

bool interruptProcess(QProcess& process)
{
    const qint64 pid = process.processId();
    return pid > 0 && wincore::interruptConsoleProcess(static_cast<unsigned long>(pid));
}

void startExecutionPolicyCall()
{
    // Not awaited and not looked at: a failure shows in the run that follows.
    wincore::startExecutionPolicyCall();
}

QByteArray scriptTextStart()
{
    return QByteArray(wincore::ScriptTextStart);
}

QByteArray encodeScriptText(const QString& text)
{
    const std::string bytes = wincore::toScriptText(text.toStdWString());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

namespace {
class OemConsoleDecoder final : public ConsoleDecoder {
public:
    QString decode(QByteArrayView bytes) override
    {
        return QString::fromStdWString(
            m_decoder.decode(std::string_view(bytes.data(), static_cast<size_t>(bytes.size()))));
    }

private:
    wincore::ConsoleTextDecoder m_decoder{wincore::OemCodePage};
};
} // namespace

std::unique_ptr<ConsoleDecoder> makeConsoleDecoder()
{
    return std::make_unique<OemConsoleDecoder>();
}

} // namespace platform
