#include "powershell.h"

#include "win/codepage.h"
#include "win/command_line.h"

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
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->flags |= CREATE_NO_WINDOW;
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
    });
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
