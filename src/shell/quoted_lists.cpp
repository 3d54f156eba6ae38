#include "quoted_lists.h"

#include "quoting.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quoting {

namespace {
bool plainByte(char c)
{
    return static_cast<unsigned char>(c) < 0x80 && c != '`' && c != '$' && c != '"' && c != '\'';
}

void prefetchBytes(std::string_view bytes)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(bytes.data());
#else
    (void)bytes;
#endif
}

// Whether any byte of x equals b (x without high bits set, so the test is exact).
uint64_t hasByte(uint64_t x, unsigned char b)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const uint64_t y = x ^ (ones * b);
    return (y - ones) & ~y & highs;
}
} // namespace

std::vector<uint64_t> ascendingOrder(const int* rows, int count)
{
    std::vector<uint64_t> order(size_t(std::max(count, 0)));
    uint32_t highest = 0;
    for (int i = 0; i < count; ++i) {
        order[size_t(i)] = uint64_t(uint32_t(rows[i])) << 32 | uint32_t(i);
        highest = std::max(highest, uint32_t(rows[i]));
    }
    // Least significant digit first, 11 bits a pass, only as many passes as the highest row needs;
    // each pass is stable, so the order of the passes before it is kept.
    constexpr unsigned kBits = 11;
    constexpr size_t kBuckets = size_t(1) << kBits;
    std::vector<uint64_t> other(order.size());
    for (unsigned shift = 32; shift < 64 && (uint64_t(highest) << 32) >> shift; shift += kBits) {
        size_t counts[kBuckets + 1] = {};
        for (const uint64_t key : order)
            ++counts[((key >> shift) & (kBuckets - 1)) + 1];
        for (size_t b = 1; b <= kBuckets; ++b)
            counts[b] += counts[b - 1];
        for (const uint64_t key : order)
            other[counts[(key >> shift) & (kBuckets - 1)]++] = key;
        order.swap(other);
    }
    return order;
}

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

    // Actions build their million-value lines as UTF-8 (quotedArrayLinesUtf8); these text lists
    // serve shorter lists, so they walk row by row.
    for (int row = 0; row < rows.count; ++row) {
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

QList<QByteArray> quotedArrayLinesUtf8(const SelectedRows& rows, const QList<int>& columns, QuoteKind quote,
                                       const QStringList& heads)
{
    const qsizetype n = columns.size();
    QList<QByteArray> lines(n);
    if (rows.count < 1 || !rows.cell)
        return lines;

    const char q = quote == QuoteKind::Double ? '"' : '\'';
    const char separator[] = {q, ',', q};
    const auto escape = quote == QuoteKind::Double ? &appendEscapedDoubleQuoted : &appendEscapedSingleQuoted;
    QString escaped;
    // A value that is not plain ASCII: escaped as text, exactly as the text lists do, then encoded.
    const auto appendOther = [&](QByteArray& line, int row, int column) {
        escaped.resize(0);
        escape(escaped, rows.cell(row, column));
        line.append(escaped.toUtf8());
    };

    // Reserved as the text lists are: from the first row's sizes, capped.
    constexpr qsizetype reserveCap = qsizetype(1) << 24;
    for (qsizetype c = 0; c < n; ++c) {
        const qsizetype first =
            rows.bytes ? qsizetype(rows.bytes(0, columns[c]).size()) : rows.cell(0, columns[c]).size();
        const QByteArray head = heads.isEmpty() ? QByteArray() : heads[c].toUtf8();
        lines[c].reserve(std::min((first + 3) * qsizetype(rows.count) + 1, reserveCap) + head.size() + 1);
        lines[c].append(head);
        lines[c].append(q);
    }

    if (rows.bytesRows) {
        // Large blocks, which the source reads in its memory order; the values are then appended in
        // the rows' order, the bytes asked for a few values ahead.
        constexpr int kRows = 1 << 16;
        constexpr int kAhead = 24;
        const int blockRows = std::min(kRows, rows.count);
        std::vector<std::string_view> cells(size_t(blockRows) * size_t(n));
        for (int first = 0; first < rows.count; first += kRows) {
            const int count = std::min(kRows, rows.count - first);
            rows.bytesRows(first, count, columns, cells.data());
            for (qsizetype c = 0; c < n; ++c) {
                const std::string_view* column = cells.data() + c * count;
                QByteArray& line = lines[c];
                // Room for the block as it stands (sizes only, no byte read yet); plain values are then
                // copied without a check per append. An escaped value may need more: grown as needed.
                qsizetype room = 3 * qsizetype(count);
                for (int i = 0; i < count; ++i)
                    room += qsizetype(column[i].size());
                qsizetype used = line.size();
                const auto ensure = [&line, &used](qsizetype more) {
                    if (used + more > line.size())
                        line.resize(std::max(used + more, line.size() + line.size() / 2));
                    return line.data() + used;
                };
                ensure(room);
                for (int i = 0; i < count; ++i) {
                    if (i + kAhead < count)
                        prefetchBytes(column[i + kAhead]);
                    const int row = first + i;
                    const std::string_view b = column[i];
                    char* out = ensure(3 + qsizetype(b.size()));
                    if (row > 0) {
                        std::memcpy(out, separator, 3);
                        used += 3;
                        out += 3;
                    }
                    if (plainAscii(b)) {
                        if (!b.empty())
                            std::memcpy(out, b.data(), b.size());
                        used += qsizetype(b.size());
                    } else {
                        escaped.resize(0);
                        escape(escaped, rows.cell(row, columns[c]));
                        const QByteArray utf8 = escaped.toUtf8();
                        std::memcpy(ensure(utf8.size()), utf8.constData(), size_t(utf8.size()));
                        used += utf8.size();
                    }
                }
                line.resize(used);
            }
        }
    } else if (rows.bytesBlock) {
        // Block by block, list by list, as the text lists: a block's bytes are read while in the cache.
        constexpr int kBlock = 64;
        std::string_view block[kBlock];
        for (int first = 0; first < rows.count; first += kBlock) {
            const int count = std::min(kBlock, rows.count - first);
            for (qsizetype c = 0; c < n; ++c) {
                rows.bytesBlock(first, count, columns[c], block);
                QByteArray& line = lines[c];
                for (int i = 0; i < count; ++i) {
                    const int row = first + i;
                    if (row > 0)
                        line.append(separator, 3);
                    const std::string_view b = block[i];
                    if (plainAscii(b))
                        line.append(b.data(), qsizetype(b.size()));
                    else
                        appendOther(line, row, columns[c]);
                }
            }
        }
    } else {
        for (int row = 0; row < rows.count; ++row) {
            for (qsizetype c = 0; c < n; ++c) {
                QByteArray& line = lines[c];
                if (row > 0)
                    line.append(separator, 3);
                if (rows.bytes) {
                    const std::string_view b = rows.bytes(row, columns[c]);
                    if (plainAscii(b)) {
                        line.append(b.data(), qsizetype(b.size()));
                        continue;
                    }
                }
                appendOther(line, row, columns[c]);
            }
        }
    }
    for (QByteArray& line : lines) {
        line.append(q);
        if (!heads.isEmpty())
            line.append(')');
    }
    return lines;
}

} // namespace quoting
