#pragma once

#include "audit_record.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <vector>

// The records of the audit file as the history window lists them: newest first until a column is
// sorted, one row per record, narrowed by a filter text. Read-only.
namespace audit {

class HistoryModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryModel)

public:
    enum Column { Time, User, Server, Action, RealOrTest, Rows, Outcome, ColumnCount };

    explicit HistoryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Orders the shown rows by a column (time and rows by their values, the rest by text ignoring
    // case); equal rows keep their order. The order holds over new records and filters.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The records, newest first.
    void setRecords(QList<Record> records);
    // Keeps the records any of whose texts (the columns, the rows' identities, the rows not done and
    // their reasons) contains the text, ignoring case; an empty text keeps all.
    void setFilterText(const QString& text);
    QString filterText() const { return m_filter; }

    const Record& record(int row) const { return m_records[qsizetype(m_shown[size_t(row)])]; }
    QString text(int row, int column) const;
    // The given rows, in the order given (all shown rows when none are given), as text: a header
    // line, then one line per record with its columns and its details, separated by tabs.
    QString copyText(QList<int> rows) const;

private:
    QString searchText(const Record& record) const;
    void refilter();
    void order();

    QList<Record> m_records;
    QStringList m_searchTexts; // per record, lower case
    std::vector<int> m_shown;
    QString m_filter;
    int m_sortColumn = -1; // none: the file's order, newest first
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace audit
