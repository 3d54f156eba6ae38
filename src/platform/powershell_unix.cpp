#include "powershell.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QStringEncoder>

#include <signal.h>

namespace platform {

PowerShellCommand scriptCommand(const QString& folder, const QString& fileName)
{
    PowerShellCommand command;
    command.program = QStringLiteral("pwsh");
    // No profile: it would run inside every run (an administrator's profile often opens an Exchange
    // session of its own, one more shell each time). Non-interactive: a prompt fails instead of waiting.
    command.arguments = {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-File"),
                         folder + fileName};
    return command;
}

void prepareProcess(QProcess& process, const PowerShellCommand& command)
{
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // PowerShell 7 colours its output with terminal escapes even into a pipe; the log is plain text.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // A program started in the background of a shell inherits SIGINT ignored, and .NET keeps an ignored
    // SIGINT ignored; the Stop button needs pwsh to take it.
    process.setChildProcessModifier([] { ::signal(SIGINT, SIG_DFL); });
}

bool interruptProcess(QProcess& process)
{
    const qint64 pid = process.processId();
    // pwsh's console host takes SIGINT as Ctrl+C: it stops the running pipeline.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGINT) == 0;
}

void startExecutionPolicyCall() {}

QByteArray scriptTextStart()
{
    return {};
}

QByteArray encodeScriptText(const QString& text)
{
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}

namespace {
class Utf8ConsoleDecoder final : public ConsoleDecoder {
public:
    QString decode(QByteArrayView bytes) override { return m_decoder.decode(bytes); }

private:
    QStringDecoder m_decoder{QStringConverter::Utf8};
};
} // namespace

std::unique_ptr<ConsoleDecoder> makeConsoleDecoder()
{
    return std::make_unique<Utf8ConsoleDecoder>();
}

} // namespace platform
