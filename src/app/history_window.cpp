#include "history_window.h"

#include "audit_file.h"
#include "history_model.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

QPlainTextEdit* readOnlyPane(const char* name, const QString& accessibleName, QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessibleName);
    edit->setReadOnly(true);
    // Read and selected with the keyboard too.
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setTabChangesFocus(true);
    return edit;
}

// No button of this window is pressed by Enter: in the filter box it would overwrite the clipboard
// or close the window under the typing.
QPushButton* plainButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

HistoryWindow::HistoryWindow(QString auditFile, QWidget* parent)
    : QDialog(parent), m_auditFile(std::move(auditFile)), m_model(new audit::HistoryModel(this))
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("Action history"));
    resize(1000, 650);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    FilterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    FilterLabel->setObjectName(QStringLiteral("FilterLabel"));
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setAccessibleName(QStringLiteral("Filter"));
    FilterEdit->setPlaceholderText(QStringLiteral("Any text of a record"));
    FilterEdit->setClearButtonEnabled(true);
    FilterLabel->setBuddy(FilterEdit);
    BtnCopy = plainButton(QStringLiteral("&Copy"), "BtnCopy", this);
    BtnCopy->setAccessibleName(QStringLiteral("Copy the selected records"));
    top->addWidget(FilterLabel);
    top->addWidget(FilterEdit, 1);
    top->addWidget(BtnCopy);
    layout->addLayout(top);

    auto* split = new QSplitter(Qt::Vertical, this);
    HistoryView = new QTableView(split);
    HistoryView->setObjectName(QStringLiteral("HistoryView"));
    HistoryView->setAccessibleName(QStringLiteral("Records"));
    HistoryView->setModel(m_model);
    HistoryView->setSelectionBehavior(QAbstractItemView::SelectRows);
    HistoryView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    HistoryView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HistoryView->setTabKeyNavigation(false);
    HistoryView->verticalHeader()->hide();
    HistoryView->horizontalHeader()->setStretchLastSection(true);
    HistoryView->horizontalHeader()->setSortIndicator(audit::HistoryModel::Time, Qt::DescendingOrder);
    HistoryView->setSortingEnabled(true);
    HistoryView->installEventFilter(this);
    auto* panes = new QSplitter(Qt::Horizontal, split);
    DetailsEdit = readOnlyPane("DetailsEdit", QStringLiteral("Record details"), panes);
    ScriptEdit = readOnlyPane("ScriptEdit", QStringLiteral("Script the run wrote"), panes);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    auto* bottom = new QHBoxLayout;
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAccessibleName(QStringLiteral("Audit file"));
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BtnClose = plainButton(QStringLiteral("Close"), "BtnClose", this);
    BtnClose->setAccessibleName(QStringLiteral("Close"));
    bottom->addWidget(StatusLabel, 1);
    bottom->addWidget(BtnClose);
    layout->addLayout(bottom);

    connect(FilterEdit, &QLineEdit::textChanged, m_model, &audit::HistoryModel::setFilterText);
    connect(BtnCopy, &QPushButton::clicked, this, &HistoryWindow::BtnCopyClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(HistoryView->selectionModel(), &QItemSelectionModel::currentChanged, this, &HistoryWindow::showDetails);
    connect(m_model, &QAbstractItemModel::modelReset, this, &HistoryWindow::showDetails);
}

void HistoryWindow::reload()
{
    const QModelIndex current = HistoryView->currentIndex();
    std::optional<audit::Record> chosen;
    if (current.isValid())
        chosen = m_model->record(current.row());

    const audit::History history = audit::readHistory(m_auditFile);
    m_model->setRecords(history.records);
    HistoryView->resizeColumnsToContents();
    if (chosen)
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (m_model->record(r) == *chosen) {
                HistoryView->setCurrentIndex(m_model->index(r, std::max(current.column(), 0)));
                break;
            }
    QString status = QDir::toNativeSeparators(m_auditFile);
    if (!history.error.isEmpty())
        status += QStringLiteral(": ") + history.error;
    else if (history.skippedLines > 0)
        status += QStringLiteral(" (%1 damaged lines skipped)").arg(history.skippedLines);
    StatusLabel->setText(status);
    showDetails();
}

void HistoryWindow::BtnCopyClick()
{
    QList<int> rows;
    for (const QModelIndex& index : HistoryView->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(m_model->copyText(rows));
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The view's own Ctrl+C would copy one cell; here it copies the selected records whole.
    if (watched == HistoryView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        BtnCopyClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void HistoryWindow::showDetails()
{
    const QModelIndex current = HistoryView->currentIndex();
    if (!current.isValid() || current.row() >= m_model->rowCount()) {
        DetailsEdit->setPlainText(QStringLiteral("Choose a record to see its details and its script."));
        ScriptEdit->clear();
        return;
    }
    const audit::Record& record = m_model->record(current.row());
    DetailsEdit->setPlainText(audit::recordDetails(record));
    if (record.scriptSha256.isEmpty()) {
        ScriptEdit->setPlainText(QStringLiteral("No script was written for this run."));
        return;
    }
    const QString path = audit::keptScriptPath(m_auditFile, record.scriptSha256);
    const audit::ScriptText script = audit::readKeptScript(m_auditFile, record.scriptSha256, ScriptShownBytes);
    if (!script.error.isEmpty()) {
        ScriptEdit->setPlainText(
            QStringLiteral("The script is not kept in \"%1\": %2").arg(QDir::toNativeSeparators(path), script.error));
        return;
    }
    QString text = script.text;
    if (script.cut)
        text += QStringLiteral("\n… the script goes on: %1 bytes in all, the whole of it in \"%2\".")
                    .arg(script.bytes)
                    .arg(QDir::toNativeSeparators(path));
    ScriptEdit->setPlainText(text);
}
