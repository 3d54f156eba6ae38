#include "confirm_run_box.h"

#include "script_text_model.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
// Every row as wide as the longest piece can be: a uniform-size view sizes all rows like the first.
class PieceDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        const int width =
            option.fontMetrics.horizontalAdvance(QString(ScriptTextModel::PieceLength, u'M')) + 2 * hint.height();
        return {std::max(width, hint.width()), hint.height()};
    }
};

const QString ShowScript = QStringLiteral("Show script\u2026");
const QString HideScript = QStringLiteral("Hide script\u2026");
} // namespace

ConfirmRunBox::ConfirmRunBox(const RunConfirmation& confirmation, QWidget* parent)
    : QDialog(parent), m_confirmation(confirmation)
{
    setObjectName(QStringLiteral("ConfirmRunBox"));
    setModal(true);

    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(confirmation.text, this);
    text->setObjectName(QStringLiteral("Text"));
    text->setTextFormat(Qt::PlainText);
    top->addWidget(icon);
    top->addWidget(text, 1);
    root->addLayout(top);

    auto* buttons = new QHBoxLayout;
    m_showScript = new QPushButton(ShowScript, this);
    m_showScript->setObjectName(QStringLiteral("ShowScript"));
    m_showScript->setAutoDefault(false);
    buttons->addWidget(m_showScript);
    buttons->addStretch(1);
    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QDialogButtonBox::Ok);
    if (confirmation.offersTestRun) {
        m_testRun = box->addButton(QStringLiteral("Test run"), QDialogButtonBox::ActionRole);
        m_testRun->setObjectName(QStringLiteral("TestRun"));
        m_testRun->setAutoDefault(false);
        connect(m_testRun, &QPushButton::clicked, this, [this] {
            m_answer = RunAnswer::TestRun;
            accept();
        });
    }
    QPushButton* cancel = box->addButton(QDialogButtonBox::Cancel);
    cancel->setAutoDefault(false);
    m_ok->setDefault(true);
    m_ok->setFocus();
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_answer = RunAnswer::Run;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(box);
    root->addLayout(buttons);

    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("ScriptDetails"));
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    auto* cover = new QLabel(coverText(confirmation.rowCount), m_details);
    cover->setObjectName(QStringLiteral("ScriptRows"));
    m_view = new QListView(m_details);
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
    details->addWidget(cover);
    details->addWidget(m_view, 1);
    root->addWidget(m_details, 1);
    m_details->hide();
    connect(m_showScript, &QPushButton::clicked, this, &ConfirmRunBox::toggleScript);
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
}
