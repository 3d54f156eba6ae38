#pragma once

#include "cell_store.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <string_view>
#include <vector>

namespace csv {

// The result file could not be opened or read, or holds more than the store can hold.
class ReadError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Encoding { Utf8Bom, Utf16LE, Utf16BE, Locale };

// The encoding named by the byte-order mark at the start of the bytes; Locale when there is none.
Encoding detectEncoding(const QByteArray& bytes);

// Turns the text of a whole file into the cell store: the first record is the header, every
// further record one row. Fields may be quoted ("..." with "" for a quote, line breaks inside),
// records end with CR LF, LF or CR, and empty lines are skipped. Malformed input never fails:
// an unterminated quote runs to the end of the text, text after a closing quote is kept, short
// records are padded with empty cells and a record longer than the header widens the table (the
// new columns have empty headers). The encoding comes from the byte-order mark (UTF-8, UTF-16 LE
// or BE), else the locale's; bytes that are not valid UTF-8 are kept and shown as U+FFFD.
// Throws ReadError for a column of more than 4 GiB of text, or for as many records as an int counts.
CellStore parse(QByteArray bytes);

// The same for UTF-8 text that arrives in pieces, as readFile feeds it; a field or record may be
// split anywhere between two pieces.
CellStore parsePieces(const std::vector<std::string_view>& pieces);

// Reads and parses a file in chunks; throws ReadError when it cannot be opened or read, or when it
// is too large for the store (as parse), after reading no further than that.
CellStore readFile(const QString& path);

} // namespace csv
