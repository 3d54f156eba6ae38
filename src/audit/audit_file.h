#pragma once

#include "audit_record.h"

#include <QList>
#include <QString>

#include <optional>

// The audit file: one record per line, only ever appended to. Each record is one write on a file
// opened for appending and flushed before it is closed, so a crash loses at most the record being
// written and never touches the ones before it.
namespace audit {

// The file's name in the user's application data folder.
inline const QString FileName = QStringLiteral("audit.jsonl");

// Appends the record, creating the file and its folder when missing. A file that ends in a cut-short
// line gets a line break first, so the new record starts a line of its own. Returns the reason when
// the record could not be written whole.
std::optional<QString> appendRecord(const QString& path, const Record& record);

struct History {
    QList<Record> records; // newest first
    int skippedLines = 0;  // lines that are no whole record (a crash mid-write)
    QString error;         // the reason when the file exists but cannot be read
};
// Every record of the file, newest first; a missing file has none.
History readHistory(const QString& path);

} // namespace audit
