#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

// A panel with a caption bar that collapses and expands it when clicked, without animation. The
// caption bar carries an arrow that shows the direction.
class RollOutPanel : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RollOutPanel)

public:
    // The caption bar's height, all a collapsed panel needs.
    static constexpr int CaptionHeight = 22;

    explicit RollOutPanel(const QString& caption, QWidget* parent = nullptr);
    void setContent(QWidget* content);
    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    QToolButton* captionBar() const { return m_caption; }

Q_SIGNALS:
    void afterCollapse();
    void afterExpand();

private:
    QToolButton* m_caption;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    bool m_collapsed = false;
};
