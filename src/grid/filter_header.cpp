#include "filter_header.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace {
constexpr int kButtonWidth = 16;
constexpr int kGripMargin = 4; // keeps the section's resize handle usable beside the button
} // namespace

FilterHeader::FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(true);
    setSortIndicator(-1, Qt::AscendingOrder);
}

void FilterHeader::setFilterButtonsVisible(bool visible)
{
    if (m_buttonsVisible == visible)
        return;
    m_buttonsVisible = visible;
    viewport()->update();
}

QRect FilterHeader::buttonRectIn(const QRect& section) const
{
    const int width = std::min(kButtonWidth, std::max(0, section.width() - kGripMargin));
    return QRect(section.right() - kGripMargin - width + 1, section.top() + 2, width,
                 std::max(0, section.height() - 4));
}

QRect FilterHeader::filterButtonRect(int logicalIndex) const
{
    if (!m_buttonsVisible || logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return {};
    const QRect section(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), viewport()->height());
    return buttonRectIn(section);
}

int FilterHeader::buttonHitAt(const QPoint& pos) const
{
    if (!m_buttonsVisible)
        return -1;
    const int section = logicalIndexAt(pos);
    return section >= 0 && filterButtonRect(section).contains(pos) ? section : -1;
}

void FilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!m_buttonsVisible || !rect.isValid()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const QRect button = buttonRectIn(rect);
    // Text and sort indicator in the part left of the button, so the button never covers them.
    const QRect textPart(rect.left(), rect.top(), std::max(0, button.left() - rect.left()), rect.height());
    painter->save();
    QHeaderView::paintSection(painter, textPart, logicalIndex);
    painter->restore();

    QStyleOptionHeader background;
    initStyleOption(&background);
    background.rect = QRect(textPart.right() + 1, rect.top(), rect.right() - textPart.right(), rect.height());
    background.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &background, painter, this);

    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = button.adjusted(3, 0, -3, 0);
    const bool active = m_isActive && m_isActive(logicalIndex);
    if (active) {
        painter->fillRect(button.adjusted(1, 1, -1, -1), palette().color(QPalette::Highlight).lighter(160));
        arrow.palette.setColor(QPalette::ButtonText, palette().color(QPalette::Highlight).darker(130));
    }
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, this);
}

QSize FilterHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    size.rwidth() += kButtonWidth + kGripMargin;
    return size;
}

void FilterHeader::mousePressEvent(QMouseEvent* event)
{
    m_buttonPressed = false;
    if (event->button() == Qt::LeftButton) {
        const int section = buttonHitAt(event->position().toPoint());
        if (section >= 0) {
            // The press opens the list (a popup then takes the release); it must not sort.
            m_buttonPressed = true;
            event->accept();
            emit filterButtonClicked(section);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void FilterHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_buttonPressed) {
        m_buttonPressed = false;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void FilterHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (buttonHitAt(event->position().toPoint()) >= 0) {
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}
