#include "filter_popup.h"

#include "results_model.h"

#include <QKeyEvent>
#include <QListView>
#include <QVBoxLayout>

FilterValuesModel::FilterValuesModel(const ResultsModel* results, int column, std::vector<uint32_t> representatives,
                                     QObject* parent)
    : QAbstractListModel(parent), m_results(results), m_column(column), m_representatives(std::move(representatives))
{
}

int FilterValuesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_representatives.size()) + 1;
}

QVariant FilterValuesModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (index.row() == 0)
        return QStringLiteral("(All)");
    return m_results->cellText(int(m_representatives[size_t(index.row() - 1)]), m_column);
}

std::optional<QByteArray> FilterValuesModel::valueAt(int row) const
{
    if (row <= 0 || row > int(m_representatives.size()))
        return std::nullopt;
    const std::string_view bytes = m_results->cellBytes(int(m_representatives[size_t(row - 1)]), m_column);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

int FilterValuesModel::rowOf(const QString& value) const
{
    const QByteArray utf8 = value.toUtf8();
    for (size_t i = 0; i < m_representatives.size(); ++i) {
        const std::string_view bytes = m_results->cellBytes(int(m_representatives[i]), m_column);
        if (std::string_view(utf8.constData(), size_t(utf8.size())) == bytes)
            return int(i) + 1;
    }
    return 0;
}

FilterPopup::FilterPopup(const ResultsModel* results, int column, std::vector<uint32_t> representatives,
                         const std::optional<QString>& current, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_column(column)
{
    setObjectName(QStringLiteral("FilterPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_list = new QListView(this);
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_values = new FilterValuesModel(results, column, std::move(representatives), this);
    m_list->setModel(m_values);
    layout->addWidget(m_list);
    const int row = current ? m_values->rowOf(*current) : 0;
    m_list->setCurrentIndex(m_values->index(row, 0));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { choose(index.row()); });
}

void FilterPopup::choose(int row)
{
    if (m_done || row < 0 || row >= m_values->rowCount())
        return;
    m_done = true;
    const auto value = m_values->valueAt(row);
    const int column = m_column;
    close();
    emit chosen(column, value);
}
