#include "row_ranges.h"

#include <gtest/gtest.h>

namespace {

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

} // namespace
