/*
 * Converts between a grid of strings and spreadsheet-style tab-separated text. toTabSeparated
 * joins cells with tabs and rows with LF, quoting only the cells that needsQuotes flags.
 * fromTabSeparated reads the text once, character by character, filling a cell, a row and the row
 * list. A double quote starts a quoted cell only when it is the first thing in a cell.
 */
#include "clipboard_text.h"

namespace clipboard_text {

namespace {

bool needsQuotes(const QString& cell)
{
    for (const QChar c : cell)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('"'))
            return true;
    return false;
}

} // namespace

QString toTabSeparated(const QList<QStringList>& rows)
{
    QString out;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out += QLatin1Char('\n');
        const QStringList& row = rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += QLatin1Char('\t');
            const QString& cell = row.at(c);
            if (needsQuotes(cell)) {
                QString quoted = cell;
                // Each inner quote is doubled before the cell is wrapped, so a"b is written as
                // "a""b".
                quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                out += QLatin1Char('"') + quoted + QLatin1Char('"');
            } else {
                out += cell;
            }
        }
    }
    return out;
}

QList<QStringList> fromTabSeparated(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Tells a last row that has content apart from the empty remainder after a final line break.
    bool cellStarted = false; // something was read since the last row break
    while (i < n) {
        const QChar c = text.at(i);
        // The quote must be the cell's first character, so a"b is kept as written.
        if (c == QLatin1Char('"') && cell.isEmpty()) {
            // A quoted cell: up to the closing quote, "" standing for one quote.
            qsizetype j = i + 1;
            QString quoted;
            bool closed = false;
            while (j < n) {
                if (text.at(j) == QLatin1Char('"')) {
                    if (j + 1 < n && text.at(j + 1) == QLatin1Char('"')) {
                        quoted += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                quoted += text.at(j++);
            }
            // Characters after the closing quote are still appended to the cell, so "a"b reads as
            // ab.
            if (closed) {
                cell = quoted;
                cellStarted = true;
                i = j;
                continue;
            }
            // No closing quote: the quote is an ordinary character.
        }
        if (c == QLatin1Char('\t')) {
            row << cell;
            cell.clear();
            cellStarted = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            cellStarted = false;
            // CR LF counts as one row break; a lone CR or LF also ends the row.
            i += (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ? 2 : 1;
            continue;
        }
        cell += c;
        cellStarted = true;
        ++i;
    }
    // "a\n" ends with nothing started and no row is added, while "a\t" adds the row [a, ""].
    if (cellStarted || !row.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

} // namespace clipboard_text
