#pragma once

#include "cell_store.h"
#include "column_filter.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <vector>

// The rows of a loaded result. Cells live in a CellStore; sorting and the header value filters
// work on the model's own arrays of row numbers (all rows in sort order, and the visible ones),
// so neither copies a cell nor goes through a proxy model. Model rows are the visible data rows in
// display order; the header row is the horizontal header. Nothing is editable in place.
class ResultsModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultsModel)

public:
    explicit ResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Column -1 restores the file's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // One empty header cell, no data row, no sort column, no filter.
    void clear();
    void setStore(CellStore store);
    const CellStore& store() const { return m_store; }

    int dataRowCount() const { return m_store.dataRowCount(); }
    int hiddenRowCount() const { return dataRowCount() - int(visible().size()); }
    // Display row (model row) to data row of the file, and back; -1 when hidden or out of range.
    int sourceRow(int displayRow) const;
    int displayRow(int sourceRow) const;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    QString cellText(int sourceRow, int column) const;
    std::string_view cellBytes(int sourceRow, int column) const { return m_store.dataCell(sourceRow, column); }
    // Asks the memory for a cell that will be read soon: where it is, or (bytes) its text.
    void prefetchCell(int sourceRow, int column, bool bytes) const
    {
        if (sourceRow < 0 || sourceRow >= dataRowCount() || column < 0 || column >= columnCount())
            return;
        if (bytes)
            m_store.prefetchCell(sourceRow + 1, column);
        else
            m_store.prefetchSpan(sourceRow + 1, column);
    }
    QString headerText(int column) const;
    // Paste and cut change cells although the grid offers no editing. The row keeps its place
    // until the next sort or filter.
    bool setCellText(int sourceRow, int column, const QString& text);

    // The distinct values a column's filter drop-down lists: those of the rows that pass the filters
    // of the other columns, each as the first data row that holds it, in the column's sort order.
    std::vector<uint32_t> filterValues(int column) const;
    // Keeps only rows whose cell equals the value; nothing removes the column's filter ("(All)").
    void setColumnFilter(int column, const std::optional<QString>& value);
    // The same with the exact bytes of a cell, so a value that is not valid UTF-8 still matches itself.
    void setColumnFilterBytes(int column, const std::optional<QByteArray>& utf8);
    std::optional<QString> columnFilter(int column) const;
    bool hasFilters() const { return !m_filters.empty(); }
    void clearFilters();

signals:
    // Around every sort and filter change: the rows are reset in between, and the grid keeps the
    // selection and the current cell by their data rows across it.
    void aboutToRearrange();
    void rearranged();

private:
    void rearrange(const std::function<void()>& change);
    void refilter();
    const std::vector<uint32_t>& visible() const { return m_filters.empty() ? m_order : m_visible; }

    CellStore m_store;
    std::vector<uint32_t> m_order;   // every data row, in sort order
    std::vector<uint32_t> m_visible; // the rows of m_order that pass the filters, while there are filters
    void forgetDisplayRows();
    static constexpr int kScansBeforeTable = 8;
    mutable std::vector<int32_t> m_displayOf;
    mutable bool m_displayOfValid = false;
    mutable int m_scansSinceChange = 0;
    std::vector<column_filter::Condition> m_filters;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
