#include "quoted_lists.h"

#include "quoting.h"

#include <algorithm>

namespace quoting {

bool plainAscii(std::string_view bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '`' || c == '$' || c == '"' || c == '\'')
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

    constexpr int spanAhead = 16, bytesAhead = 8;
    for (int row = 0; row < rows.count; ++row) {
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
