#include "history_model.h"

#include <algorithm>

namespace audit {

namespace {

QString columnText(const Record& r, int column)
{
    switch (column) {
    case HistoryModel::Time:
        return timeText(r);
    case HistoryModel::User:
        return r.user;
    case HistoryModel::Server:
        return r.server;
    case HistoryModel::Action:
        return r.action;
    case HistoryModel::RealOrTest:
        return r.test ? QStringLiteral("Test") : QStringLiteral("Real");
    case HistoryModel::Rows:
        return rowsText(r);
    case HistoryModel::Outcome:
        return outcomeText(r);
    }
    return {};
}

const char* const Headers[] = {"Time", "User", "Server", "Action", "Real/test", "Rows", "Outcome"};

QString oneLine(QString text)
{
    text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    return text;
}

// Time and rows compare by value; "2 of 10" is no text to sort by.
QVariant sortKey(const Record& r, int column)
{
    switch (column) {
    case HistoryModel::Time:
        return r.time;
    case HistoryModel::Rows:
        return r.tally ? r.tally->total : r.rowCount;
    default:
        return columnText(r, column).toCaseFolded();
    }
}

} // namespace

HistoryModel::HistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HistoryModel::text(int row, int column) const
{
    return columnText(record(row), column);
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole)
        return oneLine(text(index.row(), index.column()));
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(Headers[section]);
}

QString HistoryModel::searchText(const Record& record) const
{
    QStringList parts;
    for (int c = 0; c < ColumnCount; ++c)
        parts << columnText(record, c);
    parts << detailsText(record) << record.item;
    return parts.join(u'\n').toCaseFolded();
}

void HistoryModel::setRecords(QList<Record> records)
{
    beginResetModel();
    m_records = std::move(records);
    m_searchTexts.clear();
    for (const Record& r : std::as_const(m_records))
        m_searchTexts << searchText(r);
    refilter();
    endResetModel();
}

void HistoryModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> records;
    for (const QModelIndex& index : before)
        records.push_back(m_shown[size_t(index.row())]);
    m_sortColumn = column;
    m_sortOrder = order;
    this->order();
    QModelIndexList after;
    for (size_t i = 0; i < records.size(); ++i) {
        const auto at = std::find(m_shown.begin(), m_shown.end(), records[i]);
        after << index(int(at - m_shown.begin()), before[qsizetype(i)].column());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void HistoryModel::order()
{
    if (m_sortColumn < 0)
        return;
    // Ties in the file's order, newest first, whatever order came before.
    std::sort(m_shown.begin(), m_shown.end());
    std::vector<QVariant> keys(size_t(m_records.size()));
    for (int i : m_shown)
        keys[size_t(i)] = sortKey(m_records[i], m_sortColumn);
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    std::stable_sort(m_shown.begin(), m_shown.end(), [&](int a, int b) {
        const QPartialOrdering c = QVariant::compare(keys[size_t(a)], keys[size_t(b)]);
        return c == (ascending ? QPartialOrdering::Less : QPartialOrdering::Greater);
    });
}

void HistoryModel::setFilterText(const QString& text)
{
    if (text == m_filter)
        return;
    beginResetModel();
    m_filter = text;
    refilter();
    endResetModel();
}

void HistoryModel::refilter()
{
    m_shown.clear();
    const QString wanted = m_filter.trimmed().toCaseFolded();
    for (int i = 0; i < m_records.size(); ++i)
        if (wanted.isEmpty() || m_searchTexts[i].contains(wanted))
            m_shown.push_back(i);
    order();
}

QString HistoryModel::copyText(QList<int> rows) const
{
    if (rows.isEmpty())
        for (int r = 0; r < rowCount(); ++r)
            rows << r;
    QStringList header;
    for (const char* h : Headers)
        header << QString::fromLatin1(h);
    header << QStringLiteral("Details");
    QString out = header.join(u'\t') + QStringLiteral("\n");
    for (int row : std::as_const(rows)) {
        if (row < 0 || row >= rowCount())
            continue;
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells << oneLine(text(row, c));
        cells << detailsText(record(row));
        out += cells.join(u'\t') + u'\n';
    }
    return out;
}

} // namespace audit
