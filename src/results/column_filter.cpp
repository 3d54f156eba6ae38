/*
 * Finds a column's distinct values and keeps the rows whose cells exactly equal chosen values.
 * DistinctSet removes duplicates by hash and stores only row numbers, so equal hashes are
 * confirmed against the store's bytes. distinctValues feeds it either a list of rows or every data
 * row in file order. It then sorts the first row of each value with column_sort, detecting the
 * type from those values alone. matches tests a single row, while apply builds a keep-mask column
 * by column and then walks the sort order over it.
 */
#include "column_filter.h"

#include "column_sort.h"
#include "value_hash.h"

#include <cstring>
#include <utility>

namespace column_filter {

namespace {

// Open addressing over (hash, row + 1); sized for the values seen, not for the rows, so a column of
// forty databases stays in cache while a column of a million GUIDs grows as it must.
class DistinctSet {
public:
    // The slot count starts at 64 and only ever doubles, so it stays a power of two and hash &
    // mask is a valid index.
    explicit DistinctSet(const CellStore& store, int column) : m_store(store), m_column(column) { m_slots.resize(64); }

    // True when the row's value was not seen before.
    bool insert(uint32_t row) { return insert(row, m_store.dataCell(int(row), m_column)); }
    bool insert(uint32_t row, std::string_view value)
    {
        const uint32_t hash = results_hash::hashOf(value);
        size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        // A rowPlusOne of zero marks an empty slot, which is why row r is stored as r + 1.
        while (m_slots[i].rowPlusOne != 0) {
            if (m_slots[i].hash == hash) {
                // The set keeps no copies of values, so a hash match is checked by reading the
                // stored row's cell again.
                const std::string_view other = m_store.dataCell(int(m_slots[i].rowPlusOne - 1), m_column);
                if (other.size() == value.size() && std::memcmp(other.data(), value.data(), value.size()) == 0)
                    return false;
            }
            i = (i + 1) & mask;
        }
        m_slots[i] = {hash, row + 1};
        // The table stays at most half full, so the probe loop always finds an empty slot; for
        // example, the 33rd value in 64 slots doubles the table to 128.
        if (++m_used * 2 > m_slots.size())
            grow();
        return true;
    }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t rowPlusOne = 0;
    };

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot& s : old) {
            if (s.rowPlusOne == 0)
                continue;
            // The values are already known to be distinct, so reinsertion only probes for a free
            // slot and compares nothing.
            size_t i = s.hash & mask;
            while (m_slots[i].rowPlusOne != 0)
                i = (i + 1) & mask;
            m_slots[i] = s;
        }
    }

    const CellStore& m_store;
    int m_column;
    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

std::vector<uint32_t> sortedRepresentatives(const CellStore& store, int column, std::vector<uint32_t> representatives)
{
    // sortedOrder returns positions within representatives. For example, representatives [7, 2, 9]
    // with order [1, 0, 2] map to rows [2, 7, 9].
    const auto type = column_sort::detectType(store, column, representatives.data(), representatives.size());
    std::vector<uint32_t> order =
        column_sort::sortedOrder(store, column, representatives.data(), representatives.size(), type, false);
    for (uint32_t& i : order)
        i = representatives[i];
    return order;
}

} // namespace

std::vector<uint32_t> distinctValues(const CellStore& store, int column, const std::vector<uint32_t>& rows)
{
    std::vector<uint32_t> representatives;
    if (column < 0 || column >= store.columnCount())
        return representatives;
    {
        // The table goes before the sort: at a million distinct values it is 16 MB.
        DistinctSet seen(store, column);
        // The first row listed that holds a value becomes its representative, so the order of rows
        // decides which row stands for each value.
        for (const uint32_t row : rows)
            if (seen.insert(row))
                representatives.push_back(row);
    }
    return sortedRepresentatives(store, column, std::move(representatives));
}

std::vector<uint32_t> distinctValues(const CellStore& store, int column)
{
    std::vector<uint32_t> representatives;
    if (column < 0 || column >= store.columnCount())
        return representatives;
    {
        DistinctSet seen(store, column);
        store.forEachDataCell(column, 0, store.dataRowCount(), [&](int row, std::string_view value) {
            if (seen.insert(uint32_t(row), value))
                representatives.push_back(uint32_t(row));
        });
    }
    return sortedRepresentatives(store, column, std::move(representatives));
}

bool matches(const CellStore& store, uint32_t row, const std::vector<Condition>& conditions)
{
    for (const Condition& c : conditions) {
        const std::string_view cell = store.dataCell(int(row), c.column);
        // The lengths are compared first, so memcmp only ever sees equal sizes.
        if (cell.size() != size_t(c.value.size()) || std::memcmp(cell.data(), c.value.constData(), cell.size()) != 0)
            return false;
    }
    return true;
}

std::vector<uint32_t> apply(const CellStore& store, const std::vector<uint32_t>& order,
                            const std::vector<Condition>& conditions)
{
    // With no conditions, the order is returned unchanged.
    if (conditions.empty())
        return order;
    // Each condition reads its column in file order (sequential memory); the sort order is then
    // walked over the small keep-mask instead of over the cells.
    const size_t n = size_t(store.dataRowCount());
    std::vector<uint8_t> keep(n, 1);
    for (const Condition& c : conditions) {
        const auto size = size_t(c.value.size());
        store.forEachDataCell(c.column, 0, int(n), [&](int row, std::string_view cell) {
            // Once a row has failed one condition, its cells in later columns are not compared.
            if (keep[size_t(row)])
                keep[size_t(row)] = cell.size() == size && std::memcmp(cell.data(), c.value.constData(), size) == 0;
        });
    }
    std::vector<uint32_t> visible;
    // The entries of order index keep directly, so they must be data rows below dataRowCount.
    for (const uint32_t row : order)
        if (keep[row])
            visible.push_back(row);
    return visible;
}

} // namespace column_filter
