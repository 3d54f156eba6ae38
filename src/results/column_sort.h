#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CellStore;

// Sorting of one column's values: the column's type is detected from its values, and each type
// has its own key. Empty cells come first in ascending order.
namespace column_sort {

enum class ColumnType { Text, Number, Date, Boolean };

// Numbers as Export-Csv writes them (invariant culture): optional sign, digits, optional "."
// and digits, optional exponent. No thousands separators.
std::optional<double> parseNumber(std::string_view text);

// Milliseconds from 1970-01-01 (UTC when an offset is given, else as written) for the forms
// Export-Csv writes in common cultures: "12/31/2025 11:59:00 PM" (month first, with or without
// seconds and AM/PM), "31.12.2025 23:59:00" (day first) and ISO "2025-12-31T23:59:00[.fff][Z|+hh:mm]"
// (also with a blank instead of T); each also without the time.
std::optional<int64_t> parseDateTime(std::string_view text);

// "True" or "False" in any letter case.
std::optional<bool> parseBoolean(std::string_view text);

// The type every non-empty value fits; Text when there is no non-empty value.
ColumnType detectType(const std::vector<std::string_view>& values);
// The same over a store's column: the data rows listed in rows, or the first count when rows is null.
ColumnType detectType(const CellStore& store, int column, const uint32_t* rows, size_t count);

// Appends the text sort key of a UTF-8 value: letters folded to lower case and accents removed
// (so "Émile" sorts among the E's), then, when that removed anything that is not ASCII, a zero
// byte and the folded text with its accents, which orders "Emile" before "Émile". Comparing keys
// bytewise gives a case-insensitive order.
void appendTextKey(std::string& out, std::string_view utf8);

// The order of the values for the given type: a permutation of 0..values.size()-1. Equal keys
// keep their input order, in both directions.
std::vector<uint32_t> sortedOrder(const std::vector<std::string_view>& values, ColumnType type, bool descending);
// The same over a store's column (rows as for detectType), without a list of its values.
std::vector<uint32_t> sortedOrder(const CellStore& store, int column, const uint32_t* rows, size_t count,
                                  ColumnType type, bool descending);

} // namespace column_sort
