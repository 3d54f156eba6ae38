#include "cell_store.h"

#include <algorithm>
#include <limits>

bool CellStore::setCell(int record, int column, std::string_view utf8)
{
    Column& c = m_columns[size_t(column)];
    Span span;
    if (!utf8.empty()) {
        const size_t start = c.bytes.size();
        if (start + utf8.size() > std::numeric_limits<uint32_t>::max())
            return false;
        std::memcpy(c.bytes.grow(utf8.size()), utf8.data(), utf8.size());
        span = {uint32_t(start), uint32_t(utf8.size())};
    }
    if (!c.edited)
        c.edited = std::make_unique<std::unordered_map<uint32_t, Span>>();
    (*c.edited)[uint32_t(record)] = span;
    return true;
}

size_t CellStore::memoryBytes() const
{
    size_t total = 0;
    for (const Column& c : m_columns)
        total += c.bytes.size() + c.starts.size() * sizeof(uint32_t);
    return total;
}

void CellStoreBuilder::addColumns(int count)
{
    while (int(m_store.m_columns.size()) < count) {
        // The new column was empty in every record so far.
        CellStore::Column column;
        std::fill_n(column.starts.grow(size_t(m_store.m_records) + 1), size_t(m_store.m_records) + 1, 0u);
        m_store.m_columns.push_back(std::move(column));
    }
}

void CellStoreBuilder::reserveFor(double factor)
{
    for (CellStore::Column& c : m_store.m_columns) {
        c.bytes.reserve(size_t(double(c.bytes.size()) * factor) + 4096);
        c.starts.reserve(size_t(double(c.starts.size()) * factor) + 256);
    }
}

CellStore CellStoreBuilder::finish()
{
    for (CellStore::Column& c : m_store.m_columns) {
        c.bytes.shrinkToFit();
        c.starts.shrinkToFit();
    }
    CellStore done = std::move(m_store);
    m_store = CellStore();
    return done;
}
