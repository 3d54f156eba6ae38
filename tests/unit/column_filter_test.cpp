#include "column_filter.h"
#include "csv_reader.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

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

// Distinct values over every row without a list of rows: the same representatives (the first row
// holding each value) in the same order as with the list, for values that differ only in their
// last byte, by length alone, by case, in accents, or not at all, and for many values at once.
TEST(ColumnFilter, DistinctValuesOfEveryRowMatchThoseOfTheListedRows)
{
    std::string csv = "Db,Name,Empty,Many\n";
    for (int i = 0; i < 3000; ++i) {
        csv += "MBX-DB" + std::to_string(1 + (i * 7) % 40) + ",";
        static const char* const names[] = {"a",           "aa",   "A", "\xC3\xA9",         "e",
                                            "Jos\xC3\xA9", "Jose", "",  "aaaaaaaaaaaaaaaaa"};
        csv += std::string(names[i % 9]) + ",,";
        csv += "value " + std::to_string(i % 2500) + "\n";
    }
    CellStore store = csv::parse(QByteArray::fromStdString(csv));
    ASSERT_EQ(store.dataRowCount(), 3000);
    // An edited cell is found through the side table, not the arena.
    ASSERT_TRUE(store.setCell(10 + 1, 0, "Edited"));

    std::vector<uint32_t> all(3000);
    std::iota(all.begin(), all.end(), 0u);
    const struct {
        int column;
        size_t distinct;
    } cases[] = {{0, 41}, {1, 9}, {2, 1}, {3, 2500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const std::vector<uint32_t> listed = column_filter::distinctValues(store, c.column, all);
        const std::vector<uint32_t> everyRow = column_filter::distinctValues(store, c.column);
        EXPECT_EQ(everyRow, listed);
        EXPECT_EQ(everyRow.size(), c.distinct);
        // Each representative is the first row that holds its value.
        for (const uint32_t row : everyRow)
            for (uint32_t earlier = 0; earlier < row; ++earlier)
                ASSERT_NE(store.dataCell(int(earlier), c.column), store.dataCell(int(row), c.column)) << row;
    }
    EXPECT_TRUE(column_filter::distinctValues(store, 4).empty());
    EXPECT_TRUE(column_filter::distinctValues(store, -1).empty());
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

} // namespace
