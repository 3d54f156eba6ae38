#pragma once

#include <QVector>

#include <vector>

// A set of row numbers kept as sorted, disjoint, non-adjacent intervals, so "all of a million
// rows" is one interval. Selections are read and kept this way.
class RowRanges final {
public:
    struct Range {
        int first;
        int last; // inclusive
    };

    void add(int first, int last);
    void remove(int first, int last);
    bool contains(int row) const;
    bool isEmpty() const { return m_ranges.empty(); }
    long long count() const;
    const std::vector<Range>& ranges() const { return m_ranges; }
    QVector<int> toVector() const;

private:
    std::vector<Range> m_ranges;
};
