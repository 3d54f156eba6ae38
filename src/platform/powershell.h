#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace platform {

// How PowerShell is started on one script file.
struct PowerShellCommand {
    QString program;         // found through the search path
    QStringList arguments;   // Unix: each a separate argument
    QString nativeArguments; // Windows: the rest of the command line, passed as it stands
    // The whole command line as a person would read it (log and tests).
    QString commandLine() const;
};

// The command that runs folder + fileName; folder ends with a separator.
// Windows: powershell.exe -NoProfile -NonInteractive -File and the path in double quotes by the Windows
// command-line rules;
// Unix: pwsh -NoProfile -NonInteractive -File path.
PowerShellCommand scriptCommand(const QString& folder, const QString& fileName);

// The Windows form of the arguments, available everywhere so it can be checked and run through a
// stand-in: -File and the quoted path (folder, a backslash unless it ends with a separator, file).
QString windowsScriptArguments(const QString& folder, const QString& fileName);

// Sets program and arguments on a process, hidden, in the platform's way.
void prepareProcess(QProcess& process, const PowerShellCommand& command);

// Asks a started PowerShell to stop as Ctrl+C does: the running pipeline stops, `finally` blocks run
// and the script's session is removed. Unix: SIGINT. Windows: a CTRL_C_EVENT raised in the child's
// own console (prepareProcess starts it with one). False when the request could not be delivered.
bool interruptProcess(QProcess& process);

// Starts "Set-ExecutionPolicy -Scope CurrentUser -ExecutionPolicy Bypass" through the shell,
// hidden and not awaited. Nothing to do where PowerShell has no execution policy.
void startExecutionPolicyCall();

// Script file text: Windows UTF-8 after a byte-order mark (scriptTextStart), which Windows
// PowerShell needs to read it as UTF-8; Unix the locale's encoding (UTF-8), no mark, which pwsh
// reads as UTF-8.
QByteArray scriptTextStart();
QByteArray encodeScriptText(const QString& text);
// Whether encodeScriptText gives UTF-8 (Windows; Unix with a UTF-8 locale): a script's lines
// already held as UTF-8 can then be written as they are.
bool scriptTextIsUtf8();

// Decodes console output. One decoder per run, so a character split between two chunks survives
// where the encoding is multi-byte.
class ConsoleDecoder {
public:
    virtual ~ConsoleDecoder() = default;
    virtual QString decode(QByteArrayView bytes) = 0;
};
std::unique_ptr<ConsoleDecoder> makeConsoleDecoder();

} // namespace platform
