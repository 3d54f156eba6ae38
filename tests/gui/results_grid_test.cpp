/*
 * Exercises ResultsGrid end to end on CSV files written to a temporary directory: loading and
 * column fitting, numeric sorting by header click, per-column filters chosen from the header's
 * popup, row and cell selection modes, Ctrl+A, the mouse wheel, clipboard keys and the find
 * dialog. The grid shows a sorted and filtered view through resultsModel(), while cellText() and
 * selectedRows() speak in source rows; sourceRow() maps a display row back. Each test first calls
 * load() or loadNumbered(), which also switches filtering on, and then drives the grid by real
 * mouse and key events on its viewport. A QAbstractItemModelTester in fatal mode watches the
 * display model, so any inconsistent model signal aborts the test. FindDialogTest adds four fixed
 * rows and opens the modeless find dialog before each test.
 */
#include "filter_header.h"
#include "filter_popup.h"
#include "find_dialog.h"
#include "quoted_lists.h"
#include "quoting.h"
#include "results_grid.h"
#include "scripted_dialogs.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The values of one column over the grid's selected rows, as a script's double-quoted list.
QString quotedColumnList(const ResultsGrid& grid, int column)
{
    // Takes the selected source rows, which come in display order, and passes them to
    // quoting::quotedList for the given column. The result is comma-joined, for example "User
    // 0","User 6".
    return quoting::quotedList(quoting::rowsOfModel(*grid.resultsModel(), grid.selectedRows()), column,
                               quoting::QuoteKind::Double);
}

// Fixture with a shown 900×500 grid that reports its message boxes through ScriptedDialogs.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        grid.setObjectName(QStringLiteral("AdvStringGrid1"));
        grid.resize(900, 500);
        // The grid is shown so that visualRect() and the header geometry are real, and the
        // simulated clicks land on the intended cells.
        grid.show();
        // Created only after the grid exists, and kept for the whole test so that every model
        // change during loading, sorting and filtering is checked.
        tester = std::make_unique<QAbstractItemModelTester>(grid.resultsModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        // Closes a find dialog left open by a test, since it is a separate window.
        if (QWidget* d = grid.findDialog())
            d->close();
    }

    // Writes the text as an Export-Csv file (UTF-8 with byte-order mark) and loads it.
    void load(const QString& text)
    {
        const QString path = dir.filePath(QStringLiteral("results.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The UTF-8 byte-order mark is written as raw bytes ahead of the text, so the loader has
        // to skip it; "Seán" in a later test shows the decoding.
        file.write("\xEF\xBB\xBF");
        file.write(text.toUtf8());
        file.close();
        grid.loadCsvFile(path);
        // The argument 10 is the padding added to each fitted column; the width checks below rely
        // on that "+ 10".
        grid.autoSizeColumns(10);
        // Filtering has to be on for the header to offer filter buttons and the popup.
        grid.setFilteringEnabled(true);
        // Lets pending layout and resize events run before tests measure geometry.
        QCoreApplication::processEvents();
    }
    // Header "Name","Db","Count"; row i: "User i", "DB1" for i % 6 == 0 else "DB2"/"DB3", count (i * 37) % 101.
    void loadNumbered(int rows)
    {
        // For example, row 6 gets "DB1" and count 222 % 101 = 20, row 1 gets "DB2" and 37, and row
        // 12 gets "DB1" and 444 % 101 = 40.
        QString text = QStringLiteral("\"Name\",\"Db\",\"Count\"\r\n");
        for (int i = 0; i < rows; ++i)
            text +=
                QStringLiteral("\"User %1\",\"%2\",\"%3\"\r\n")
                    .arg(i)
                    .arg(i % 6 == 0 ? QStringLiteral("DB1") : (i % 2 ? QStringLiteral("DB2") : QStringLiteral("DB3")))
                    .arg((i * 37) % 101);
        load(text);
    }
    // Takes a display row, so after sorting or filtering it points at whatever source row is shown
    // there.
    QPoint cellCenter(int row, int column) { return grid.visualRect(grid.resultsModel()->index(row, column)).center(); }
    QPoint headerCenter(int column)
    {
        FilterHeader* h = grid.filterHeader();
        // Aims a third of the way across the section, at half the header's height.
        return QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 3, h->height() / 2);
    }
    QStringList displayed(int column)
    {
        // Collects one column's values in display order, which is what sorting changes.
        QStringList values;
        for (int r = 0; r < grid.resultsModel()->rowCount(); ++r)
            values << grid.resultsModel()->data(grid.resultsModel()->index(r, column)).toString();
        return values;
    }
    void clickCell(int row, int column, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, cellCenter(row, column));
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ResultsGrid grid{dialogs};
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// ---- contents ----

TEST_F(GridTest, ResetLeavesOneEmptyHeaderCell)
{
    // Sorting and a filter are set first, so the reset is checked against real sort and filter
    // state rather than an empty grid.
    loadNumbered(20);
    grid.sortByHeaderClick(2);
    grid.applyFilter(1, QStringLiteral("DB1"));
    grid.resetGrid();
    EXPECT_EQ(grid.columnCount(), 1);
    EXPECT_EQ(grid.dataRowCount(), 0);
    EXPECT_EQ(grid.hiddenRowCount(), 0);
    EXPECT_EQ(grid.headerText(0), QString());
    EXPECT_FALSE(grid.isFilteringEnabled());
    EXPECT_EQ(grid.resultsModel()->sortColumn(), -1);
    EXPECT_EQ(grid.filterHeader()->sortIndicatorSection(), -1);
    EXPECT_FALSE(grid.resultsModel()->hasFilters());
}

TEST_F(GridTest, LoadingAFileThatCannotBeOpenedThrows)
{
    // A path that was never written cannot be opened, and the loader reports it with
    // std::runtime_error.
    EXPECT_THROW(grid.loadCsvFile(dir.filePath(QStringLiteral("missing.csv"))), std::runtime_error);
}

TEST_F(GridTest, LoadsHeaderAndRowsAndFitsColumnsToTheirContent)
{
    // Column 1 holds 60 W's while column 0 holds only short names and its header. Each column is
    // fitted to its own content, so column 0 ends up wider than its header text plus padding but
    // narrower than the W string.
    load(QStringLiteral("\"UserDisplayName\",\"X\"\r\n\"Seán O'Brien\",\"%1\"\r\n\"Ann\",\"1\"\r\n")
             .arg(QString(60, QLatin1Char('W'))));
    EXPECT_EQ(grid.dataRowCount(), 2);
    EXPECT_EQ(grid.headerText(0), QStringLiteral("UserDisplayName"));
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("Seán O'Brien"));
    const QFontMetrics fm(grid.font());
    EXPECT_GE(grid.columnWidth(1), fm.horizontalAdvance(QString(60, QLatin1Char('W'))) + 10);
    // The header counts too: the first column is at least as wide as its header text.
    EXPECT_GE(grid.columnWidth(0),
              grid.filterHeader()->fontMetrics().horizontalAdvance(QStringLiteral("UserDisplayName")) + 10);
    EXPECT_LT(grid.columnWidth(0), fm.horizontalAdvance(QString(60, QLatin1Char('W'))));
}

// ---- sorting ----

TEST_F(GridTest, HeaderClickSortsNumbersAsNumbersThenReverses)
{
    // Numeric order puts "9" before "10" before "100"; plain text order would give 10, 100, 9. The
    // empty cell sorts first when ascending and last when descending.
    load(QStringLiteral("\"Name\",\"ItemCount\"\r\n\"a\",\"10\"\r\n\"b\",\"9\"\r\n\"c\",\"100\"\r\n\"d\",\"\"\r\n"));
    QTest::mouseClick(grid.filterHeader()->viewport(), Qt::LeftButton, {}, headerCenter(1));
    EXPECT_EQ(displayed(1), (QStringList{QString(), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}));
    EXPECT_EQ(grid.filterHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(grid.filterHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(grid.filterHeader()->viewport(), Qt::LeftButton, {}, headerCenter(1));
    EXPECT_EQ(displayed(1), (QStringList{QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("9"), QString()}));
    EXPECT_EQ(grid.filterHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(GridTest, HeaderClickWithOneDataRowDoesNotSort)
{
    // With a single data row there is nothing to order, so the header click leaves both the model
    // and the indicator unsorted.
    load(QStringLiteral("\"Name\",\"Count\"\r\n\"a\",\"10\"\r\n"));
    QTest::mouseClick(grid.filterHeader()->viewport(), Qt::LeftButton, {}, headerCenter(1));
    EXPECT_EQ(grid.resultsModel()->sortColumn(), -1);
    EXPECT_EQ(grid.filterHeader()->sortIndicatorSection(), -1);
}

TEST_F(GridTest, SortingKeepsTheScrollPositionAndTheSelectedRows)
{
    // 300 rows make the view scroll, so the scroll value of 120 is meaningful; rows 5 and 6 are
    // selected across all three columns.
    loadNumbered(300);
    grid.verticalScrollBar()->setValue(120);
    grid.selectionModel()->select(QItemSelection(grid.resultsModel()->index(5, 0), grid.resultsModel()->index(6, 2)),
                                  QItemSelectionModel::Select);
    grid.sortByHeaderClick(2);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 120);
    QVector<int> rows = grid.selectedRows();
    // selectedRows() follows display order, so the result is sorted here to compare sets of source
    // rows.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QVector<int>{5, 6}));
}

TEST_F(GridTest, AClickOnTheFilterButtonDoesNotSort)
{
    loadNumbered(10);
    // The rectangle is non-empty only because load() enabled filtering.
    const QRect button = grid.filterHeader()->filterButtonRect(2);
    ASSERT_FALSE(button.isEmpty());
    QTest::mouseClick(grid.filterHeader()->viewport(), Qt::LeftButton, {}, button.center());
    EXPECT_EQ(grid.resultsModel()->sortColumn(), -1);
    ASSERT_NE(grid.filterPopup(), nullptr);
    // The popup is closed so it does not stay open into TearDown.
    grid.filterPopup()->close();
}

// ---- filters ----

TEST_F(GridTest, FilterLeavingSevenOfFortyRowsAndAllBringsThemBack)
{
    // 40 rows give DB1 on seven rows, and the other 33 are hidden once DB1 is chosen.
    loadNumbered(40); // DB1 on rows 0, 6, ..., 36: seven rows
    QSignalSpy done(&grid, &ResultsGrid::filterDone);
    // What the main window's FilterDone handler does in row-selection mode.
    QObject::connect(&grid, &ResultsGrid::filterDone, &grid, [this] { grid.unselectDisplayRows(0, 9999); });
    grid.selectAllRows();

    // Through the header: the button opens the list, "(All)" first, then the values sorted.
    QTest::mouseClick(grid.filterHeader()->viewport(), Qt::LeftButton, {},
                      grid.filterHeader()->filterButtonRect(1).center());
    FilterPopup* popup = grid.filterPopup();
    ASSERT_NE(popup, nullptr);
    // Four entries: "(All)" then DB1, DB2 and DB3.
    ASSERT_EQ(popup->valuesModel()->rowCount(), 4);
    EXPECT_EQ(popup->valuesModel()->index(0).data().toString(), QStringLiteral("(All)"));
    EXPECT_EQ(popup->valuesModel()->index(1).data().toString(), QStringLiteral("DB1"));
    EXPECT_EQ(popup->valuesModel()->index(3).data().toString(), QStringLiteral("DB3"));
    const QRect item = popup->list()->visualRect(popup->valuesModel()->index(1));
    QTest::mouseClick(popup->list()->viewport(), Qt::LeftButton, {}, item.center());

    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(grid.resultsModel()->rowCount(), 7);
    EXPECT_EQ(grid.hiddenRowCount(), 33);
    // dataRowCount() counts every loaded row, hidden or not.
    EXPECT_EQ(grid.dataRowCount(), 40);
    // All 40 rows were selected. The handler unselects display rows 0 to 9999, which covers every
    // one of the seven visible rows, so nothing stays selected.
    EXPECT_TRUE(grid.selectedRows().isEmpty());
    EXPECT_EQ(grid.selectedRowCount(), 0);

    grid.applyFilter(1, std::nullopt); // "(All)"
    EXPECT_EQ(done.count(), 2);
    EXPECT_EQ(grid.resultsModel()->rowCount(), 40);
    EXPECT_EQ(grid.hiddenRowCount(), 0);
}

TEST_F(GridTest, FiltersOnTwoColumnsCombine)
{
    loadNumbered(40);
    grid.applyFilter(1, QStringLiteral("DB1"));
    grid.applyFilter(2, grid.cellText(6, 2)); // row 6's count: 20
    // Only row 6 is both DB1 and has count 20.
    EXPECT_EQ(grid.resultsModel()->rowCount(), 1);
    EXPECT_EQ(grid.resultsModel()->sourceRow(0), 6);
    // Dropping the Db filter leaves the Count filter alone, so every row still shown must carry
    // row 6's count.
    grid.applyFilter(1, std::nullopt);
    EXPECT_GE(grid.resultsModel()->rowCount(), 1);
    for (int r = 0; r < grid.resultsModel()->rowCount(); ++r)
        EXPECT_EQ(grid.cellText(grid.resultsModel()->sourceRow(r), 2), grid.cellText(6, 2));
}

TEST_F(GridTest, FilterKeepsSelectionBeyondTheFirstTenThousandRows)
{
    // 12000 rows are more than the handler's 0 to 9999 display range. Unselecting those leaves
    // display rows 10000 to 11999, which with no sort are source rows 10000 onward: 2000 rows.
    loadNumbered(12000);
    QObject::connect(&grid, &ResultsGrid::filterDone, &grid, [this] { grid.unselectDisplayRows(0, 9999); });
    grid.selectAllRows();
    // Re-applying "(All)" exists only to fire filterDone and so run the handler.
    grid.applyFilter(1, std::nullopt);
    EXPECT_EQ(grid.selectedRowCount(), 2000);
    EXPECT_EQ(grid.selectedRows().front(), 10000);
}

// ---- selection ----

TEST_F(GridTest, SelectedRowsFollowSortAndFilterInDisplayOrder)
{
    loadNumbered(40);
    // Before any sort, display rows equal source rows, so these indexes select source rows 0, 1,
    // 6, 12 and 13.
    for (const int row : {0, 1, 6, 12, 13})
        grid.selectionModel()->select(grid.resultsModel()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.sortByHeaderClick(2); // by count: 0→0, 1→37, 6→20, 12→40, 13→77
    // Ascending by count gives 0 (0), 6 (20), 1 (37), 12 (40), 13 (77), and selectedRows() reports
    // them in that order.
    EXPECT_EQ(grid.selectedRows(), (QVector<int>{0, 6, 1, 12, 13}));
    grid.applyFilter(1, QStringLiteral("DB1")); // keeps 0, 6 and 12 of those
    EXPECT_EQ(grid.selectedRows(), (QVector<int>{0, 6, 12}));
    EXPECT_EQ(grid.selectedRowCount(), 3);
    EXPECT_EQ(quotedColumnList(grid, 0), QStringLiteral("\"User 0\",\"User 6\",\"User 12\""));
}

TEST_F(GridTest, CtrlAOnKeyRelease)
{
    // Ctrl+A selects all rows only when A is released with Ctrl down, and only for Ctrl alone:
    // adding Shift or Alt, or pressing A without Ctrl, selects nothing.
    loadNumbered(25);
    grid.setFocus();
    QTest::keyPress(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRowCount(), 0); // nothing on the press
    QTest::keyRelease(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRowCount(), 25);

    grid.clearSelection();
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid.selectedRowCount(), 0);
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(grid.selectedRowCount(), 0);
    QTest::keyClick(&grid, Qt::Key_A);
    EXPECT_EQ(grid.selectedRowCount(), 0);
}

TEST_F(GridTest, CtrlADecidedByThePressWhateverTheTimingOfTheRelease)
{
    loadNumbered(25);
    grid.setFocus();
    // At a person's pace: Ctrl down, A down, A up, Ctrl up.
    QTest::keyPress(&grid, Qt::Key_Control);
    QTest::keyPress(&grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(&grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(&grid, Qt::Key_Control);
    EXPECT_EQ(grid.selectedRowCount(), 25);

    // As one chord from an input tool: Ctrl is already up when A is let go.
    grid.clearSelection();
    QTest::keyPress(&grid, Qt::Key_Control);
    QTest::keyPress(&grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(&grid, Qt::Key_Control);
    QTest::keyRelease(&grid, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(grid.selectedRowCount(), 25);

    // A pressed alone and released while Ctrl happens to be down selects nothing.
    grid.clearSelection();
    QTest::keyPress(&grid, Qt::Key_A);
    QTest::keyPress(&grid, Qt::Key_Control);
    QTest::keyRelease(&grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(&grid, Qt::Key_Control);
    EXPECT_EQ(grid.selectedRowCount(), 0);
}

TEST_F(GridTest, CtrlAOnAnEmptyGridSelectsNothing)
{
    // A reset grid holds only its empty header cell, and Ctrl+A must not select even that one
    // cell.
    grid.resetGrid();
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(grid.selectedRows().isEmpty());
    EXPECT_TRUE(grid.selectionModel()->selection().isEmpty());
}

TEST_F(GridTest, RowModeCtrlClickTogglesRows)
{
    loadNumbered(10);
    // Row selection is the mode in force right after loading.
    EXPECT_TRUE(grid.isRowSelectionMode());
    // A plain click selects row 2 and each Ctrl+click adds a whole row, whatever column is
    // clicked.
    clickCell(2, 1);
    clickCell(5, 0, Qt::ControlModifier);
    clickCell(7, 2, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRows(), (QVector<int>{2, 5, 7}));
    // Ctrl+clicking a selected row removes it, yet it still becomes the current row.
    clickCell(5, 1, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRows(), (QVector<int>{2, 7}));
    EXPECT_EQ(grid.currentSourceRow(), 5);
}

TEST_F(GridTest, CellModeRangeCountsTheRowsItSpans)
{
    loadNumbered(10);
    grid.setCellSelectionMode();
    EXPECT_FALSE(grid.isRowSelectionMode());
    // These two Ctrl-clicked cells are dropped by the plain drag that follows, which starts a new
    // selection.
    clickCell(8, 0, Qt::ControlModifier); // single cells toggled before the drag
    clickCell(0, 2, Qt::ControlModifier);
    // Drag from row 3 to row 5 (display rows 2 to 4).
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, cellCenter(2, 1));
    QTest::mouseMove(grid.viewport(), cellCenter(3, 2));
    QTest::mouseMove(grid.viewport(), cellCenter(4, 2));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, cellCenter(4, 2));
    EXPECT_EQ(grid.selectedRows(), (QVector<int>{2, 3, 4}));
    EXPECT_EQ(grid.selectedRowCount(), 3);
    // The range reports the dragged columns, 1 to 2.
    const auto range = grid.cellSelectionRange();
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->left, 1);
    EXPECT_EQ(range->right, 2);

    // A Ctrl+click afterwards makes that cell the range.
    clickCell(7, 0, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRowCount(), 1);
    EXPECT_EQ(grid.selectedRows(), QVector<int>{7});
}

TEST_F(GridTest, ModeSwitchesKeepTheSelection)
{
    loadNumbered(10);
    clickCell(1, 0);
    clickCell(3, 0, Qt::ControlModifier);
    const QItemSelection before = grid.selectionModel()->selection();
    // Switching modes in either direction leaves the QItemSelection exactly as it was.
    grid.setCellSelectionMode();
    EXPECT_EQ(grid.selectionModel()->selection(), before);
    grid.setRowSelectionMode();
    EXPECT_EQ(grid.selectionModel()->selection(), before);
    EXPECT_EQ(grid.selectedRows(), (QVector<int>{1, 3}));
}

TEST_F(GridTest, CellModeCountIsNeverLessThanOne)
{
    // On a grid with nothing loaded, cell mode reports a count of one while listing no selected
    // rows.
    grid.setCellSelectionMode();
    EXPECT_EQ(grid.selectedRowCount(), 1);
    EXPECT_TRUE(grid.selectedRows().isEmpty());
}

TEST_F(GridTest, RightClickSelectsUnderThePointerAndAsksForTheMenu)
{
    loadNumbered(10);
    // Row 1 is selected first so the test can see the right-click replace that selection.
    clickCell(1, 0);
    QSignalSpy popup(&grid, &ResultsGrid::popupRequested);
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, cellCenter(4, 1));
    QTest::mouseRelease(grid.viewport(), Qt::RightButton, {}, cellCenter(4, 1));
    const QPoint global = grid.viewport()->mapToGlobal(cellCenter(4, 1));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, cellCenter(4, 1), global);
    QApplication::sendEvent(grid.viewport(), &menu);
    // Pressing at row 4 made it the only selected row and the current one; the context-menu event
    // then asked for the popup at the global point.
    EXPECT_EQ(grid.selectedRows(), QVector<int>{4});
    EXPECT_EQ(grid.currentSourceRow(), 4);
    ASSERT_EQ(popup.count(), 1);
    EXPECT_EQ(popup.at(0).at(0).toPoint(), global);
}

TEST_F(GridTest, WheelMovesTwoRowsANotch)
{
    loadNumbered(200);
    grid.verticalScrollBar()->setValue(10);
    const QPoint at = cellCenter(0, 0);
    // A delta of -120 is one notch toward the user and moves the bar down by 2 (10 to 12). The
    // following +360 is three notches up and moves it by 6 (12 to 6).
    QWheelEvent down(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 12);
    QWheelEvent up(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &up);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 6);
}

TEST_F(GridTest, QuotedIdentityListEscapesEveryValue)
{
    // The Id values include a dollar sign, backticks, CSV-doubled quotes, typographic quotes and
    // an empty value.
    load(QStringLiteral("\"Name\",\"Id\"\r\n\"a\",\"plain-guid\"\r\n\"b\",\"Sm$th `x` \"\"q\"\"\"\r\n"
                        "\"c\",\"O\u2019Neill \u201Cquoted\u201D\"\r\n\"d\",\"\"\r\n"));
    grid.selectAllRows();
    QStringList expected;
    // The expected list is built from quoting::doubleQuoted on each selected row's cell, so this
    // test checks the list's joining and order rather than restating the escaping rules.
    for (const int row : grid.selectedRows())
        expected << quoting::doubleQuoted(grid.cellText(row, 1));
    EXPECT_EQ(quotedColumnList(grid, 1), expected.join(QLatin1Char(',')));
    // The plain value comes first, only wrapped in double quotes.
    EXPECT_EQ(quotedColumnList(grid, 1).section(QLatin1Char(','), 0, 0), QStringLiteral("\"plain-guid\""));
}

// ---- clipboard ----

TEST_F(GridTest, CopyOfATwoByThreeRangeIsTabSeparated)
{
    load(QStringLiteral("\"A\",\"B\",\"C\",\"D\"\r\n\"a1\",\"b1\",\"c1\",\"d1\"\r\n\"a2\",\"b 2\",\"c2\",\"d2\"\r\n"
                        "\"a3\",\"b3\",\"c3\",\"d3\"\r\n"));
    grid.setCellSelectionMode();
    // Dragging from (0,1) to (1,3) covers two rows by three columns.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, cellCenter(0, 1));
    QTest::mouseMove(grid.viewport(), cellCenter(1, 3));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, cellCenter(1, 3));
    QApplication::clipboard()->clear();
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    // Cells are joined by tabs and rows by newlines, with no trailing newline; the space in "b 2"
    // is kept as is.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("b1\tc1\td1\nb 2\tc2\td2"));
    QApplication::clipboard()->clear();
    // Ctrl+Insert copies exactly as Ctrl+C does.
    QTest::keyClick(&grid, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("b1\tc1\td1\nb 2\tc2\td2"));
}

TEST_F(GridTest, RowModeCopiesWholeRowsAndQuotesAwkwardCells)
{
    load(QStringLiteral("\"A\",\"B\"\r\n\"x\",\"two\nlines\"\r\n\"y\",\"tab\there\"\r\n\"z\",\"plain\"\r\n"));
    clickCell(0, 0);
    clickCell(2, 0, Qt::ControlModifier);
    // Rows 0 and 2 are copied whole. Row 0's cell holds a newline, so it is wrapped in double
    // quotes to keep it one cell.
    EXPECT_EQ(grid.selectionAsText(), QStringLiteral("x\t\"two\nlines\"\nz\tplain"));
}

TEST_F(GridTest, CutClearsAndPasteNeverGrowsTheGrid)
{
    load(QStringLiteral("\"A\",\"B\",\"C\"\r\n\"a1\",\"b1\",\"c1\"\r\n\"a2\",\"b2\",\"c2\"\r\n"));
    grid.setCellSelectionMode();
    clickCell(0, 0);
    // Ctrl+X puts the single current cell on the clipboard and clears it.
    QTest::keyClick(&grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a1"));
    EXPECT_EQ(grid.cellText(0, 0), QString());

    // A 3 x 3 block pasted at the bottom-right cell writes that one cell only.
    QApplication::clipboard()->setText(QStringLiteral("p\tq\tr\ns\tt\tu\nv\tw\tx"));
    clickCell(1, 2);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    // Of the 3×3 block, only "p" fits at (1,2). The neighbouring cells keep their text, and the
    // grid keeps its 2 rows and 3 columns.
    EXPECT_EQ(grid.cellText(1, 2), QStringLiteral("p"));
    EXPECT_EQ(grid.cellText(1, 1), QStringLiteral("b2"));
    EXPECT_EQ(grid.cellText(0, 2), QStringLiteral("c1"));
    EXPECT_EQ(grid.dataRowCount(), 2);
    EXPECT_EQ(grid.columnCount(), 3);

    clickCell(0, 1);
    QApplication::clipboard()->setText(QStringLiteral("m\tn"));
    // Shift+Insert pastes "m" and "n" into the two cells from (0,1) to the right.
    QTest::keyClick(&grid, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(grid.cellText(0, 1), QStringLiteral("m"));
    EXPECT_EQ(grid.cellText(0, 2), QStringLiteral("n"));
    // Shift+Delete clears the current cell as Ctrl+X did.
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(grid.cellText(0, 1), QString());
}

TEST_F(GridTest, NoEditingInPlace)
{
    loadNumbered(3);
    clickCell(0, 0);
    // Neither a double-click nor F2 may open an editor, so the cell keeps its loaded text.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(0, 0));
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_TRUE(grid.findChildren<QLineEdit*>().isEmpty()); // no editor was opened
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("User 0"));
}

// ---- find dialog ----

class FindDialogTest : public GridTest {
protected:
    // The four rows are Ann/cat, Bob/<b>dog</b>, Cat/concat and Dan/the cat, and the find dialog
    // is open before each test.
    void SetUp() override
    {
        GridTest::SetUp();
        load(QStringLiteral("\"Name\",\"Note\"\r\n\"Ann\",\"cat\"\r\n\"Bob\",\"<b>dog</b>\"\r\n\"Cat\",\"concat\"\r\n"
                            "\"Dan\",\"the cat\"\r\n"));
        grid.openFindDialog();
        find = grid.findDialog();
        ASSERT_NE(find, nullptr);
    }
    void search(const QString& text)
    {
        // Sets the text and presses Ok. Later Ok clicks without a new text find the next match.
        find->textEdit()->setText(text);
        QTest::mouseClick(find->okButton(), Qt::LeftButton);
    }
    // Returns the grid's current display row and column, where a found match puts the cursor.
    std::pair<int, int> cursor() const { return {grid.currentIndex().row(), grid.currentIndex().column()}; }

    AdvGridFindDialog* find = nullptr;
};

TEST_F(FindDialogTest, CarriesEveryTextAndIsModeless)
{
    EXPECT_EQ(find->objectName(), QStringLiteral("AdvGridFindDialog1"));
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Find text"));
    EXPECT_FALSE(find->isModal());
    EXPECT_TRUE(find->isVisible());
    // findChildren returns each kind of control in a fixed order, so the lists are compared in
    // full, "&" accelerator marks included.
    QStringList labels, groups, radios, checks, buttons;
    for (auto* w : find->findChildren<QLabel*>())
        labels << w->text();
    for (auto* w : find->findChildren<QGroupBox*>())
        groups << w->title();
    for (auto* w : find->findChildren<QRadioButton*>())
        radios << w->text();
    for (auto* w : find->findChildren<QCheckBox*>())
        checks << w->text();
    for (auto* w : find->findChildren<QPushButton*>())
        buttons << w->text();
    EXPECT_EQ(labels, QStringList{QStringLiteral("Text to find")});
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Direction"), QStringLiteral("Scope"), QStringLiteral("Options")}));
    EXPECT_EQ(radios,
              (QStringList{QStringLiteral("Forward (top to bottom)"), QStringLiteral("Forward (left to right)"),
                           QStringLiteral("Backward (bottom to top)"), QStringLiteral("Backward (right to left)"),
                           QStringLiteral("All cells"), QStringLiteral("Current row only"),
                           QStringLiteral("Current column only"), QStringLiteral("Selected cells")}));
    EXPECT_EQ(checks, (QStringList{QStringLiteral("&Case sensitive"), QStringLiteral("&Whole words only"),
                                   QStringLiteral("&Match from first char"), QStringLiteral("&Ignore HTML tags"),
                                   QStringLiteral("&Find in fixed cells"), QStringLiteral("Match with &wildcards")}));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Ok"), QStringLiteral("Cancel")}));
    QTest::mouseClick(find->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(find->isVisible());
}

TEST_F(FindDialogTest, StepsThroughMatchesThenSaysNoMore)
{
    // Top to bottom walks down each column: Name first ("Cat"), then Note.
    search(QStringLiteral("cat"));
    // A case-insensitive "cat" matches "Cat" at (2,0), then (0,1) "cat", (2,1) "concat" and (3,1)
    // "the cat".
    EXPECT_EQ(cursor(), std::make_pair(2, 0));
    const QRect cell = grid.globalCellRect(2, 0);
    // After a find, the dialog must not cover the cell it found.
    EXPECT_FALSE(find->frameGeometry().intersects(cell));
    QTest::mouseClick(find->okButton(), Qt::LeftButton);
    EXPECT_EQ(cursor(), std::make_pair(0, 1));
    QTest::mouseClick(find->okButton(), Qt::LeftButton);
    EXPECT_EQ(cursor(), std::make_pair(2, 1));
    QTest::mouseClick(find->okButton(), Qt::LeftButton);
    EXPECT_EQ(cursor(), std::make_pair(3, 1));
    EXPECT_TRUE(dialogs.texts(QStringLiteral("information")).isEmpty());
    QTest::mouseClick(find->okButton(), Qt::LeftButton);
    // Past the last match, the information message ends with two spaces before the newline.
    EXPECT_EQ(dialogs.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("No more occurrences of text  \n\"cat\"")});
    QTest::mouseClick(find->okButton(), Qt::LeftButton); // starts over
    EXPECT_EQ(cursor(), std::make_pair(2, 0));
}

TEST_F(FindDialogTest, NotFoundMessage)
{
    search(QStringLiteral("zebra"));
    // The not-found message differs from the end-of-matches one: a single space before the
    // newline.
    EXPECT_EQ(dialogs.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Could not find text \n\"zebra\"")});
}

TEST_F(FindDialogTest, OptionsAndDirectionsFromTheDialog)
{
    find->optionBox(AdvGridFindDialog::CaseSensitive)->setChecked(true);
    find->directionButton(find_text::Direction::LeftToRight)->setChecked(true);
    search(QStringLiteral("Cat"));
    // With case sensitivity on, "Cat" matches only (2,0), since "concat" is lowercase.
    EXPECT_EQ(cursor(), std::make_pair(2, 0));
    QTest::mouseClick(find->okButton(), Qt::LeftButton);
    // The second Ok finds nothing more, and its message is the only one so far.
    EXPECT_EQ(dialogs.texts(QStringLiteral("information")).size(), 1); // no other "Cat"

    find->optionBox(AdvGridFindDialog::CaseSensitive)->setChecked(false);
    find->optionBox(AdvGridFindDialog::WholeWords)->setChecked(true);
    find->directionButton(find_text::Direction::RightToLeft)->setChecked(true);
    search(QStringLiteral("cat")); // whole words, from the end: "the cat", "Cat", "cat"; never "concat"
    EXPECT_EQ(cursor(), std::make_pair(3, 1));
    QTest::mouseClick(find->okButton(), Qt::LeftButton);
    EXPECT_EQ(cursor(), std::make_pair(2, 0));
    QTest::mouseClick(find->okButton(), Qt::LeftButton);
    EXPECT_EQ(cursor(), std::make_pair(0, 1));

    find->optionBox(AdvGridFindDialog::WholeWords)->setChecked(false);
    find->optionBox(AdvGridFindDialog::IgnoreHtml)->setChecked(true);
    find->directionButton(find_text::Direction::TopToBottom)->setChecked(true);
    // With HTML tags ignored, "<b>" in Bob's note cannot be found.
    search(QStringLiteral("<b>"));
    EXPECT_EQ(dialogs.texts(QStringLiteral("information")).last(), QStringLiteral("Could not find text \n\"<b>\""));

    find->optionBox(AdvGridFindDialog::IgnoreHtml)->setChecked(false);
    find->optionBox(AdvGridFindDialog::Wildcards)->setChecked(true);
    find->optionBox(AdvGridFindDialog::FromFirstChar)->setChecked(true);
    // Wildcards anchored at the first character fail on "<b>dog</b>" because the cell starts with
    // the tag, now that tags count again; with "<b>" in front, the pattern matches (1,1).
    search(QStringLiteral("d?g*"));
    EXPECT_EQ(dialogs.texts(QStringLiteral("information")).last(), QStringLiteral("Could not find text \n\"d?g*\""));
    search(QStringLiteral("<b>d?g*"));
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(FindDialogTest, FixedCellsAndScopes)
{
    // "Note" appears only in the header, so without fixed cells the search ends in the single
    // not-found message.
    search(QStringLiteral("Note"));
    EXPECT_EQ(dialogs.texts(QStringLiteral("information")).size(), 1);
    find->optionBox(AdvGridFindDialog::FixedCells)->setChecked(true);
    grid.setCurrentIndex(grid.resultsModel()->index(3, 0));
    search(QStringLiteral("Note"));
    // With fixed cells included the header match is found, so no second message is added.
    EXPECT_EQ(dialogs.texts(QStringLiteral("information")).size(), 1); // found in the header row
    EXPECT_EQ(cursor(), std::make_pair(3, 0));                         // the cursor stays on its row

    find->optionBox(AdvGridFindDialog::FixedCells)->setChecked(false);
    grid.setCurrentIndex(grid.resultsModel()->index(3, 0));
    find->scopeButton(find_text::Scope::CurrentRow)->setChecked(true);
    // Scope is row 3 only: "a" is found in "Dan", then in "the cat".
    search(QStringLiteral("a"));
    EXPECT_EQ(cursor(), std::make_pair(3, 0)); // "Dan"
    QTest::mouseClick(find->okButton(), Qt::LeftButton);
    EXPECT_EQ(cursor(), std::make_pair(3, 1)); // "the cat"
    find->scopeButton(find_text::Scope::CurrentColumn)->setChecked(true);
    // The cursor is now in column 1, so only the Note column is searched; its first "o" from the
    // top is in row 1.
    search(QStringLiteral("o"));
    EXPECT_EQ(cursor(), std::make_pair(1, 1)); // "<b>dog</b>" in the Note column

    grid.setCellSelectionMode();
    grid.clearSelection();
    // In cell mode only (3,1) and (0,0) are selected; "the cat" has no "n", so the only match in
    // scope is "Ann".
    grid.selectionModel()->select(grid.resultsModel()->index(3, 1), QItemSelectionModel::Select);
    grid.selectionModel()->select(grid.resultsModel()->index(0, 0), QItemSelectionModel::Select);
    find->scopeButton(find_text::Scope::SelectedCells)->setChecked(true);
    search(QStringLiteral("n"));
    EXPECT_EQ(cursor(), std::make_pair(0, 0));                                        // "Ann"; "Dan" is not selected
    EXPECT_TRUE(grid.selectionModel()->isSelected(grid.resultsModel()->index(3, 1))); // selection untouched
}

} // namespace
