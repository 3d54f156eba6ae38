#pragma once

#include "audit_record.h"

#include <QList>
#include <QString>

#include <optional>

// The audit file: one record per line, only ever appended to. Each record is one write on a file
// opened for appending and flushed before it is closed, so a crash loses at most the record being
// written and never touches the ones before it. The append holds a lock file beside it: on Windows
// Qt appends by seeking to the end, so two consoles writing at once could overwrite each other.
// Beside the file, the scripts folder keeps each script that ran under its SHA-256.
namespace audit {

// The file's name in the user's application data folder.
inline const QString FileName = QStringLiteral("audit.jsonl");

// The lock file the append holds, and how long an append waits for another console's.
QString lockFilePath(const QString& path);
inline constexpr int LockWaitMs = 10000;

// Appends the record, creating the file and its folder when missing, while holding the lock file
// (waiting at most lockWaitMs for it). A file that ends in a cut-short line gets a line break
// first, so the new record starts a line of its own. Returns the reason when the record could not
// be written whole.
std::optional<QString> appendRecord(const QString& path, const Record& record, int lockWaitMs = LockWaitMs);

// The folder of kept scripts beside the audit file, and a script's place in it: <sha256>.ps1.
QString scriptsFolder(const QString& path);
QString keptScriptPath(const QString& path, QByteArrayView sha256Hex);

struct KeptScript {
    QByteArray sha256; // hex, of the bytes copied; empty when the copy failed
    QString error;
};
// Copies the script file's exact bytes into the scripts folder under their SHA-256, hashed as they
// are copied. A script kept before under that name holds the same bytes and stays as it is.
KeptScript keepScript(const QString& path, const QString& scriptFile);

struct ScriptText {
    QString text;     // the start of the script, decoded as it was written
    qint64 bytes = 0; // the kept file's size
    bool cut = false; // the file is longer than what was read
    QString error;    // the reason when it cannot be read (never kept, or cleared since)
};
// A kept script for showing: at most maxBytes of it.
ScriptText readKeptScript(const QString& path, QByteArrayView sha256Hex, qint64 maxBytes);

struct History {
    QList<Record> records; // newest first
    int skippedLines = 0;  // lines that are no whole record (a crash mid-write)
    QString error;         // the reason when the file exists but cannot be read
};
// Every record of the file, newest first; a missing file has none.
History readHistory(const QString& path);

} // namespace audit
