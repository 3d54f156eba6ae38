#include "cell_store.h"
#include "column_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace column_sort;

namespace {

std::vector<std::string> sortValues(const std::vector<std::string>& values, bool descending = false)
{
    std::vector<std::string_view> views(values.begin(), values.end());
    const auto order = sortedOrder(views, detectType(views), descending);
    std::vector<std::string> sorted;
    for (const uint32_t i : order)
        sorted.push_back(values[i]);
    return sorted;
}

// ---- values and types ----

TEST(ColumnSort, Numbers)
{
    const std::vector<std::pair<std::string, std::optional<double>>> cases{
        {"0", 0},
        {"-12", -12},
        {"+3", 3},
        {"1.23", 1.23},
        {".5", 0.5},
        {"5.", 5},
        {"1E+15", 1e15},
        {"1.5e-05", 1.5e-05},
        {"12345678901234567890", 12345678901234567890.0},
        {"1,234", {}},
        {"12%", {}},
        {"abc", {}},
        {"", {}},
        {"-", {}},
        {".", {}},
        {"1e", {}},
        {"0x10", {}},
        {"1 2", {}},
        {" 1", {}},
        {"1.2.3", {}}};
    for (const auto& [text, expected] : cases) {
        const auto parsed = parseNumber(text);
        ASSERT_EQ(parsed.has_value(), expected.has_value()) << text;
        if (expected) {
            EXPECT_DOUBLE_EQ(*parsed, *expected) << text;
        }
    }
}

TEST(ColumnSort, DatesInTheFormsExportCsvWrites)
{
    const auto iso = [](const char* t) { return parseDateTime(t).value(); };
    EXPECT_EQ(parseDateTime("12/31/2025 11:59:00 PM"), iso("2025-12-31T23:59:00"));
    EXPECT_EQ(parseDateTime("1/2/2024 12:00:00 AM"), iso("2024-01-02 00:00:00"));
    EXPECT_EQ(parseDateTime("1/2/2024 12:30 PM"), iso("2024-01-02T12:30:00"));
    EXPECT_EQ(parseDateTime("7/4/2024"), iso("2024-07-04"));
    EXPECT_EQ(parseDateTime("31.12.2025 23:59:00"), iso("2025-12-31T23:59:00"));
    EXPECT_EQ(parseDateTime("2025-12-31T23:59:00Z"), iso("2025-12-31T23:59:00"));
    EXPECT_EQ(parseDateTime("2025-12-31T23:59:00+01:00"), iso("2025-12-31T22:59:00"));
    EXPECT_EQ(*parseDateTime("2025-12-31T23:59:00.250") - iso("2025-12-31T23:59:00"), 250);
    EXPECT_LT(iso("1999-12-31"), iso("2000-01-01"));
    EXPECT_EQ(iso("1970-01-02"), 86400000);
    for (const char* bad : {"13/1/2025", "2/30/2025", "12/31/25", "2025-1-1", "12/31/2025 13:00 PM", "12/31/2025 10",
                            "12/31/2025 10:00 XM", "hello", "1.5", "2025-12-31 25:00", ""})
        EXPECT_FALSE(parseDateTime(bad).has_value()) << bad;
}

TEST(ColumnSort, Booleans)
{
    EXPECT_EQ(parseBoolean("True"), true);
    EXPECT_EQ(parseBoolean("FALSE"), false);
    EXPECT_EQ(parseBoolean("false"), false);
    EXPECT_FALSE(parseBoolean("yes"));
    EXPECT_FALSE(parseBoolean("Truth"));
}

TEST(ColumnSort, TypeDetection)
{
    const std::vector<std::pair<std::vector<std::string_view>, ColumnType>> cases{
        {{"10", "9", "", "1.5"}, ColumnType::Number},
        {{"1/2/2024 3:00:00 PM", "", "2023-12-31"}, ColumnType::Date},
        {{"True", "False", ""}, ColumnType::Boolean},
        {{"1", "x"}, ColumnType::Text},
        {{"True", "1"}, ColumnType::Text},
        {{"", ""}, ColumnType::Text},
        {{}, ColumnType::Text}};
    for (const auto& [values, type] : cases)
        EXPECT_EQ(detectType(values), type);
}

// ---- sort order per type ----

TEST(ColumnSort, NumbersSortByValueNotAsText)
{
    const std::vector<std::string> values{"10", "9", "", "100", "-1", "9.5", "1E+3"};
    EXPECT_EQ(sortValues(values), (std::vector<std::string>{"", "-1", "9", "9.5", "10", "100", "1E+3"}));
    EXPECT_EQ(sortValues(values, true), (std::vector<std::string>{"1E+3", "100", "10", "9.5", "9", "-1", ""}));
}

TEST(ColumnSort, DatesSortAcrossYears)
{
    const std::vector<std::string> values{"1/5/2025 9:00:00 AM", "12/31/2024 11:59:00 PM", "", "3/1/2023 1:00:00 PM",
                                          "1/5/2025 8:00:00 PM"};
    EXPECT_EQ(sortValues(values), (std::vector<std::string>{"", "3/1/2023 1:00:00 PM", "12/31/2024 11:59:00 PM",
                                                            "1/5/2025 9:00:00 AM", "1/5/2025 8:00:00 PM"}));
}

TEST(ColumnSort, BooleansFalseFirst)
{
    EXPECT_EQ(sortValues({"True", "", "False", "true"}), (std::vector<std::string>{"", "False", "True", "true"}));
}

TEST(ColumnSort, TextIgnoresCaseAndKeepsTiesInInputOrder)
{
    EXPECT_EQ(sortValues({"banana", "Apple", "cherry", "apple", "APPLE"}),
              (std::vector<std::string>{"Apple", "apple", "APPLE", "banana", "cherry"}));
    EXPECT_EQ(sortValues({"banana", "Apple", "cherry", "apple"}, true),
              (std::vector<std::string>{"cherry", "banana", "Apple", "apple"}));
}

TEST(ColumnSort, AccentedLettersSortWithTheirBaseLetter)
{
    EXPECT_EQ(sortValues({"Zoë", "zoe", "Émile", "Eve", "Ölaf", "Oscar", "Ángel", "Bob"}),
              (std::vector<std::string>{"Ángel", "Bob", "Émile", "Eve", "Ölaf", "Oscar", "zoe", "Zoë"}));
    // Text already decomposed (e + combining acute) sorts like the composed letter.
    EXPECT_EQ(sortValues({"F", "E\xCC\x81mile", "D"}), (std::vector<std::string>{"D", "E\xCC\x81mile", "F"}));
}

TEST(ColumnSort, MixedTypesInOneColumnSortAsText)
{
    EXPECT_EQ(sortValues({"10", "9", "n/a"}), (std::vector<std::string>{"10", "9", "n/a"}));
}

// Long keys are compared 16 bytes at a time and bucketed first; the order must equal a plain
// comparison of the whole keys.
TEST(ColumnSort, TextOrderEqualsPlainKeyComparison)
{
    std::mt19937 random(99);
    const std::vector<std::string> pieces{"a", "A",    "b", "é", "É", " ", "room 17 building north wing ",
                                          "z", "\xFF", ""};
    for (int round = 0; round < 40; ++round) {
        std::vector<std::string> values;
        for (int i = 0; i < 300; ++i) {
            std::string v;
            const int parts = int(random() % 6);
            for (int p = 0; p < parts; ++p)
                v += pieces[random() % pieces.size()];
            values.push_back(v);
        }
        std::vector<std::string_view> views(values.begin(), values.end());
        for (const bool descending : {false, true}) {
            std::vector<uint32_t> expected(values.size());
            for (uint32_t i = 0; i < expected.size(); ++i)
                expected[i] = i;
            std::vector<std::string> keys;
            for (const auto& v : values) {
                std::string k;
                appendTextKey(k, v);
                keys.push_back(k);
            }
            std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
                return descending ? keys[b] < keys[a] : keys[a] < keys[b];
            });
            ASSERT_EQ(sortedOrder(views, ColumnType::Text, descending), expected) << "round " << round;
        }
    }
}

// Sorting a store's column reads the cells where they lie; values that are their own key (ASCII
// without capitals, as GUIDs are) are not copied. Long such values that agree past 16 bytes, mixed
// with values whose key differs from them, must sort as the list of values does, over every row and
// over listed rows, in both directions.
TEST(ColumnSort, StoreColumnSortsAsItsListOfValues)
{
    std::mt19937 random(7);
    const std::vector<std::string> pieces{
        "3f2a9c1e-0b7d-4e55-9a1c-", "3f2a9c1e-0b7d-4e55-9a1d-", "x", "X", "é", "0", "\xFF", "Room ", "room ", ""};
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> values;
        CellStore::Builder builder;
        builder.beginField(0);
        builder.endField(0);
        builder.endRecord(1);
        for (int i = 0; i < 400; ++i) {
            std::string v;
            const int parts = int(random() % 5);
            for (int p = 0; p < parts; ++p)
                v += pieces[random() % pieces.size()];
            values.push_back(v);
            builder.beginField(0);
            builder.append(0, v.data(), v.size());
            builder.endField(0);
            builder.endRecord(1);
        }
        const CellStore store = builder.finish();
        std::vector<uint32_t> listed;
        for (uint32_t row = 0; row < values.size(); row += 1 + random() % 3)
            listed.push_back(row);
        std::vector<std::string_view> all(values.begin(), values.end()), some;
        for (const uint32_t row : listed)
            some.push_back(values[row]);
        EXPECT_EQ(detectType(store, 0, nullptr, values.size()), detectType(all));
        for (const bool descending : {false, true}) {
            ASSERT_EQ(sortedOrder(store, 0, nullptr, values.size(), ColumnType::Text, descending),
                      sortedOrder(all, ColumnType::Text, descending))
                << "round " << round;
            ASSERT_EQ(sortedOrder(store, 0, listed.data(), listed.size(), ColumnType::Text, descending),
                      sortedOrder(some, ColumnType::Text, descending))
                << "round " << round;
        }
    }
}

// Every invalid byte becomes U+FFFD (3 bytes) in both halves of the key, so a cell of invalid bytes
// has the longest key for its size; short and long such cells, alone and among others, must give
// the whole key and sort by it.
TEST(ColumnSort, CellsOfInvalidUtf8)
{
    const std::string replacement = "\xEF\xBF\xBD";
    const auto repeat = [](const std::string& piece, int times) {
        std::string s;
        for (int i = 0; i < times; ++i)
            s += piece;
        return s;
    };
    // Cell, and its key's half (both halves are the same here).
    const std::vector<std::pair<std::string, std::string>> cases{
        {"\xFF", replacement},
        {"\x80\x80", repeat(replacement, 2)},
        {"\xC3", replacement},                        // lead byte without its continuation
        {"\xED\xA0\x80", repeat(replacement, 3)},     // an encoded surrogate
        {"\xF4\x90\x80\x80", repeat(replacement, 4)}, // beyond U+10FFFF
        {"B\xFE", "b" + replacement},
        {std::string(3000, '\xFF'), repeat(replacement, 3000)},
        {repeat("\xC0\xAF", 700) + "Z", repeat(replacement, 1400) + "z"}, // overlong forms
    };
    std::vector<std::string> cells;
    std::vector<std::string> keys;
    for (const auto& [cell, half] : cases) {
        std::string key = "kept";
        appendTextKey(key, cell);
        EXPECT_EQ(key, "kept" + half + '\0' + half) << "cell of " << cell.size() << " bytes";
        cells.push_back(cell);
        keys.push_back(half + '\0' + half);
        // A column of this cell first: its key is the first thing in the buffer, sized from the column.
        const std::vector<std::string_view> column{cells.back(), "a"};
        EXPECT_EQ(sortedOrder(column, ColumnType::Text, false), (std::vector<uint32_t>{1, 0}));
    }
    cells.push_back("a");
    keys.push_back("a");
    cells.push_back("");
    keys.push_back("");
    const std::vector<std::string_view> views(cells.begin(), cells.end());
    ASSERT_EQ(detectType(views), ColumnType::Text);
    for (const bool descending : {false, true}) {
        std::vector<uint32_t> expected(cells.size());
        for (uint32_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](uint32_t a, uint32_t b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
        EXPECT_EQ(sortedOrder(views, ColumnType::Text, descending), expected) << "descending " << descending;
    }
}

// A column of many rows and few values is sorted through its distinct values. Values that differ
// only in letter case (or are the same letter composed and decomposed) have one key, so their rows
// must interleave in input order, not follow each other value by value; after the first rows, a
// tail of new values must still find its place. Checked against a plain sort of every row's key,
// over a list of values and over a store's column, in both directions.
TEST(ColumnSort, ManyRowsOfFewValuesSortAsEveryKeyDoes)
{
    const std::vector<std::string> few{"Mary Smith",
                                       "MARY SMITH",
                                       "mary smith",
                                       "Émile Brontë",
                                       "émile brontë",
                                       "E\xCC\x81mile Bronte\xCC\x88",
                                       "",
                                       "\xFF\xFE",
                                       "Room 17 building north wing A",
                                       "room 17 building north wing a",
                                       "Room 17 building north wing B",
                                       "Zoë",
                                       "DB01",
                                       "db01"};
    std::mt19937 random(5);
    for (const bool newTail : {false, true}) {
        std::vector<std::string> values;
        for (int i = 0; i < 12000; ++i)
            values.push_back(newTail && i >= 6000 ? "Name " + std::to_string(random() % 5000)
                                                  : few[random() % few.size()]);
        std::vector<std::string> keys;
        CellStore::Builder builder;
        builder.beginField(0);
        builder.endField(0);
        builder.endRecord(1);
        for (const std::string& v : values) {
            std::string k;
            appendTextKey(k, v);
            keys.push_back(k);
            builder.beginField(0);
            builder.append(0, v.data(), v.size());
            builder.endField(0);
            builder.endRecord(1);
        }
        const CellStore store = builder.finish();
        const std::vector<std::string_view> views(values.begin(), values.end());
        for (const bool descending : {false, true}) {
            std::vector<uint32_t> expected(values.size());
            for (uint32_t i = 0; i < expected.size(); ++i)
                expected[i] = i;
            std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
                return descending ? keys[b] < keys[a] : keys[a] < keys[b];
            });
            EXPECT_EQ(sortedOrder(views, ColumnType::Text, descending), expected)
                << "new tail " << newTail << ", descending " << descending;
            EXPECT_EQ(sortedOrder(store, 0, nullptr, values.size(), ColumnType::Text, descending), expected)
                << "store, new tail " << newTail << ", descending " << descending;
        }
    }
}

} // namespace
