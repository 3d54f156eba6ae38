#pragma once

#include <QFrame>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ou {
struct Node;
}

// The OU tree panel. It lies over the main window's OU box; the window that creates it sets its
// object name and placement, and may take over the Close button.
class TFrame2 final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrame2)

public:
    explicit TFrame2(QWidget* parent = nullptr);

    QTreeWidget* TreeView1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* BtnStart = nullptr; // "Close"

    // The panel's own Close handler: hides the panel. A window that needs more disconnects it.
    void BtnStartClick();
    // Checked expands every node, unchecked collapses every node.
    void CheckBox1Click();

    // Replaces every node by the given forest; nodes start collapsed.
    void setNodes(const std::vector<ou::Node>& roots);
};

// The node's text joined with its ancestors' texts, innermost first, each preceded by separator,
// then the first character dropped. No node gives empty text.
QString GetNodePath(const QTreeWidgetItem* node, const QString& separator);
