#pragma once

#include "powershell.h"
#include "script_body.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class QTemporaryDir;

namespace envelope {

// The script files and the query's result file.
inline const QString QueryScript = QStringLiteral("commands.ps1");
inline const QString RefreshScript = QStringLiteral("commands2.ps1");
inline const QString ActionScript = QStringLiteral("commands3.ps1");
inline const QString QueryResult = QStringLiteral("results.csv");
inline const QString RefreshResult = QStringLiteral("results2.csv");

// Why a run could not be prepared: the server name is not a host name, or the file could not be written.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The temporary folder with a trailing separator (TMP, else the platform's).
QString GetTmpDir();

// Size in bytes of the file, or -1 when its attributes cannot be read.
qint64 FileSizeOf(const QString& path);

// The exit status of a script whose Exchange session did not open; nothing of its body ran.
inline constexpr int SessionNotOpenedExitCode = 3;
// The exit status of a script that an error stopped part-way (a cmdlet or parameter the session
// lacks, a parameter that does not bind, a cmdlet's terminating error): what it made is not whole.
inline constexpr int ScriptStoppedExitCode = 4;

// The two lines that open the remote Exchange session. The server stands unquoted in the URI, so
// only a host name is accepted; anything else throws ScriptError naming it. The session formats and
// speaks en-US whatever the client's culture: the size texts it sends ("553.9 GB (594,718,752,768
// bytes)") are taken apart by the scripts, and a test run counts its "What if:" lines.
QStringList sessionPreamble(const QString& server);

// The lines between the preamble and the body: exit with SessionNotOpenedExitCode when the session
// did not open; forget errors recorded before the body (a profile, module loading); open the block
// whose ending removes the session, whatever the body did.
QStringList sessionOpening();
// The last line: an error that stops the body is printed and the script exits with
// ScriptStoppedExitCode; the session is removed, also when the body failed or exited (Exchange allows
// a user a limited number of open shells, and an abandoned one counts until it times out).
QStringList sessionEnding();

// The lines of a script file as text: the preamble, the opening, the body lines and the ending. This
// is what the confirmation shows under "Show script…"; the body's lines are shared, not copied.
// Throws ScriptError as sessionPreamble does.
ScriptBody scriptLines(const QString& server, const ScriptBody& bodyLines);

// What the confirmation shows of the script: scriptLines, or, when the server name is refused, the
// reason as the one line (nothing would be written then; the run fails with it).
ScriptBody scriptPreview(const QString& server, const ScriptBody& bodyLines);

// The bytes of a script file: the platform's start (Windows: the UTF-8 byte-order mark; Unix: none),
// the preamble lines, the opening, the body lines and the ending, each in the platform's script
// encoding and ended by CR LF. A body line with line breaks of its own is kept as is. A UTF-8 line
// gives the same bytes as its text would.
QByteArray scriptFileBytes(const QString& server, const ScriptBody& bodyLines);

// A private folder for one run's files, created fresh inside the temporary folder, readable by the
// owner only. It and everything left in it are removed when the object goes, unless kept.
class RunFolder {
public:
    // Throws ScriptError when the folder cannot be created (TMP missing or not writable).
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // With a trailing separator; this is what scripts name as their temporary folder.
    QString path() const;
    QString filePath(const QString& fileName) const;

    // Writes the script file and gives the SHA-256 of its bytes (hex), which the audit records;
    // throws ScriptError when the server is not a host name or the file cannot be written.
    QByteArray writeScript(const QString& fileName, const QString& server, const ScriptBody& bodyLines) const;

    // The PowerShell command line for a script file of this folder.
    platform::PowerShellCommand command(const QString& fileName) const;

    // Deletes one file; failure is ignored.
    void remove(const QString& fileName) const;

    // Leaves the folder and its files in place when the object goes.
    void keep();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

} // namespace envelope
