#include "row_ranges.h"

#include <algorithm>

void RowRanges::add(int first, int last)
{
    if (first > last)
        return;
    // The first range that could touch [first, last] (ends at first-1 or later).
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                               [](const Range& r, int value) { return r.last < value - 1; });
    auto end = it;
    while (end != m_ranges.end() && end->first <= last + 1) {
        first = std::min(first, end->first);
        last = std::max(last, end->last);
        ++end;
    }
    it = m_ranges.erase(it, end);
    m_ranges.insert(it, Range{first, last});
}

void RowRanges::remove(int first, int last)
{
    if (first > last)
        return;
    std::vector<Range> kept;
    kept.reserve(m_ranges.size() + 1);
    for (const Range& r : m_ranges) {
        if (r.last < first || r.first > last) {
            kept.push_back(r);
            continue;
        }
        if (r.first < first)
            kept.push_back({r.first, first - 1});
        if (r.last > last)
            kept.push_back({last + 1, r.last});
    }
    m_ranges.swap(kept);
}

bool RowRanges::contains(int row) const
{
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), row,
                               [](const Range& r, int value) { return r.last < value; });
    return it != m_ranges.end() && it->first <= row;
}

long long RowRanges::count() const
{
    long long total = 0;
    for (const Range& r : m_ranges)
        total += (long long)r.last - r.first + 1;
    return total;
}

QVector<int> RowRanges::toVector() const
{
    QVector<int> rows;
    rows.reserve(qsizetype(count()));
    for (const Range& r : m_ranges)
        for (int row = r.first; row <= r.last; ++row)
            rows.append(row);
    return rows;
}
