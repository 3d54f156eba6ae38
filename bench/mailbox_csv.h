#pragma once

#include <QString>

// Writes a "User Mailboxes" result as Export-Csv writes it (UTF-8 with a byte-order mark, CR LF,
// every field in double quotes) with `rows` generated mailboxes. The same seed gives the same file.
// Returns false when the file cannot be written.
bool writeMailboxCsv(const QString& path, int rows, unsigned seed = 20251231);
