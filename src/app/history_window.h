#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace audit {
class HistoryModel;
}

// "Action history": the audit file's records, newest first, read-only, with a filter box and a Copy
// button. A thin window over audit::HistoryModel; it reads the file each time it is opened.
class HistoryWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryWindow)

public:
    explicit HistoryWindow(QString auditFile, QWidget* parent = nullptr);

    QLineEdit* FilterEdit = nullptr;
    QTableView* HistoryView = nullptr;
    QPushButton* BtnCopy = nullptr;
    QLabel* StatusLabel = nullptr;

    audit::HistoryModel* model() const { return m_model; }

    // Reads the file again and shows its records.
    void reload();
    // Copies the selected records, or all shown when none is selected, to the clipboard.
    void BtnCopyClick();

private:
    QString m_auditFile;
    audit::HistoryModel* m_model = nullptr;
};
