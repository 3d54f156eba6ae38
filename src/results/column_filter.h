#pragma once

#include "cell_store.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

// Value filters of the header drop-downs: a row stays visible when, for every column that has a
// condition, its cell equals the chosen value exactly.
namespace column_filter {

struct Condition {
    int column = 0;
    QByteArray value; // UTF-8
};

// The distinct values of one column among the given data rows, each represented by the first
// data row that holds it, ordered the way the column sorts (type detected over those values).
std::vector<uint32_t> distinctValues(const CellStore& store, int column, const std::vector<uint32_t>& rows);
// The same over every data row in file order, without a list of rows.
std::vector<uint32_t> distinctValues(const CellStore& store, int column);

bool matches(const CellStore& store, uint32_t row, const std::vector<Condition>& conditions);

// The rows of `order` that match every condition, in the same order.
std::vector<uint32_t> apply(const CellStore& store, const std::vector<uint32_t>& order,
                            const std::vector<Condition>& conditions);

} // namespace column_filter
