#include "ou_tree.h"
#include "tframe2.h"
#include "tree_search.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

std::vector<ou::Node> sampleForest()
{
    return ou::buildTree({QStringLiteral("Americas"), QStringLiteral("Americas\\\\X"),
                          QStringLiteral("Europe\\\\Sales"), QStringLiteral("Europe\\\\Sales\\\\Paris")});
}

TEST(TFrame2, ControlsAndStartState)
{
    QWidget window;
    auto* frame = new TFrame2(&window);
    window.show();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(frame->TreeView1->objectName(), QStringLiteral("TreeView1"));
    EXPECT_EQ(frame->CheckBox1->text(), QStringLiteral(" expand / collapse"));
    EXPECT_FALSE(frame->CheckBox1->isChecked());
    EXPECT_EQ(frame->BtnStart->objectName(), QStringLiteral("BtnStart"));
    EXPECT_EQ(frame->BtnStart->text(), QStringLiteral("Close"));
}

TEST(TFrame2, NodesStartCollapsedAndTheCheckBoxExpandsAndCollapsesAll)
{
    QWidget window;
    auto* frame = new TFrame2(&window);
    window.show();
    frame->show();
    frame->setNodes(sampleForest());
    ASSERT_EQ(frame->TreeView1->topLevelItemCount(), 2);
    QTreeWidgetItem* sales = findPath(frame->TreeView1, {QStringLiteral("Europe"), QStringLiteral("Sales")});
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales->childCount(), 1);
    EXPECT_FALSE(sales->parent()->isExpanded());
    EXPECT_FALSE(sales->isExpanded());

    QTest::mouseClick(frame->CheckBox1, Qt::LeftButton);
    EXPECT_TRUE(frame->CheckBox1->isChecked());
    EXPECT_TRUE(sales->parent()->isExpanded());
    EXPECT_TRUE(sales->isExpanded());
    QTest::mouseClick(frame->CheckBox1, Qt::LeftButton);
    EXPECT_FALSE(sales->parent()->isExpanded());
    EXPECT_FALSE(sales->isExpanded());

    // A new forest replaces the old one.
    frame->setNodes(ou::buildTree({QStringLiteral("Only")}));
    ASSERT_EQ(frame->TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(frame->TreeView1->topLevelItem(0)->text(0), QStringLiteral("Only"));
}

TEST(TFrame2, ItsOwnCloseButtonHidesIt)
{
    QWidget window;
    auto* frame = new TFrame2(&window);
    window.show();
    frame->show();
    QTest::mouseClick(frame->BtnStart, Qt::LeftButton);
    EXPECT_FALSE(frame->isVisible());
}

TEST(GetNodePath, InnermostFirstWithTheSeparator)
{
    TFrame2 frame;
    frame.setNodes(sampleForest());
    const struct {
        QStringList names;
        QString separator;
        QString expected;
    } cases[] = {
        {{QStringLiteral("Europe")}, QStringLiteral(",OU="), QStringLiteral("OU=Europe")},
        {{QStringLiteral("Europe"), QStringLiteral("Sales")},
         QStringLiteral(",OU="),
         QStringLiteral("OU=Sales,OU=Europe")},
        {{QStringLiteral("Europe"), QStringLiteral("Sales"), QStringLiteral("Paris")},
         QStringLiteral(",OU="),
         QStringLiteral("OU=Paris,OU=Sales,OU=Europe")},
        {{QStringLiteral("Americas"), QStringLiteral("X")}, QStringLiteral("/"), QStringLiteral("X/Americas")},
    };
    for (const auto& c : cases) {
        const QTreeWidgetItem* item = findPath(frame.TreeView1, c.names);
        ASSERT_NE(item, nullptr) << c.names.join(u'/').toStdString();
        EXPECT_EQ(GetNodePath(item, c.separator), c.expected);
    }
    EXPECT_EQ(GetNodePath(nullptr, QStringLiteral(",OU=")), QString());
}

} // namespace
