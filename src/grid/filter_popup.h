#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QFrame>

#include <optional>
#include <vector>

class QListView;
class ResultsModel;

// "(All)" and then one entry per distinct value, each read from a data row of the results model
// when the list paints it; a million values cost one integer each.
class FilterValuesModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterValuesModel)

public:
    FilterValuesModel(const ResultsModel* results, int column, std::vector<uint32_t> representatives,
                      QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Nothing for row 0 ("(All)"), else the value's exact bytes.
    std::optional<QByteArray> valueAt(int row) const;
    // The row of a value, 0 when it is not listed.
    int rowOf(const QString& value) const;

private:
    const ResultsModel* m_results;
    int m_column;
    std::vector<uint32_t> m_representatives;
};

// The drop-down of a header filter button: a list over FilterValuesModel with uniform rows, so it
// opens at once for a column whose every one of a million values differs.
class FilterPopup final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterPopup)

public:
    FilterPopup(const ResultsModel* results, int column, std::vector<uint32_t> representatives,
                const std::optional<QString>& current, QWidget* parent = nullptr);
    int column() const { return m_column; }
    QListView* list() const { return m_list; }
    FilterValuesModel* valuesModel() const { return m_values; }
    // What a click on the list's row does.
    void choose(int row);

signals:
    void chosen(int column, const std::optional<QByteArray>& value);

private:
    int m_column;
    QListView* m_list;
    FilterValuesModel* m_values;
    bool m_done = false;
};
