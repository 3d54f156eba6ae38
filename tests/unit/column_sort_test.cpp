#include "clipboard_text.h"
#include "column_filter.h"
#include "column_sort.h"
#include "csv_reader.h"
#include "find_text.h"
#include "row_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// ---- filters ----

TEST(ColumnFilter, DistinctValuesInTheColumnsSortOrder)
{
    const CellStore store = csv::parse("Db,Count\nDB2,10\nDB10,9\nDB2,10\n,100\nDB1,9\n");
    std::vector<uint32_t> all{0, 1, 2, 3, 4};
    std::vector<QString> texts;
    for (const uint32_t row : column_filter::distinctValues(store, 1, all))
        texts.push_back(store.text(int(row) + 1, 1));
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}));
    texts.clear();
    const auto databases = column_filter::distinctValues(store, 0, all);
    for (const uint32_t row : databases)
        texts.push_back(store.text(int(row) + 1, 0));
    EXPECT_EQ(texts,
              (std::vector<QString>{QString(), QStringLiteral("DB1"), QStringLiteral("DB10"), QStringLiteral("DB2")}));
    EXPECT_EQ(databases[3], 0u); // the first row holding "DB2" represents it
}

TEST(ColumnFilter, ConditionsOnSeveralColumnsCombine)
{
    const CellStore store = csv::parse("Db,Server\nDB1,EX1\nDB2,EX1\nDB1,EX2\nDB1,EX1\n");
    const std::vector<uint32_t> order{3, 2, 1, 0};
    EXPECT_EQ(column_filter::apply(store, order, {{0, "DB1"}}), (std::vector<uint32_t>{3, 2, 0}));
    EXPECT_EQ(column_filter::apply(store, order, {{0, "DB1"}, {1, "EX1"}}), (std::vector<uint32_t>{3, 0}));
    EXPECT_EQ(column_filter::apply(store, order, {{0, "db1"}}), std::vector<uint32_t>{}); // exact values
    EXPECT_EQ(column_filter::apply(store, order, {}), order);
}

// ---- row ranges ----

TEST(RowRanges, AddMergesAndRemoveSplits)
{
    RowRanges r;
    r.add(5, 9);
    r.add(0, 2);
    r.add(3, 4); // touches both neighbours
    ASSERT_EQ(r.ranges().size(), 1u);
    EXPECT_EQ(r.count(), 10);
    r.remove(2, 3);
    ASSERT_EQ(r.ranges().size(), 2u);
    EXPECT_TRUE(r.contains(1));
    EXPECT_FALSE(r.contains(2));
    EXPECT_TRUE(r.contains(4));
    r.add(20, 20);
    r.add(7, 25); // swallows [20,20]
    EXPECT_EQ(r.toVector(),
              (QVector<int>{0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
    r.remove(0, 100);
    EXPECT_TRUE(r.isEmpty());
}

// ---- find ----

struct MatchCase {
    const char* pattern;
    find_text::Options options;
    const char* cell;
    bool matches;
};

TEST(FindText, MatcherOptions)
{
    find_text::Options none;
    find_text::Options caseSensitive;
    caseSensitive.caseSensitive = true;
    find_text::Options whole;
    whole.wholeWords = true;
    find_text::Options first;
    first.fromFirstChar = true;
    find_text::Options wild;
    wild.wildcards = true;
    find_text::Options wildFirst = wild;
    wildFirst.fromFirstChar = true;
    find_text::Options html;
    html.ignoreHtmlTags = true;
    const std::vector<MatchCase> cases{
        {"abc", none, "xxABCxx", true},
        {"abc", caseSensitive, "xxABCxx", false},
        {"ABC", caseSensitive, "xxABCxx", true},
        {"cat", whole, "concat", false},
        {"cat", whole, "the cat sat", true},
        {"cat", whole, "cat,dog", true},
        {"cat", whole, "cats", false},
        {"cat", first, "a cat", false},
        {"cat", first, "Catalog", true},
        {"c*t", wild, "the cart", true},
        {"c?t", wild, "cut", true},
        {"c?t", wild, "cart", false},
        {"*cat", wildFirst, "a cat", true},
        {"c*", wildFirst, "a cat", false},
        {"a.b", none, "axb", false},
        {"a.b", wild, "axb", false},
        {"(a+)", none, "x(a+)y", true},
        {"a*b", none, "a*b", true},
        {"a b", html, "a <i>b</i>", true},
        {"a b", none, "a <i>b</i>", false},
        {"<i>", html, "a <i>b</i>", false},
        {"<i>", none, "a <i>b</i>", true},
        {"2 < 3", html, "2 < 3", true}, // an unclosed "<" is text
    };
    for (const auto& c : cases) {
        const find_text::Matcher m(QString::fromUtf8(c.pattern), c.options);
        EXPECT_EQ(m.matches(QString::fromUtf8(c.cell)), c.matches) << c.pattern << " in " << c.cell;
    }
}

class FindInTable : public ::testing::Test {
protected:
    // header H0 H1 H2; "x" at (0,0) (0,2) (1,1) (2,0)
    std::vector<std::vector<QString>> cells{{QStringLiteral("x"), QStringLiteral("."), QStringLiteral("x")},
                                            {QStringLiteral("."), QStringLiteral("x"), QStringLiteral(".")},
                                            {QStringLiteral("x"), QStringLiteral("."), QStringLiteral(".")}};
    std::vector<find_text::Cell> selected;
    find_text::Table table()
    {
        find_text::Table t;
        t.rows = 3;
        t.columns = 3;
        t.text = [this](int r, int c) { return r < 0 ? QStringLiteral("H%1").arg(c) : cells[size_t(r)][size_t(c)]; };
        t.isSelected = [this](int r, int c) {
            return std::find(selected.begin(), selected.end(), find_text::Cell{r, c}) != selected.end();
        };
        return t;
    }
    std::vector<find_text::Cell> all(const QString& pattern, find_text::Direction d, find_text::Scope s,
                                     bool header = false, find_text::Cell current = {0, 0}, find_text::Options o = {})
    {
        const find_text::Matcher m(pattern, o);
        std::vector<find_text::Cell> found;
        std::optional<find_text::Cell> at;
        const auto t = table();
        while ((at = find_text::findNext(t, m, d, s, header, current, at)))
            found.push_back(*at);
        return found;
    }
};

TEST_F(FindInTable, Directions)
{
    using D = find_text::Direction;
    using C = std::vector<find_text::Cell>;
    const auto scope = find_text::Scope::AllCells;
    EXPECT_EQ(all(QStringLiteral("x"), D::TopToBottom, scope), (C{{0, 0}, {2, 0}, {1, 1}, {0, 2}}));
    EXPECT_EQ(all(QStringLiteral("x"), D::LeftToRight, scope), (C{{0, 0}, {0, 2}, {1, 1}, {2, 0}}));
    EXPECT_EQ(all(QStringLiteral("x"), D::BottomToTop, scope), (C{{0, 2}, {1, 1}, {2, 0}, {0, 0}}));
    EXPECT_EQ(all(QStringLiteral("x"), D::RightToLeft, scope), (C{{2, 0}, {1, 1}, {0, 2}, {0, 0}}));
}

TEST_F(FindInTable, Scopes)
{
    using S = find_text::Scope;
    using C = std::vector<find_text::Cell>;
    const auto d = find_text::Direction::LeftToRight;
    EXPECT_EQ(all(QStringLiteral("x"), d, S::CurrentRow, false, {0, 1}), (C{{0, 0}, {0, 2}}));
    EXPECT_EQ(all(QStringLiteral("x"), d, S::CurrentColumn, false, {1, 0}), (C{{0, 0}, {2, 0}}));
    selected = {{1, 1}, {2, 0}, {1, 0}};
    EXPECT_EQ(all(QStringLiteral("x"), d, S::SelectedCells), (C{{1, 1}, {2, 0}}));
    EXPECT_EQ(all(QStringLiteral("x"), d, S::CurrentRow, false, {-1, -1}), C{}); // no current cell
}

TEST_F(FindInTable, FixedCellsAddTheHeaderRow)
{
    using D = find_text::Direction;
    using C = std::vector<find_text::Cell>;
    EXPECT_EQ(all(QStringLiteral("H1"), D::LeftToRight, find_text::Scope::AllCells, false), C{});
    EXPECT_EQ(all(QStringLiteral("H1"), D::LeftToRight, find_text::Scope::AllCells, true), (C{{-1, 1}}));
    // Top to bottom: the header cell comes first in its column.
    EXPECT_EQ(all(QStringLiteral("*"), D::TopToBottom, find_text::Scope::CurrentColumn, true, {0, 2},
                  find_text::Options{false, false, false, false, true, true})
                  .front(),
              (find_text::Cell{-1, 2}));
    EXPECT_EQ(all(QStringLiteral("H0"), D::LeftToRight, find_text::Scope::SelectedCells, true), C{});
}

// ---- clipboard text ----

TEST(ClipboardText, TabSeparatedBothWays)
{
    const QList<QStringList> block{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                                   {QStringLiteral("d"), QString(), QStringLiteral("f")}};
    EXPECT_EQ(clipboard_text::toTabSeparated(block), QStringLiteral("a\tb\tc\nd\t\tf"));
    EXPECT_EQ(clipboard_text::fromTabSeparated(QStringLiteral("a\tb\tc\nd\t\tf")), block);
    EXPECT_EQ(clipboard_text::fromTabSeparated(QStringLiteral("a\tb\tc\r\nd\t\tf\r\n")), block);
}

TEST(ClipboardText, CellsWithTabsBreaksOrQuotesAreQuoted)
{
    const QList<QStringList> block{{QStringLiteral("say \"hi\""), QStringLiteral("a\tb"), QStringLiteral("two\nlines")},
                                   {QStringLiteral("plain"), QStringLiteral("O'Brien"), QString()}};
    const QString text = clipboard_text::toTabSeparated(block);
    EXPECT_EQ(text, QStringLiteral("\"say \"\"hi\"\"\"\t\"a\tb\"\t\"two\nlines\"\nplain\tO'Brien\t"));
    EXPECT_EQ(clipboard_text::fromTabSeparated(text), block);
}

} // namespace
