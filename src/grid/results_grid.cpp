#include "results_grid.h"

#include "clipboard_text.h"
#include "csv_reader.h"
#include "filter_header.h"
#include "filter_popup.h"
#include "find_dialog.h"
#include "row_ranges.h"

#include "dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr Qt::KeyboardModifiers kModifierMask =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

enum class ClipboardKey { None, Copy, Cut, Paste };

ClipboardKey clipboardKey(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & kModifierMask;
    const int key = e->key();
    if ((key == Qt::Key_C && mods == Qt::ControlModifier) || (key == Qt::Key_Insert && mods == Qt::ControlModifier))
        return ClipboardKey::Copy;
    if ((key == Qt::Key_X && mods == Qt::ControlModifier) || (key == Qt::Key_Delete && mods == Qt::ShiftModifier))
        return ClipboardKey::Cut;
    if ((key == Qt::Key_V && mods == Qt::ControlModifier) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier))
        return ClipboardKey::Paste;
    return ClipboardKey::None;
}

bool isCtrlA(const QKeyEvent* e)
{
    return e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier);
}

} // namespace

ResultsGrid::ResultsGrid(Dialogs& dialogs, QWidget* parent)
    : QTableView(parent), m_model(new ResultsModel(this)), m_header(new FilterHeader(this)), m_dialogs(dialogs)
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    verticalHeader()->hide();
    // Uniform row heights: a million rows never get measured one by one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setFilterActive([this](int column) { return m_model->columnFilter(column).has_value(); });

    // A header press sorts or opens the filter list; it never selects the column. The header
    // also gets a selection model of its own that stays empty: with the grid's, it would ask for
    // every section whether the whole column is selected, a walk over every row.
    disconnect(m_header, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(m_header, &QHeaderView::sectionEntered, this, nullptr);
    m_header->setSelectionModel(new QItemSelectionModel(m_model, m_header));

    connect(m_header, &QHeaderView::sectionClicked, this, &ResultsGrid::sortByHeaderClick);
    connect(m_header, &FilterHeader::filterButtonClicked, this, &ResultsGrid::openFilterPopup);
    connect(m_model, &ResultsModel::aboutToRearrange, this, &ResultsGrid::saveBeforeRearrange);
    connect(m_model, &ResultsModel::rearranged, this, &ResultsGrid::restoreAfterRearrange);
}

ResultsGrid::~ResultsGrid()
{
    if (m_popup)
        delete m_popup.data();
    if (m_findDialog)
        delete m_findDialog.data();
}

FilterPopup* ResultsGrid::filterPopup() const
{
    return m_popup.data();
}

AdvGridFindDialog* ResultsGrid::findDialog() const
{
    return m_findDialog.data();
}

// ---- contents ----

void ResultsGrid::resetGrid()
{
    if (m_popup)
        m_popup->close();
    m_model->clear();
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    setFilteringEnabled(false);
    clearRange();
}

void ResultsGrid::loadCsvFile(const QString& path)
{
    if (m_popup)
        m_popup->close();
    CellStore store = csv::readFile(path);
    m_model->setStore(std::move(store));
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    clearRange();
}

void ResultsGrid::reloadCsvFile(const QString& path, int keyColumn, const std::function<void(CellStore&)>& prepare)
{
    const int sortColumn = m_model->sortColumn();
    const Qt::SortOrder sortOrder = m_model->sortOrder();
    std::vector<std::pair<int, QString>> filters;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (const std::optional<QString> value = m_model->columnFilter(c))
            filters.emplace_back(c, *value);
    const bool keyed = keyColumn >= 0 && keyColumn < m_model->columnCount();
    QSet<QString> selectedKeys;
    if (keyed && isRowSelectionMode())
        for (const int row : selectedRows())
            selectedKeys.insert(m_model->cellText(row, keyColumn));
    QString currentKey;
    const QModelIndex current = currentIndex();
    const int currentColumn = current.isValid() ? current.column() : 0;
    if (keyed && current.isValid())
        currentKey = m_model->cellText(m_model->sourceRow(current.row()), keyColumn);
    const int hScroll = horizontalScrollBar()->value();
    const int vScroll = verticalScrollBar()->value();

    if (m_popup)
        m_popup->close();
    CellStore store = csv::readFile(path);
    if (prepare)
        prepare(store);
    m_model->setStore(std::move(store));
    clearRange();
    for (const auto& [column, value] : filters)
        if (column < m_model->columnCount())
            m_model->setColumnFilter(column, value);
    if (sortColumn >= 0 && sortColumn < m_model->columnCount()) {
        m_model->sort(sortColumn, sortOrder);
        m_header->setSortIndicator(sortColumn, sortOrder);
    } else {
        m_header->setSortIndicator(-1, Qt::AscendingOrder);
    }
    if (keyed && keyColumn < m_model->columnCount() && (!selectedKeys.isEmpty() || !currentKey.isEmpty())) {
        // Adjacent display rows become one range; the rows are walked in display order.
        QItemSelection selection;
        const int last = m_model->columnCount() - 1;
        int first = -1, previous = -1, currentRow = -1;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QString key = m_model->cellText(m_model->sourceRow(row), keyColumn);
            if (currentRow < 0 && !currentKey.isEmpty() && key == currentKey)
                currentRow = row;
            if (!selectedKeys.contains(key))
                continue;
            if (first >= 0 && row != previous + 1) {
                selection.append(QItemSelectionRange(m_model->index(first, 0), m_model->index(previous, last)));
                first = -1;
            }
            if (first < 0)
                first = row;
            previous = row;
        }
        if (first >= 0)
            selection.append(QItemSelectionRange(m_model->index(first, 0), m_model->index(previous, last)));
        if (currentRow >= 0)
            selectionModel()->setCurrentIndex(m_model->index(currentRow, currentColumn), QItemSelectionModel::NoUpdate);
        if (!selection.isEmpty())
            selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        if (!isRowSelectionMode() && currentRow >= 0)
            setRange(currentRow, currentColumn, currentRow, currentColumn);
    }
    updateGeometries();
    horizontalScrollBar()->setValue(hScroll);
    verticalScrollBar()->setValue(vScroll);
}

void ResultsGrid::autoSizeColumns(int extraPixels)
{
    const QFontMetrics metrics(font());
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
    // A sample: the first rows (what the user sees first) and rows spread over the rest.
    std::vector<int> sample;
    const int rows = m_model->rowCount();
    constexpr int kHead = 1000, kSpread = 1000;
    if (rows <= kHead + kSpread) {
        for (int r = 0; r < rows; ++r)
            sample.push_back(m_model->sourceRow(r));
    } else {
        for (int r = 0; r < kHead; ++r)
            sample.push_back(m_model->sourceRow(r));
        for (int i = 0; i < kSpread; ++i)
            sample.push_back(m_model->sourceRow(kHead + int((long long)(rows - kHead - 1) * i / (kSpread - 1))));
    }
    // Text shaping is the slow part, so only the sample's longest cells are measured.
    constexpr size_t kMeasured = 24;
    const CellStore& store = m_model->store();
    std::vector<std::pair<uint32_t, int>> longest;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        longest.clear();
        for (const int source : sample)
            longest.emplace_back(store.cellSize(source + 1, column), source);
        const size_t keep = std::min(kMeasured, longest.size());
        std::partial_sort(longest.begin(), longest.begin() + qsizetype(keep), longest.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        int width = m_header->contentWidth(column);
        for (size_t i = 0; i < keep; ++i)
            width = std::max(width, metrics.horizontalAdvance(m_model->cellText(longest[i].second, column)) + margin);
        setColumnWidth(column, width + extraPixels);
    }
}

void ResultsGrid::setFilteringEnabled(bool on)
{
    m_header->setFilterButtonsVisible(on);
    if (!on && m_popup)
        m_popup->close();
}

bool ResultsGrid::isFilteringEnabled() const
{
    return m_header->filterButtonsVisible();
}

// ---- sorting and filtering ----

void ResultsGrid::sortByHeaderClick(int column)
{
    if (column < 0 || column >= m_model->columnCount() || m_model->rowCount() < 2) {
        // The header may have flipped its indicator on the click; show the real state again.
        m_header->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
        return;
    }
    const Qt::SortOrder order = (column == m_model->sortColumn() && m_model->sortOrder() == Qt::AscendingOrder)
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m_model->sort(column, order);
    m_header->setSortIndicator(column, order);
}

void ResultsGrid::applyFilter(int column, const std::optional<QString>& value)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    m_model->setColumnFilter(column, value);
    m_header->viewport()->update();
    emit filterDone();
}

void ResultsGrid::openFilterPopup(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    if (m_popup)
        m_popup->close();
    auto* popup = new FilterPopup(m_model, column, m_model->filterValues(column), m_model->columnFilter(column), this);
    m_popup = popup;
    connect(popup, &FilterPopup::chosen, this, [this](int chosenColumn, const std::optional<QByteArray>& value) {
        m_model->setColumnFilterBytes(chosenColumn, value);
        m_header->viewport()->update();
        emit filterDone();
    });
    const int rowHeight = std::max(popup->list()->sizeHintForRow(0), fontMetrics().height() + 2);
    const int visibleRows = std::min(popup->valuesModel()->rowCount(), 16);
    const int width = std::clamp(columnWidth(column), 180, 480);
    popup->resize(width, visibleRows * rowHeight + 2 * popup->list()->frameWidth() + 4);
    QPoint at = m_header->mapToGlobal(QPoint(m_header->sectionViewportPosition(column), m_header->height()));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width)));
    }
    popup->move(at);
    popup->show();
    popup->list()->scrollTo(popup->list()->currentIndex());
    popup->list()->setFocus();
}

void ResultsGrid::saveBeforeRearrange()
{
    Saved saved;
    const QItemSelection selection = selectionModel()->selection();
    if (selection.size() == 1 && selection.front().top() == 0 && selection.front().left() == 0 &&
        selection.front().bottom() == m_model->rowCount() - 1 &&
        selection.front().right() == m_model->columnCount() - 1)
        saved.everything = true;
    else
        for (const QItemSelectionRange& range : selection) {
            for (int row = range.top(); row <= range.bottom(); ++row)
                saved.cells.emplace_back(m_model->sourceRow(row), range.left(), range.right());
        }
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        saved.currentRow = m_model->sourceRow(current.row());
        saved.currentColumn = current.column();
    }
    saved.anchorRow = m_model->sourceRow(m_anchorRow);
    saved.anchorColumn = m_anchorColumn;
    saved.endRow = m_model->sourceRow(m_endRow);
    saved.endColumn = m_endColumn;
    saved.hScroll = horizontalScrollBar()->value();
    saved.vScroll = verticalScrollBar()->value();
    m_saved = std::move(saved);
}

void ResultsGrid::restoreAfterRearrange()
{
    Saved saved = std::move(m_saved);
    m_saved = {};
    // Selected cells follow their rows to the new display rows; rows now hidden lose it. Rows with
    // the same columns that end up adjacent become one range again.
    std::vector<std::tuple<int, int, int>> moved; // left, right, display row
    moved.reserve(saved.cells.size());
    for (const auto& [source, left, right] : saved.cells) {
        const int row = m_model->displayRow(source);
        if (row >= 0)
            moved.emplace_back(left, right, row);
    }
    std::sort(moved.begin(), moved.end());
    QItemSelection selection;
    for (size_t i = 0; i < moved.size();) {
        const auto [left, right, first] = moved[i];
        int last = first;
        size_t j = i + 1;
        while (j < moved.size() && std::get<0>(moved[j]) == left && std::get<1>(moved[j]) == right &&
               std::get<2>(moved[j]) <= last + 1) {
            last = std::max(last, std::get<2>(moved[j]));
            ++j;
        }
        selection.append(QItemSelectionRange(m_model->index(first, left), m_model->index(last, right)));
        i = j;
    }
    const int currentRow = m_model->displayRow(saved.currentRow);
    if (currentRow >= 0)
        selectionModel()->setCurrentIndex(m_model->index(currentRow, saved.currentColumn),
                                          QItemSelectionModel::NoUpdate);
    if (saved.everything && m_model->rowCount() > 0)
        selection.append(QItemSelectionRange(m_model->index(0, 0),
                                             m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1)));
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);

    const int anchor = m_model->displayRow(saved.anchorRow);
    const int end = m_model->displayRow(saved.endRow);
    if (anchor >= 0 && end >= 0)
        setRange(anchor, saved.anchorColumn, end, saved.endColumn);
    else if (currentRow >= 0)
        setRange(currentRow, saved.currentColumn, currentRow, saved.currentColumn);
    else
        clearRange();

    // The view keeps its place instead of jumping to the cursor or the top.
    updateGeometries();
    horizontalScrollBar()->setValue(saved.hScroll);
    verticalScrollBar()->setValue(saved.vScroll);
}

// ---- selection ----

bool ResultsGrid::isRowSelectionMode() const
{
    return selectionBehavior() == QAbstractItemView::SelectRows;
}

void ResultsGrid::setRowSelectionMode()
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

void ResultsGrid::setCellSelectionMode()
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
}

void ResultsGrid::setRange(int anchorRow, int anchorColumn, int endRow, int endColumn)
{
    m_anchorRow = anchorRow;
    m_anchorColumn = anchorColumn;
    m_endRow = endRow;
    m_endColumn = endColumn;
}

std::optional<ResultsGrid::Range> ResultsGrid::cellSelectionRange() const
{
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    if (rows == 0)
        return std::nullopt;
    if (m_anchorRow < 0 || m_endRow < 0) {
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return std::nullopt;
        return Range{current.row(), current.column(), current.row(), current.column()};
    }
    Range r{std::min(m_anchorRow, m_endRow), std::min(m_anchorColumn, m_endColumn), std::max(m_anchorRow, m_endRow),
            std::max(m_anchorColumn, m_endColumn)};
    r.top = std::clamp(r.top, 0, rows - 1);
    r.bottom = std::clamp(r.bottom, 0, rows - 1);
    r.left = std::clamp(r.left, 0, columns - 1);
    r.right = std::clamp(r.right, 0, columns - 1);
    return r;
}

bool ResultsGrid::isInsideSelection(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    if (isRowSelectionMode())
        return selectionModel()->isSelected(index);
    const auto range = cellSelectionRange();
    return range && index.row() >= range->top && index.row() <= range->bottom && index.column() >= range->left &&
           index.column() <= range->right;
}

void ResultsGrid::unselectDisplayRows(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, m_model->rowCount() - 1);
    if (first > last)
        return;
    selectionModel()->select(QItemSelection(m_model->index(first, 0), m_model->index(last, m_model->columnCount() - 1)),
                             QItemSelectionModel::Deselect);
}

void ResultsGrid::selectAllRows()
{
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    if (rows == 0)
        return;
    const QItemSelection all(m_model->index(0, 0), m_model->index(rows - 1, columns - 1));
    if (isRowSelectionMode()) {
        selectionModel()->select(all, QItemSelectionModel::Select);
    } else {
        selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
        setRange(0, 0, rows - 1, columns - 1);
    }
}

QVector<int> ResultsGrid::selectedRows() const
{
    RowRanges displayRows;
    if (isRowSelectionMode()) {
        for (const QItemSelectionRange& range : selectionModel()->selection())
            displayRows.add(range.top(), range.bottom());
    } else if (const auto range = cellSelectionRange()) {
        displayRows.add(range->top, range->bottom);
    }
    QVector<int> rows;
    rows.reserve(qsizetype(displayRows.count()));
    for (const RowRanges::Range& r : displayRows.ranges())
        for (int row = r.first; row <= r.last; ++row)
            rows.append(m_model->sourceRow(row));
    return rows;
}

int ResultsGrid::selectedRowCount() const
{
    if (isRowSelectionMode()) {
        RowRanges displayRows;
        for (const QItemSelectionRange& range : selectionModel()->selection())
            displayRows.add(range.top(), range.bottom());
        return int(displayRows.count());
    }
    const auto range = cellSelectionRange();
    return range ? std::max(1, range->bottom - range->top + 1) : 1;
}

int ResultsGrid::currentSourceRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_model->sourceRow(current.row()) : -1;
}

// ---- clipboard ----

QList<QStringList> ResultsGrid::selectedBlock(int* top, int* left) const
{
    QList<QStringList> block;
    const int columns = m_model->columnCount();
    if (isRowSelectionMode()) {
        RowRanges displayRows;
        for (const QItemSelectionRange& range : selectionModel()->selection())
            displayRows.add(range.top(), range.bottom());
        if (displayRows.isEmpty() && currentIndex().isValid())
            displayRows.add(currentIndex().row(), currentIndex().row());
        if (displayRows.isEmpty())
            return block;
        *top = displayRows.ranges().front().first;
        *left = 0;
        for (const RowRanges::Range& r : displayRows.ranges()) {
            for (int row = r.first; row <= r.last; ++row) {
                QStringList cells;
                const int source = m_model->sourceRow(row);
                for (int column = 0; column < columns; ++column)
                    cells << m_model->cellText(source, column);
                block << cells;
            }
        }
        return block;
    }
    const auto range = cellSelectionRange();
    if (!range)
        return block;
    *top = range->top;
    *left = range->left;
    for (int row = range->top; row <= range->bottom; ++row) {
        QStringList cells;
        const int source = m_model->sourceRow(row);
        for (int column = range->left; column <= range->right; ++column)
            cells << m_model->cellText(source, column);
        block << cells;
    }
    return block;
}

QString ResultsGrid::selectionAsText() const
{
    int top = 0, left = 0;
    return clipboard_text::toTabSeparated(selectedBlock(&top, &left));
}

void ResultsGrid::copySelection()
{
    int top = 0, left = 0;
    const QList<QStringList> block = selectedBlock(&top, &left);
    if (!block.isEmpty())
        QGuiApplication::clipboard()->setText(clipboard_text::toTabSeparated(block));
}

void ResultsGrid::cutSelection()
{
    int top = 0, left = 0;
    const QList<QStringList> block = selectedBlock(&top, &left);
    if (block.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(clipboard_text::toTabSeparated(block));
    if (isRowSelectionMode()) {
        RowRanges displayRows;
        for (const QItemSelectionRange& range : selectionModel()->selection())
            displayRows.add(range.top(), range.bottom());
        if (displayRows.isEmpty())
            displayRows.add(top, top);
        for (const RowRanges::Range& r : displayRows.ranges())
            for (int row = r.first; row <= r.last; ++row)
                for (int column = 0; column < m_model->columnCount(); ++column)
                    m_model->setCellText(m_model->sourceRow(row), column, QString());
        return;
    }
    for (int r = 0; r < block.size(); ++r)
        for (int c = 0; c < block.at(r).size(); ++c)
            m_model->setCellText(m_model->sourceRow(top + r), left + c, QString());
}

void ResultsGrid::pasteClipboard()
{
    const QList<QStringList> block = clipboard_text::fromTabSeparated(QGuiApplication::clipboard()->text());
    if (block.isEmpty() || m_model->rowCount() == 0)
        return;
    int top = 0, left = 0;
    if (isRowSelectionMode()) {
        int selectedTop = -1;
        for (const QItemSelectionRange& range : selectionModel()->selection())
            selectedTop = selectedTop < 0 ? range.top() : std::min(selectedTop, range.top());
        top = selectedTop >= 0 ? selectedTop : (currentIndex().isValid() ? currentIndex().row() : -1);
    } else if (const auto range = cellSelectionRange()) {
        top = range->top;
        left = range->left;
    } else {
        top = -1;
    }
    if (top < 0)
        return;
    // Only cells that exist are written: rows and columns past the edge are dropped.
    for (int r = 0; r < block.size() && top + r < m_model->rowCount(); ++r) {
        const QStringList& cells = block.at(r);
        for (int c = 0; c < cells.size() && left + c < m_model->columnCount(); ++c)
            m_model->setCellText(m_model->sourceRow(top + r), left + c, cells.at(c));
    }
}

// ---- find ----

void ResultsGrid::openFindDialog()
{
    if (!m_findDialog)
        m_findDialog = new AdvGridFindDialog(this, window());
    m_findDialog->setGrid(this);
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

std::optional<find_text::Cell> ResultsGrid::findText(const QString& text, const find_text::Options& options,
                                                     find_text::Direction direction, find_text::Scope scope,
                                                     std::optional<find_text::Cell> after)
{
    const find_text::Matcher matcher(text, options);
    find_text::Table table;
    table.rows = m_model->rowCount();
    table.columns = m_model->columnCount();
    table.text = [this](int row, int column) {
        return row < 0 ? m_model->headerText(column) : m_model->cellText(m_model->sourceRow(row), column);
    };
    table.isSelected = [this](int row, int column) {
        return selectionModel()->isSelected(m_model->index(row, column));
    };
    const QModelIndex current = currentIndex();
    const find_text::Cell at = current.isValid() ? find_text::Cell{current.row(), current.column()} : find_text::Cell{};
    const auto found = find_text::findNext(table, matcher, direction, scope, options.fixedCells, at, after);
    if (!found)
        return found;
    if (found->row >= 0) {
        const QModelIndex index = m_model->index(found->row, found->column);
        // Searching the selection must not change it; elsewhere the cursor selects as a click would.
        if (scope == find_text::Scope::SelectedCells) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        } else {
            setCurrentIndex(index);
            setRange(found->row, found->column, found->row, found->column);
        }
        scrollTo(index);
    } else {
        // A header cell: bring its column into view.
        const int row = current.isValid() ? current.row() : 0;
        if (m_model->rowCount() > 0)
            scrollTo(m_model->index(row, found->column));
        else
            horizontalScrollBar()->setValue(m_header->sectionPosition(found->column));
    }
    return found;
}

QRect ResultsGrid::globalCellRect(int displayRow, int column) const
{
    if (displayRow < 0) {
        const QRect section(m_header->sectionViewportPosition(column), 0, m_header->sectionSize(column),
                            m_header->height());
        return QRect(m_header->viewport()->mapToGlobal(section.topLeft()), section.size());
    }
    const QRect cell = visualRect(m_model->index(displayRow, column));
    return QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

void ResultsGrid::showInformation(const QString& text)
{
    m_dialogs.information(text);
}

// ---- events ----

bool ResultsGrid::event(QEvent* e)
{
    // Our clipboard keys and Ctrl+A win over any window shortcut while the grid has the focus.
    if (e->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (clipboardKey(key) != ClipboardKey::None || isCtrlA(key)) {
            e->accept();
            return true;
        }
    }
    return QTableView::event(e);
}

void ResultsGrid::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_A && !e->isAutoRepeat())
        m_ctrlAPressed = (e->modifiers() & kModifierMask) == Qt::ControlModifier;
    if (isCtrlA(e)) {
        e->accept(); // handled when the key is released (AdvStringGrid1KeyUp)
        return;
    }
    switch (clipboardKey(e)) {
    case ClipboardKey::Copy:
        copySelection();
        e->accept();
        return;
    case ClipboardKey::Cut:
        cutSelection();
        e->accept();
        return;
    case ClipboardKey::Paste:
        pasteClipboard();
        e->accept();
        return;
    case ClipboardKey::None:
        break;
    }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(e);
    const QModelIndex after = currentIndex();
    if (after.isValid() && after != before) {
        if (e->modifiers() & Qt::ShiftModifier) {
            if (m_anchorRow < 0)
                setRange(before.isValid() ? before.row() : after.row(),
                         before.isValid() ? before.column() : after.column(), after.row(), after.column());
            else
                setRange(m_anchorRow, m_anchorColumn, after.row(), after.column());
        } else {
            setRange(after.row(), after.column(), after.row(), after.column());
        }
    }
}

void ResultsGrid::keyReleaseEvent(QKeyEvent* e)
{
    AdvStringGrid1KeyUp(e);
    if (!e->isAccepted())
        QTableView::keyReleaseEvent(e);
}

void ResultsGrid::AdvStringGrid1KeyUp(QKeyEvent* e)
{
    // Input tools and remote-desktop clients send the chord at once, Ctrl already up when A is let
    // go, so the modifiers of the press decide, not those of the release.
    if (e->key() == Qt::Key_A && !e->isAutoRepeat() && m_ctrlAPressed) {
        m_ctrlAPressed = false;
        selectAllRows();
        e->accept();
        return;
    }
    e->ignore();
}

void ResultsGrid::wheelEvent(QWheelEvent* e)
{
    const QPoint delta = e->angleDelta();
    if ((e->modifiers() & kModifierMask) != Qt::NoModifier || delta.y() == 0 ||
        std::abs(delta.x()) > std::abs(delta.y())) {
        QTableView::wheelEvent(e);
        return;
    }
    // Two rows a notch (120 units); smooth wheels send fractions that add up.
    m_wheelRemainder += delta.y();
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * 2);
    e->accept();
}

void ResultsGrid::mousePressEvent(QMouseEvent* e)
{
    // A right click inside the selection is for the menu: the selection and the focused row stay,
    // so an action takes what the grid paints and its mode word comes from the row focused before.
    if (e->button() == Qt::RightButton && isInsideSelection(indexAt(e->position().toPoint()))) {
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
    const QModelIndex index = indexAt(e->position().toPoint());
    if (!index.isValid())
        return;
    if ((e->modifiers() & Qt::ShiftModifier) && m_anchorRow >= 0 && e->button() == Qt::LeftButton)
        setRange(m_anchorRow, m_anchorColumn, index.row(), index.column());
    else
        setRange(index.row(), index.column(), index.row(), index.column());
}

void ResultsGrid::mouseMoveEvent(QMouseEvent* e)
{
    QTableView::mouseMoveEvent(e);
    if ((e->buttons() & Qt::LeftButton) && m_anchorRow >= 0) {
        const QModelIndex index = indexAt(e->position().toPoint());
        if (index.isValid())
            setRange(m_anchorRow, m_anchorColumn, index.row(), index.column());
    }
}

void ResultsGrid::contextMenuEvent(QContextMenuEvent* e)
{
    emit popupRequested(e->globalPos());
    e->accept();
}

void ResultsGrid::keyboardSearch(const QString&)
{
    // No type-ahead: it would walk a million rows and move the cursor on any letter.
}
