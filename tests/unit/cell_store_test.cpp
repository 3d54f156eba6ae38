#include "cell_store.h"
#include "csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CellStore, EditedCellsReplaceTheLoadedText)
{
    CellStore store = csv::parse("a,b\n1,2\n3,4\n");
    ASSERT_TRUE(store.setCell(1, 1, "twenty"));
    ASSERT_TRUE(store.setCell(2, 0, ""));
    EXPECT_EQ(store.text(1, 1), QStringLiteral("twenty"));
    EXPECT_EQ(store.cellSize(2, 0), 0u);
    EXPECT_EQ(store.text(1, 0), QStringLiteral("1")); // neighbours untouched
    EXPECT_EQ(store.text(2, 1), QStringLiteral("4"));
}

// Offsets are kept 16 bits from the start of each block of records until a column's cells grow too
// long for that; the column then holds whole offsets. Every cell must read back the same either
// way, across block boundaries, in a column that switches late and beside one that never does.
TEST(CellStore, LongCellsSwitchAColumnToWholeOffsetsWithEveryCellKept)
{
    const struct {
        const char* name;
        int rows;
        size_t longEvery; // every n-th row of the first column is 70,000 bytes (0: none)
    } cases[] = {
        {"short cells only", 100, 0},
        {"long cells from the first block on", 50, 1},
        {"one long cell after many short ones", 200, 150},
        {"long cells here and there", 300, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> first, second;
        QByteArray csv = "long,short\n";
        for (int r = 0; r < c.rows; ++r) {
            const bool isLong = c.longEvery != 0 && size_t(r) % c.longEvery == c.longEvery - 1;
            first.push_back(isLong ? std::string(70000, char('a' + r % 26)) : std::to_string(r));
            second.push_back(r % 5 == 0 ? std::string() : "s" + std::to_string(r * 7));
            csv += QByteArray::fromStdString(first.back() + "," + second.back() + "\n");
        }
        CellStore store = csv::parse(csv);
        ASSERT_EQ(store.dataRowCount(), c.rows);
        for (int r = 0; r < c.rows; ++r) {
            ASSERT_EQ(store.dataCell(r, 0), first[size_t(r)]) << "row " << r;
            ASSERT_EQ(store.dataCell(r, 1), second[size_t(r)]) << "row " << r;
            ASSERT_EQ(store.cellSize(r + 1, 0), first[size_t(r)].size()) << "row " << r;
        }
        // An edited cell still replaces its text, in either kind of column.
        ASSERT_TRUE(store.setCell(c.rows, 0, "edited"));
        EXPECT_EQ(store.dataCell(c.rows - 1, 0), "edited");
        EXPECT_EQ(store.dataCell(c.rows - 1, 1), second.back());
    }
}

} // namespace
