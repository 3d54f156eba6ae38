#include "csv_reader.h"
#include "results_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class ResultsModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tester =
            std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void load(const char* text) { model.setStore(csv::parse(QByteArray(text))); }
    QStringList column(int c) const
    {
        QStringList values;
        for (int r = 0; r < model.rowCount(); ++r)
            values << model.data(model.index(r, c)).toString();
        return values;
    }

    ResultsModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(ResultsModelTest, StartsAndClearsAsOneEmptyHeaderCell)
{
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString());
    load("a,b\n1,2\n");
    model.sort(0, Qt::DescendingOrder);
    model.setColumnFilter(1, QStringLiteral("2"));
    model.clear();
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.sortColumn(), -1);
    EXPECT_FALSE(model.hasFilters());
}

TEST_F(ResultsModelTest, ShowsHeaderAndCellsAndIsNotEditable)
{
    load("\"Identity\",\"Mounted\"\r\n\"DB1\",\"True\"\r\n\"DB2\",\"False\"\r\n");
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Mounted"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("DB2"));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("x")));
}

TEST_F(ResultsModelTest, SortsByDetectedTypeAndBackToFileOrder)
{
    load("Name,Count,When\nb,10,1/5/2025 9:00:00 AM\nA,9,12/31/2024 11:59:00 PM\nc,,3/1/2023 1:00:00 PM\nB,100,\n");
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(column(1), (QStringList{QString(), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}));
    model.sort(2, Qt::DescendingOrder);
    EXPECT_EQ(column(0),
              (QStringList{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("B")}));
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(column(0),
              (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("c")}));
    EXPECT_EQ(model.sortColumn(), 0);
    model.sort(-1);
    EXPECT_EQ(column(0),
              (QStringList{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("B")}));
}

TEST_F(ResultsModelTest, FiltersHideRowsWithoutDeletingThem)
{
    load("Db,Server\nDB1,EX1\nDB2,EX1\nDB1,EX2\nDB1,EX1\nDB3,EX2\n");
    QSignalSpy before(&model, &ResultsModel::aboutToRearrange);
    QSignalSpy after(&model, &ResultsModel::rearranged);
    model.setColumnFilter(0, QStringLiteral("DB1"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.hiddenRowCount(), 2);
    EXPECT_EQ(model.dataRowCount(), 5);
    model.setColumnFilter(1, QStringLiteral("EX1"));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.sourceRow(1), 3);
    EXPECT_EQ(model.displayRow(2), -1); // hidden
    // The drop-down of one column lists the values of rows passing the other columns' filters.
    QStringList servers, databases;
    for (const uint32_t row : model.filterValues(1))
        servers << model.cellText(int(row), 1);
    for (const uint32_t row : model.filterValues(0))
        databases << model.cellText(int(row), 0);
    EXPECT_EQ(servers, (QStringList{QStringLiteral("EX1"), QStringLiteral("EX2")}));
    EXPECT_EQ(databases, (QStringList{QStringLiteral("DB1"), QStringLiteral("DB2")}));
    model.setColumnFilter(0, std::nullopt);
    EXPECT_EQ(model.rowCount(), 3);
    model.clearFilters();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.hiddenRowCount(), 0);
    EXPECT_EQ(before.count(), 4);
    EXPECT_EQ(after.count(), 4);
}

TEST_F(ResultsModelTest, SortAndFilterTogetherKeepTheSortOrder)
{
    load("Db,Count\nDB1,5\nDB2,1\nDB1,3\nDB1,4\n");
    model.sort(1, Qt::AscendingOrder);
    model.setColumnFilter(0, QStringLiteral("DB1"));
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3")}));
}

TEST_F(ResultsModelTest, CellChangesReachTheView)
{
    load("a,b\n1,2\n3,4\n");
    model.sort(0, Qt::DescendingOrder); // source row 1 is display row 0
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(model.setCellText(1, 1, QStringLiteral("forty")));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), model.index(0, 1));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("forty"));
    EXPECT_FALSE(model.setCellText(5, 0, QStringLiteral("x")));
}

} // namespace
