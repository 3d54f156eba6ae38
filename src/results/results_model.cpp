#include "results_model.h"

#include "column_sort.h"

#include <numeric>

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent)
{
    clear();
}

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_store.columnCount();
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return cellText(int(m_visible[size_t(index.row())]), index.column());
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
    m_visible = m_order;
    m_filters.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_displayOfValid = false;
    m_displayOf.clear();
    m_displayOf.shrink_to_fit();
    endResetModel();
}

int ResultsModel::sourceRow(int displayRow) const
{
    return displayRow >= 0 && size_t(displayRow) < m_visible.size() ? int(m_visible[size_t(displayRow)]) : -1;
}

int ResultsModel::displayRow(int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= dataRowCount())
        return -1;
    if (!m_displayOfValid) {
        m_displayOf.assign(size_t(dataRowCount()), -1);
        for (size_t i = 0; i < m_visible.size(); ++i)
            m_displayOf[m_visible[i]] = int32_t(i);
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
    m_displayOfValid = false;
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
            const size_t n = size_t(dataRowCount());
            std::vector<std::string_view> values(n);
            for (size_t row = 0; row < n; ++row)
                values[row] = m_store.dataCell(int(row), column);
            const auto type = column_sort::detectType(values);
            m_order = column_sort::sortedOrder(values, type, order == Qt::DescendingOrder);
        }
        refilter();
    });
}

void ResultsModel::refilter()
{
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
