#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
namespace audit {
class HistoryModel;
}

// "Action history": the audit file's records, newest first, read-only, with a filter box, sortable
// columns, Copy, and a details pane with the chosen record's fields, its first values and the script
// it ran. A thin window over audit::HistoryModel; the main window reloads it after every run.
class HistoryWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryWindow)

public:
    explicit HistoryWindow(QString auditFile, QWidget* parent = nullptr);

    // How much of a kept script the pane shows; a million-row script is some 60 MB.
    static constexpr qint64 ScriptShownBytes = qint64(1) << 20;

    QLabel* FilterLabel = nullptr;
    QLineEdit* FilterEdit = nullptr;
    QTableView* HistoryView = nullptr;
    QPushButton* BtnCopy = nullptr;
    QPlainTextEdit* DetailsEdit = nullptr;
    QPlainTextEdit* ScriptEdit = nullptr;
    QLabel* StatusLabel = nullptr;
    QPushButton* BtnClose = nullptr;

    audit::HistoryModel* model() const { return m_model; }

    // Reads the file again and shows its records; the chosen record stays chosen.
    void reload();
    // Copies the selected records, or all shown when none is selected, in the order shown.
    void BtnCopyClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDetails();

    QString m_auditFile;
    audit::HistoryModel* m_model = nullptr;
};
