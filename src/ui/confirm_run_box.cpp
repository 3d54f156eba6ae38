#include "confirm_run_box.h"

#include "script_envelope.h"
#include "script_text_model.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
// Every row as wide as the longest piece can be: a uniform-size view sizes all rows like the first.
// A piece that continues a line is shown after the continuation mark.
class PieceDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        const int width =
            option.fontMetrics.horizontalAdvance(QString(ScriptTextModel::PieceLength + 2, u'M')) + 2 * hint.height();
        return {std::max(width, hint.width()), hint.height()};
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = index.data(ScriptTextModel::ShownTextRole).toString();
    }
};

// The script view: Return and Enter, which the view would pass on to the box's default button (OK),
// end here; Copy takes whole lines, not the one piece the view would copy.
class ScriptView final : public QListView {
public:
    ScriptView(QWidget* parent, std::function<void()> copy) : QListView(parent), m_copy(std::move(copy)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::Copy)) {
            m_copy();
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }

private:
    std::function<void()> m_copy;
};

const QString ShowScript = QStringLiteral("&Show script\u2026");
const QString HideScript = QStringLiteral("Hide &script");
} // namespace

ConfirmRunBox::ConfirmRunBox(const RunConfirmation& confirmation, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_confirmation(confirmation), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("ConfirmRunBox"));
    setModal(true);

    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* question = new QVBoxLayout;
    auto* text = new QLabel(confirmation.text, this);
    text->setObjectName(QStringLiteral("Text"));
    text->setTextFormat(Qt::PlainText);
    // Under the question at all times: one row and forty thousand must not read alike.
    auto* cover = new QLabel(coverText(confirmation.rowCount), this);
    cover->setObjectName(QStringLiteral("ScriptRows"));
    cover->setTextFormat(Qt::PlainText);
    question->addWidget(text);
    question->addWidget(cover);
    question->addStretch(1);
    top->addWidget(icon);
    top->addLayout(question, 1);
    root->addLayout(top);

    // Every button but OK is auto-default: Enter presses the button that has the focus, and OK only
    // when no button has it.
    auto* buttons = new QHBoxLayout;
    m_showScript = new QPushButton(ShowScript, this);
    m_showScript->setObjectName(QStringLiteral("ShowScript"));
    m_showScript->setAutoDefault(true);
    buttons->addWidget(m_showScript);
    buttons->addStretch(1);
    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QDialogButtonBox::Ok);
    if (confirmation.offersTestRun) {
        m_testRun = box->addButton(QStringLiteral("&Test run"), QDialogButtonBox::ActionRole);
        m_testRun->setObjectName(QStringLiteral("TestRun"));
        m_testRun->setToolTip(QStringLiteral(
            "Runs the same script with -WhatIf on every call that would change something: nothing is changed."));
        m_testRun->setAutoDefault(true);
        connect(m_testRun, &QPushButton::clicked, this, [this] {
            m_answer = RunAnswer::TestRun;
            accept();
        });
    }
    m_cancel = box->addButton(QDialogButtonBox::Cancel);
    m_cancel->setAutoDefault(true);
    m_ok->setDefault(true);
    m_ok->setFocus();
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_answer = RunAnswer::Run;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(box);
    root->addLayout(buttons);

    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("ScriptDetails"));
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    m_view = new ScriptView(m_details, [this] { copySelectedLines(); });
    m_view->setObjectName(QStringLiteral("ScriptView"));
    m_view->setAccessibleName(QStringLiteral("Script"));
    m_view->setUniformItemSizes(true);
    m_view->setLayoutMode(QListView::SinglePass);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_view->setItemDelegate(new PieceDelegate(m_view));
    m_view->setMinimumSize(720, 260);
    m_model = new ScriptTextModel(this);
    m_view->setModel(m_model);
    auto* copy = new QAction(QStringLiteral("&Copy"), m_view);
    copy->setObjectName(QStringLiteral("CopyLines"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &ConfirmRunBox::copySelectedLines);
    m_view->addAction(copy);
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    details->addWidget(m_view, 1);

    auto* take = new QHBoxLayout;
    m_copyScript = new QPushButton(QStringLiteral("C&opy script"), m_details);
    m_copyScript->setObjectName(QStringLiteral("CopyScript"));
    m_copyScript->setAutoDefault(true);
    m_saveScript = new QPushButton(QStringLiteral("Sa&ve script\u2026"), m_details);
    m_saveScript->setObjectName(QStringLiteral("SaveScript"));
    m_saveScript->setAutoDefault(true);
    take->addWidget(m_copyScript);
    take->addWidget(m_saveScript);
    take->addStretch(1);
    details->addLayout(take);
    root->addWidget(m_details, 1);
    m_details->hide();
    connect(m_showScript, &QPushButton::clicked, this, &ConfirmRunBox::toggleScript);
    connect(m_copyScript, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_model->wholeText()); });
    connect(m_saveScript, &QPushButton::clicked, this, &ConfirmRunBox::saveScript);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

ConfirmRunBox::~ConfirmRunBox() = default;

QString ConfirmRunBox::coverText(int rows)
{
    return rows == 1 ? QStringLiteral("The script covers 1 row.")
                     : QStringLiteral("The script covers %1 rows.").arg(rows);
}

void ConfirmRunBox::toggleScript()
{
    if (!m_filled) {
        m_model->setLines(m_confirmation.scriptLines);
        m_filled = true;
    }
    const bool show = !m_details->isVisible();
    m_details->setVisible(show);
    m_showScript->setText(show ? HideScript : ShowScript);
    // The unfolded script can be enlarged; folded, the box keeps the size of its question.
    layout()->setSizeConstraint(show ? QLayout::SetMinAndMaxSize : QLayout::SetFixedSize);
    setSizeGripEnabled(show);
}

void ConfirmRunBox::copySelectedLines()
{
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty() && m_view->currentIndex().isValid())
        rows.append(m_view->currentIndex().row());
    if (!rows.isEmpty())
        QGuiApplication::clipboard()->setText(m_model->linesText(rows));
}

void ConfirmRunBox::saveScript()
{
    const QString proposed = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(QStringLiteral("script.ps1"));
    const std::optional<QString> chosen =
        m_dialogs.saveFileName(QStringLiteral("Save script"), proposed, QStringLiteral("PowerShell scripts (*.ps1)"));
    if (!chosen)
        return;
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".ps1");
    QByteArray bytes;
    try {
        bytes = envelope::scriptFileBytes(m_confirmation.server, m_confirmation.body);
    } catch (const envelope::ScriptError& e) {
        m_dialogs.error(QString::fromLocal8Bit(e.what()));
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_dialogs.error(QStringLiteral("The script could not be saved to %1:\n%2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
}
