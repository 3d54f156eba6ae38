#include "powershell.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QStringEncoder>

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
