// The real message boxes, answered with the keyboard as an administrator answers them.
#include "dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Presses the key on the confirmation box once it is up, where the keyboard would deliver it.
void pressOnTheBox(Qt::Key key, QString* shownText)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no confirmation box is up";
        *shownText = box->text();
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(target, key);
    });
}

TEST(Confirmation, EnterConfirmsAndEscapeCancels)
{
    const struct {
        Qt::Key key;
        bool confirmed;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, false}};
    QtDialogs dialogs;
    for (const auto& c : cases) {
        QString shown;
        pressOnTheBox(c.key, &shown);
        EXPECT_EQ(dialogs.confirm(QStringLiteral("Do you really want to mount selected databases?")), c.confirmed)
            << "key " << c.key;
        EXPECT_EQ(shown, QStringLiteral("Do you really want to mount selected databases?"));
    }
}

} // namespace
