#pragma once

#include <QHeaderView>

#include <functional>

// The grid's header row: every section gets a small drop-down button at its right end while
// filtering is on. A press on the button asks for the column's value list and never sorts; a
// click elsewhere on the section works as usual (the grid sorts on it).
class FilterHeader final : public QHeaderView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterHeader)

public:
    explicit FilterHeader(QWidget* parent = nullptr);

    void setFilterButtonsVisible(bool visible);
    bool filterButtonsVisible() const { return m_buttonsVisible; }
    // Columns with an active filter get a highlighted button.
    void setFilterActive(std::function<bool(int logicalIndex)> isActive) { m_isActive = std::move(isActive); }
    // The button of a section in the header's viewport coordinates; empty while buttons are hidden.
    QRect filterButtonRect(int logicalIndex) const;
    // Width the section needs for its text, sort indicator and button.
    int contentWidth(int logicalIndex) const { return sectionSizeFromContents(logicalIndex).width(); }

signals:
    void filterButtonClicked(int logicalIndex);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRect buttonRectIn(const QRect& sectionRect) const;
    int buttonHitAt(const QPoint& pos) const;

    bool m_buttonsVisible = false;
    bool m_buttonPressed = false;
    std::function<bool(int)> m_isActive;
};
