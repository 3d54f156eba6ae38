#include "tframe2.h"

#include "ou_tree.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrame2::TFrame2(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setAccessibleName(QStringLiteral("Organizational units"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setUniformRowHeights(true);
    // A double-click chooses the OU; it must not also toggle the node.
    TreeView1->setExpandsOnDoubleClick(false);

    CheckBox1 = new QCheckBox(QStringLiteral(" expand / collapse"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    BtnStart = new QPushButton(QStringLiteral("Close"), this);
    BtnStart->setObjectName(QStringLiteral("BtnStart"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(BtnStart);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(bottom);

    connect(CheckBox1, &QCheckBox::clicked, this, &TFrame2::CheckBox1Click);
    connect(BtnStart, &QPushButton::clicked, this, &TFrame2::BtnStartClick);
    hide(); // the panel starts hidden; BtnOU shows it
}

void TFrame2::BtnStartClick()
{
    hide();
}

void TFrame2::CheckBox1Click()
{
    if (CheckBox1->isChecked())
        TreeView1->expandAll();
    else
        TreeView1->collapseAll();
}

namespace {
void addChildren(QTreeWidgetItem* parent, const std::vector<ou::Node>& nodes)
{
    for (const ou::Node& node : nodes) {
        auto* item = new QTreeWidgetItem(parent, QStringList{node.text});
        addChildren(item, node.children);
    }
}
} // namespace

void TFrame2::setNodes(const std::vector<ou::Node>& roots)
{
    TreeView1->clear();
    QList<QTreeWidgetItem*> top;
    top.reserve(qsizetype(roots.size()));
    for (const ou::Node& node : roots) {
        auto* item = new QTreeWidgetItem(QStringList{node.text});
        addChildren(item, node.children);
        top << item;
    }
    TreeView1->addTopLevelItems(top);
}

QString GetNodePath(const QTreeWidgetItem* node, const QString& separator)
{
    QString result;
    for (const QTreeWidgetItem* n = node; n; n = n->parent())
        result += separator + n->text(0);
    if (!result.isEmpty())
        result.remove(0, 1);
    return result;
}
