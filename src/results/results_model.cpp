#include "results_model.h"

#include "column_sort.h"

#include <algorithm>
#include <numeric>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A million-row result makes and frees arrays of many megabytes (sort keys, row lists, the lists of
// an action). glibc by default raises its threshold for giving a block a mapping of its own each
// time such a block is freed, after which the next large arrays come from the heap, whose freed
// middle is not returned: the process kept 40 MB more after each sort. A fixed threshold keeps
// every large block in a mapping of its own, given back when freed.
void keepLargeBlocksApart()
{
#if defined(__GLIBC__)
    static const bool once = [] { return mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1; }();
    (void)once;
#endif
}

} // namespace

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent)
{
    keepLargeBlocksApart();
    clear();
}

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(visible().size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_store.columnCount();
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return cellText(int(visible()[size_t(index.row())]), index.column());
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? QVariant(headerText(section)) : QVariant();
    return section >= 0 && section < rowCount() ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ResultsModel::clear()
{
    // One header record with one empty cell.
    CellStore::Builder builder;
    builder.beginField(0);
    builder.endField(0);
    builder.endRecord(1);
    setStore(builder.finish());
}

void ResultsModel::setStore(CellStore store)
{
    beginResetModel();
    m_store = std::move(store);
    m_order.resize(size_t(m_store.dataRowCount()));
    std::iota(m_order.begin(), m_order.end(), 0u);
    m_filters.clear();
    refilter();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    forgetDisplayRows();
    endResetModel();
}

int ResultsModel::sourceRow(int displayRow) const
{
    const std::vector<uint32_t>& rows = visible();
    return displayRow >= 0 && size_t(displayRow) < rows.size() ? int(rows[size_t(displayRow)]) : -1;
}

void ResultsModel::forgetDisplayRows()
{
    m_displayOfValid = false;
    m_scansSinceChange = 0;
    std::vector<int32_t>().swap(m_displayOf);
}

int ResultsModel::displayRow(int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= dataRowCount())
        return -1;
    if (!m_displayOfValid) {
        // The few look-ups after a sort or filter (the current cell, the ends of the range) scan the
        // visible rows; only more of them build the table, 4 bytes a row.
        if (m_scansSinceChange < kScansBeforeTable) {
            ++m_scansSinceChange;
            const std::vector<uint32_t>& rows = visible();
            const auto at = std::find(rows.begin(), rows.end(), uint32_t(sourceRow));
            return at == rows.end() ? -1 : int(at - rows.begin());
        }
        m_displayOf.assign(size_t(dataRowCount()), -1);
        const std::vector<uint32_t>& rows = visible();
        for (size_t i = 0; i < rows.size(); ++i)
            m_displayOf[rows[i]] = int32_t(i);
        m_displayOfValid = true;
    }
    return m_displayOf[size_t(sourceRow)];
}

QString ResultsModel::cellText(int sourceRow, int column) const
{
    if (sourceRow < 0 || sourceRow >= dataRowCount() || column < 0 || column >= columnCount())
        return {};
    return m_store.text(sourceRow + 1, column);
}

QString ResultsModel::headerText(int column) const
{
    return column >= 0 && column < columnCount() ? m_store.headerText(column) : QString();
}

bool ResultsModel::setCellText(int sourceRow, int column, const QString& text)
{
    if (sourceRow < 0 || sourceRow >= dataRowCount() || column < 0 || column >= columnCount())
        return false;
    const QByteArray utf8 = text.toUtf8();
    if (!m_store.setCell(sourceRow + 1, column, std::string_view(utf8.constData(), size_t(utf8.size()))))
        return false;
    const int row = displayRow(sourceRow);
    if (row >= 0)
        emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
    return true;
}

void ResultsModel::rearrange(const std::function<void()>& change)
{
    emit aboutToRearrange();
    beginResetModel();
    change();
    forgetDisplayRows();
    endResetModel();
    emit rearranged();
}

void ResultsModel::sort(int column, Qt::SortOrder order)
{
    if (column >= columnCount())
        return;
    rearrange([&] {
        m_sortColumn = column;
        m_sortOrder = order;
        if (column < 0) {
            std::iota(m_order.begin(), m_order.end(), 0u);
        } else {
            // Read from the store directly: a list of every cell would cost 16 bytes a row.
            const size_t n = size_t(dataRowCount());
            const auto type = column_sort::detectType(m_store, column, nullptr, n);
            m_order = column_sort::sortedOrder(m_store, column, nullptr, n, type, order == Qt::DescendingOrder);
        }
        refilter();
    });
}

void ResultsModel::refilter()
{
    // Without filters every row is visible in sort order: visible() is then m_order itself, not a
    // copy of it (4 MB at a million rows).
    if (m_filters.empty())
        std::vector<uint32_t>().swap(m_visible);
    else
        m_visible = column_filter::apply(m_store, m_order, m_filters);
}

std::vector<uint32_t> ResultsModel::filterValues(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    std::vector<column_filter::Condition> others;
    for (const auto& c : m_filters)
        if (c.column != column)
            others.push_back(c);
    if (others.empty())
        return column_filter::distinctValues(m_store, column);
    // In file order: the distinct-value scan then reads the column sequentially.
    std::vector<uint32_t> fileOrder(static_cast<size_t>(dataRowCount()));
    std::iota(fileOrder.begin(), fileOrder.end(), 0u);
    const std::vector<uint32_t> rows = column_filter::apply(m_store, fileOrder, others);
    return column_filter::distinctValues(m_store, column, rows);
}

void ResultsModel::setColumnFilter(int column, const std::optional<QString>& value)
{
    setColumnFilterBytes(column, value ? std::optional<QByteArray>(value->toUtf8()) : std::nullopt);
}

void ResultsModel::setColumnFilterBytes(int column, const std::optional<QByteArray>& utf8)
{
    if (column < 0 || column >= columnCount())
        return;
    rearrange([&] {
        std::erase_if(m_filters, [column](const column_filter::Condition& c) { return c.column == column; });
        if (utf8)
            m_filters.push_back({column, *utf8});
        refilter();
    });
}

std::optional<QString> ResultsModel::columnFilter(int column) const
{
    for (const auto& c : m_filters)
        if (c.column == column)
            return QString::fromUtf8(c.value);
    return std::nullopt;
}

void ResultsModel::clearFilters()
{
    if (m_filters.empty())
        return;
    rearrange([&] {
        m_filters.clear();
        refilter();
    });
}
