#include "history_window.h"

#include "audit_file.h"
#include "history_model.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

HistoryWindow::HistoryWindow(QString auditFile, QWidget* parent)
    : QDialog(parent), m_auditFile(std::move(auditFile)), m_model(new audit::HistoryModel(this))
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("Action history"));
    resize(900, 500);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setPlaceholderText(QStringLiteral("Filter"));
    FilterEdit->setClearButtonEnabled(true);
    BtnCopy = new QPushButton(QStringLiteral("Copy"), this);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    top->addWidget(FilterEdit, 1);
    top->addWidget(BtnCopy);
    layout->addLayout(top);

    HistoryView = new QTableView(this);
    HistoryView->setObjectName(QStringLiteral("HistoryView"));
    HistoryView->setModel(m_model);
    HistoryView->setSelectionBehavior(QAbstractItemView::SelectRows);
    HistoryView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    HistoryView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HistoryView->verticalHeader()->hide();
    HistoryView->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(HistoryView, 1);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(StatusLabel);

    connect(FilterEdit, &QLineEdit::textChanged, m_model, &audit::HistoryModel::setFilterText);
    connect(BtnCopy, &QPushButton::clicked, this, &HistoryWindow::BtnCopyClick);
}

void HistoryWindow::reload()
{
    const audit::History history = audit::readHistory(m_auditFile);
    m_model->setRecords(history.records);
    HistoryView->resizeColumnsToContents();
    QString status = QDir::toNativeSeparators(m_auditFile);
    if (!history.error.isEmpty())
        status += QStringLiteral(": ") + history.error;
    else if (history.skippedLines > 0)
        status += QStringLiteral(" (%1 damaged lines skipped)").arg(history.skippedLines);
    StatusLabel->setText(status);
}

void HistoryWindow::BtnCopyClick()
{
    QList<int> rows;
    for (const QModelIndex& index : HistoryView->selectionModel()->selectedRows())
        rows << index.row();
    QApplication::clipboard()->setText(m_model->copyText(rows));
}
