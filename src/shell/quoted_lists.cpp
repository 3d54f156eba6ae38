#include "quoted_lists.h"

#include "quoting.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quoting {

namespace {
bool plainByte(char c)
{
    return static_cast<unsigned char>(c) < 0x80 && c != '`' && c != '$' && c != '"' && c != '\'';
}

// Whether any byte of x equals b (x without high bits set, so the test is exact).
uint64_t hasByte(uint64_t x, unsigned char b)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const uint64_t y = x ^ (ones * b);
    return (y - ones) & ~y & highs;
}
} // namespace

bool plainAscii(std::string_view bytes)
{
    // Eight bytes at a time: a GUID is then five steps instead of thirty-six.
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t x;
        std::memcpy(&x, bytes.data() + i, 8);
        if ((x & 0x8080808080808080ull) || (hasByte(x, '`') | hasByte(x, '$') | hasByte(x, '"') | hasByte(x, '\'')))
            return false;
    }
    for (; i < bytes.size(); ++i)
        if (!plainByte(bytes[i]))
            return false;
    return true;
}

namespace {
// The walk behind quotedLists. With heads, each list is written straight into its script line.
QStringList walkLists(const SelectedRows& rows, const QList<int>& columns, QuoteKind quote, const QStringList& heads)
{
    const qsizetype n = columns.size();
    QStringList lists(n);
    if (rows.count < 1 || !rows.cell)
        return lists;

    const QChar q = quote == QuoteKind::Double ? QChar(u'"') : QChar(u'\'');
    const auto append = quote == QuoteKind::Double ? &appendEscapedDoubleQuoted : &appendEscapedSingleQuoted;

    // Reserve from the first row's sizes, capped so that one long first value cannot ask for gigabytes;
    // appending past the reserve grows geometrically, so the walk stays linear either way.
    constexpr qsizetype reserveCap = qsizetype(1) << 24;
    for (qsizetype c = 0; c < n; ++c)
        lists[c].reserve(std::min((rows.cell(0, columns[c]).size() + 3) * qsizetype(rows.count) + 1, reserveCap) +
                         (heads.isEmpty() ? 0 : heads[c].size() + 1));
    if (!heads.isEmpty())
        for (qsizetype c = 0; c < n; ++c)
            lists[c].append(heads[c]);

    if (rows.bytesBlock) {
        // Block by block, list by list: a block's bytes are read while they are still in the cache.
        constexpr int kBlock = 64;
        std::string_view block[kBlock];
        for (int first = 0; first < rows.count; first += kBlock) {
            const int count = std::min(kBlock, rows.count - first);
            for (qsizetype c = 0; c < n; ++c) {
                rows.bytesBlock(first, count, columns[c], block);
                QString& list = lists[c];
                for (int i = 0; i < count; ++i) {
                    const int row = first + i;
                    if (row > 0) {
                        list.append(q);
                        list.append(u',');
                    }
                    list.append(q);
                    const std::string_view b = block[i];
                    if (plainAscii(b))
                        list.append(QLatin1StringView(b.data(), qsizetype(b.size())));
                    else
                        append(list, rows.cell(row, columns[c]));
                }
            }
        }
    }
    constexpr int spanAhead = 16, bytesAhead = 8;
    for (int row = rows.bytesBlock ? rows.count : 0; row < rows.count; ++row) {
        if (rows.prefetch) {
            for (qsizetype c = 0; c < n; ++c) {
                if (row + spanAhead < rows.count)
                    rows.prefetch(row + spanAhead, columns[c], false);
                if (row + bytesAhead < rows.count)
                    rows.prefetch(row + bytesAhead, columns[c], true);
            }
        }
        for (qsizetype c = 0; c < n; ++c) {
            QString& list = lists[c];
            if (row > 0) {
                list.append(q);
                list.append(u',');
            }
            list.append(q);
            if (rows.bytes) {
                const std::string_view b = rows.bytes(row, columns[c]);
                if (plainAscii(b)) {
                    list.append(QLatin1StringView(b.data(), qsizetype(b.size())));
                    continue;
                }
            }
            append(list, rows.cell(row, columns[c]));
        }
    }
    for (QString& list : lists) {
        list.append(q);
        if (!heads.isEmpty())
            list.append(u')');
    }
    return lists;
}
} // namespace

QStringList quotedLists(const SelectedRows& rows, const QList<int>& columns, QuoteKind quote)
{
    return walkLists(rows, columns, quote, {});
}

QString quotedList(const SelectedRows& rows, int column, QuoteKind quote)
{
    return quotedLists(rows, {column}, quote).constFirst();
}

QStringList quotedArrayLines(const SelectedRows& rows, const QList<int>& columns, QuoteKind quote,
                             const QStringList& heads)
{
    return walkLists(rows, columns, quote, heads);
}

} // namespace quoting
