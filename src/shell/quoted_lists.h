#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Values from the results grid reach a script inside quoted arrays ("$mailboxes = @("a","b")"), each
// value escaped for its quote kind (quoting.h), so that whatever a cell holds, the cmdlet receives it
// as one unchanged literal. The bulk actions, the move and the benchmarks all build them here.
namespace quoting {

// How the values of a list are quoted: "a","b" or 'a','b'.
enum class QuoteKind { Double, Apostrophe };

// The rows a list covers: the grid's selected rows in display order, hidden rows never passed.
// cell(i, column) is the text of the i-th covered row (0 <= i < count) in a column counted from 0,
// exactly as the grid holds it.
struct SelectedRows {
    int count = 0;
    std::function<QString(int row, int column)> cell;
    // Optional: the same cell as the UTF-8 bytes the grid stores, valid until the next call. Lists
    // over a million rows are built from these without decoding each plain ASCII value.
    std::function<std::string_view(int row, int column)> bytes = nullptr;
    // Optional: a hint that a cell will be read soon, first where it is (bytes false), later its
    // bytes. After a sort the rows lie anywhere in memory; asking ahead overlaps the cache misses.
    std::function<void(int row, int column, bool bytes)> prefetch = nullptr;
    // Optional: the bytes of `count` rows from `first` in one call, into out[0..count). A list over a
    // million rows then pays one call per block of rows instead of several per cell, and the source
    // can ask for the whole block's memory before reading it.
    std::function<void(int first, int count, int column, std::string_view* out)> bytesBlock = nullptr;
    // Optional: the bytes of `count` rows from `first` in each of `columns`, the c-th column's into
    // out[c * count .. c * count + count), valid while the source is unchanged. The source reads them
    // in its own memory order, so a large block after a sort is walked forwards, not at random.
    std::function<void(int first, int count, const QList<int>& columns, std::string_view* out)> bytesRows = nullptr;
};

// Positions 0..count-1 of rows[] in ascending order of their rows: each entry is row << 32 | position.
// A radix sort, a few passes over the block, where std::sort would compare a million times.
std::vector<uint64_t> ascendingOrder(const int* rows, int count);

// The given source rows of a results model, in that order. Model is the grid's model (cellText,
// cellBytes, prefetchCell and columnCount over source rows); a template, so that this library needs
// none of the grid's. A column the model lacks reads as empty: a result may have fewer columns than
// its kind. The model must outlive the rows.
template <typename Model> SelectedRows rowsOfModel(const Model& model, const QList<int>& sourceRows)
{
    const Model* m = &model;
    return {static_cast<int>(sourceRows.size()),
            [m, sourceRows](int row, int column) { return m->cellText(sourceRows[row], column); },
            [m, sourceRows](int row, int column) {
                return column < m->columnCount() ? m->cellBytes(sourceRows[row], column) : std::string_view();
            },
            [m, sourceRows](int row, int column, bool bytes) { m->prefetchCell(sourceRows[row], column, bytes); },
            [m, sourceRows](int first, int count, int column, std::string_view* out) {
                if (column >= m->columnCount()) {
                    std::fill_n(out, count, std::string_view());
                    return;
                }
                // Where a cell is, asked for 16 rows ahead, and its bytes 8 rows ahead: after a sort
                // the rows lie anywhere in memory, and the misses then overlap.
                const int* rows = sourceRows.constData();
                const int total = int(sourceRows.size());
                for (int i = 0; i < count; ++i) {
                    const int row = first + i;
                    if (row + 16 < total)
                        m->prefetchCell(rows[row + 16], column, false);
                    if (row + 8 < total)
                        m->prefetchCell(rows[row + 8], column, true);
                    out[i] = m->cellBytes(rows[row], column);
                }
            },
            [m, sourceRows](int first, int count, const QList<int>& columns, std::string_view* out) {
                // The block's rows in ascending source order (as Save as CSV reads them): the cells'
                // offsets and bytes are then visited forwards through memory instead of at random.
                const std::vector<uint64_t> order = ascendingOrder(sourceRows.constData() + first, count);
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    std::string_view* cells = out + c * count;
                    const int column = columns[c];
                    if (column >= m->columnCount()) {
                        std::fill_n(cells, count, std::string_view());
                        continue;
                    }
                    for (int k = 0; k < count; ++k) {
                        if (k + 16 < count)
                            m->prefetchCell(int(order[size_t(k + 16)] >> 32), column, false);
                        cells[uint32_t(order[size_t(k)])] = m->cellBytes(int(order[size_t(k)] >> 32), column);
                    }
                }
            }};
}

// ASCII without any character either quote kind escapes: such bytes are the value's text as is.
bool plainAscii(std::string_view bytes);

// One quoted list: the column's values over the rows, each escaped and quoted, joined by "," or "','".
QString quotedList(const SelectedRows& rows, int column, QuoteKind quote);

// Several parallel lists from one walk over the rows: the n-th value of each list comes from the
// n-th row. Linear in the total text size (grows in place, no re-copying per row).
QStringList quotedLists(const SelectedRows& rows, const QList<int>& columns, QuoteKind quote);

// The same lists written straight into their script lines: heads[n] + the n-th list + ")", so a
// million-row line is never copied once more to add them. Empty lines when there are no rows.
QStringList quotedArrayLines(const SelectedRows& rows, const QList<int>& columns, QuoteKind quote,
                             const QStringList& heads);

// The same lines as their UTF-8 bytes, built from the cells' stored bytes where the source gives them:
// a plain ASCII value is copied as it is, any other goes through the same escaping as text and is
// encoded. A million-value line is then never widened to UTF-16 and encoded back. The bytes equal
// quotedArrayLines(...) encoded as UTF-8.
QList<QByteArray> quotedArrayLinesUtf8(const SelectedRows& rows, const QList<int>& columns, QuoteKind quote,
                                       const QStringList& heads);

} // namespace quoting
