#include "cell_store.h"
#include "csv_reader.h"

#include <gtest/gtest.h>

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

} // namespace
