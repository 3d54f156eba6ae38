#include "rollout_panel.h"

#include <QToolButton>
#include <QVBoxLayout>

RollOutPanel::RollOutPanel(const QString& caption, QWidget* parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_caption = new QToolButton(this);
    m_caption->setObjectName(QStringLiteral("captionBar"));
    m_caption->setText(caption);
    m_caption->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_caption->setArrowType(Qt::DownArrow);
    m_caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_caption->setFixedHeight(CaptionHeight);
    m_caption->setAutoRaise(true);
    m_caption->setCursor(Qt::PointingHandCursor);
    m_layout->addWidget(m_caption);
    connect(m_caption, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
}

void RollOutPanel::setContent(QWidget* content)
{
    m_content = content;
    m_layout->addWidget(content, 1);
}

void RollOutPanel::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    m_caption->setArrowType(collapsed ? Qt::UpArrow : Qt::DownArrow);
    if (m_content)
        m_content->setVisible(!collapsed);
    if (collapsed)
        Q_EMIT afterCollapse();
    else
        Q_EMIT afterExpand();
}
