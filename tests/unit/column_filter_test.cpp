#include "column_filter.h"
#include "csv_reader.h"

#include <gtest/gtest.h>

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
