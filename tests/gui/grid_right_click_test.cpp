#include "results_grid.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A right click as the platform delivers it: press and release on the viewport, then the
// context-menu event at the same place.
class GridRightClickTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        grid.resize(900, 500);
        grid.show();
        const QString path = dir.filePath(QStringLiteral("results.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\"Name\",\"Db\",\"Count\"\r\n");
        for (int i = 0; i < 10; ++i)
            file.write(QStringLiteral("\"User %1\",\"DB%2\",\"%3\"\r\n").arg(i).arg(i % 3).arg(i * 7).toUtf8());
        file.close();
        grid.loadCsvFile(path);
        if (GetParam())
            grid.setRowSelectionMode();
        else
            grid.setCellSelectionMode();
        QCoreApplication::processEvents();
    }
    QPoint cellCenter(int row, int column) { return grid.visualRect(grid.resultsModel()->index(row, column)).center(); }
    void drag(int fromRow, int fromColumn, int toRow, int toColumn)
    {
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, cellCenter(fromRow, fromColumn));
        for (int row = fromRow; row <= toRow; ++row)
            QTest::mouseMove(grid.viewport(), cellCenter(row, toColumn));
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, cellCenter(toRow, toColumn));
    }
    void rightClick(int row, int column)
    {
        const QPoint at = cellCenter(row, column);
        QTest::mousePress(grid.viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(grid.viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &menu);
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ResultsGrid grid{dialogs};
};

TEST_P(GridRightClickTest, InsideTheSelectionKeepsItAndTheFocusedRow)
{
    drag(2, 1, 5, 2); // the focused cell ends on row 5
    ASSERT_EQ(grid.selectedRows(), (QVector<int>{2, 3, 4, 5}));
    ASSERT_EQ(grid.currentSourceRow(), 5);
    QSignalSpy popup(&grid, &ResultsGrid::popupRequested);

    rightClick(4, 1);
    EXPECT_EQ(grid.selectedRows(), (QVector<int>{2, 3, 4, 5}));
    EXPECT_EQ(grid.selectedRowCount(), 4);
    EXPECT_EQ(grid.currentSourceRow(), 5);
    EXPECT_EQ(popup.count(), 1);
    if (!GetParam()) {
        const auto range = grid.cellSelectionRange();
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->top, 2);
        EXPECT_EQ(range->bottom, 5);
        EXPECT_EQ(range->left, 1);
        EXPECT_EQ(range->right, 2);
    }
}

TEST_P(GridRightClickTest, OutsideTheSelectionSelectsWhatIsUnderThePointer)
{
    drag(2, 1, 5, 2);
    QSignalSpy popup(&grid, &ResultsGrid::popupRequested);

    rightClick(8, 0);
    EXPECT_EQ(grid.selectedRows(), QVector<int>{8});
    EXPECT_EQ(grid.selectedRowCount(), 1);
    EXPECT_EQ(grid.currentSourceRow(), 8);
    EXPECT_EQ(popup.count(), 1);
    if (GetParam()) {
        EXPECT_TRUE(grid.selectionModel()->isRowSelected(8, {}));
    } else {
        // The cell alone, also when it lies in a selected row's other column.
        EXPECT_EQ(grid.selectionModel()->selectedIndexes(), QModelIndexList{grid.resultsModel()->index(8, 0)});
        rightClick(8, 2);
        EXPECT_EQ(grid.selectionModel()->selectedIndexes(), QModelIndexList{grid.resultsModel()->index(8, 2)});
        const auto range = grid.cellSelectionRange();
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->left, 2);
        EXPECT_EQ(range->right, 2);
        EXPECT_EQ(grid.selectedRows(), QVector<int>{8});
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, GridRightClickTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("RowSelection") : std::string("CellSelection");
                         });

} // namespace
