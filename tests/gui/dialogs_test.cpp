// The real confirmation box, answered with the keyboard and the mouse as an administrator answers it.
#include "confirm_run_box.h"
#include "dialogs.h"
#include "script_text_model.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

RunConfirmation mountConfirmation(bool offersTestRun = true)
{
    return {QStringLiteral("Do you really want to mount selected databases?"),
            {QStringLiteral("$session=New-PSSession"), QStringLiteral("$mailbases = @(\"DB01\",\"DB02\")"),
             QStringLiteral("foreach($mailbase in $mailbases) {Mount-Database -Identity $mailbase -Confirm:$False}")},
            2,
            offersTestRun};
}

// Runs the step on the confirmation box once it is up.
void onTheBox(const std::function<void(ConfirmRunBox&)>& step)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<ConfirmRunBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no confirmation box is up";
        step(*box);
    });
}

void pressOnTheBox(Qt::Key key, QString* shownText)
{
    onTheBox([=](ConfirmRunBox& box) {
        *shownText = box.findChild<QLabel*>(QStringLiteral("Text"))->text();
        QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
        QTest::keyClick(target, key);
    });
}

TEST(Confirmation, EnterConfirmsAndEscapeCancels)
{
    const struct {
        Qt::Key key;
        RunAnswer answer;
    } cases[] = {
        {Qt::Key_Return, RunAnswer::Run}, {Qt::Key_Enter, RunAnswer::Run}, {Qt::Key_Escape, RunAnswer::Cancel}};
    QtDialogs dialogs;
    for (const auto& c : cases) {
        QString shown;
        pressOnTheBox(c.key, &shown);
        EXPECT_EQ(dialogs.confirmRun(mountConfirmation()), c.answer) << "key " << c.key;
        EXPECT_EQ(shown, QStringLiteral("Do you really want to mount selected databases?"));
    }
}

TEST(Confirmation, TestRunIsOfferedOnlyWhenAskedAndAnswersTestRun)
{
    QtDialogs dialogs;
    onTheBox([](ConfirmRunBox& box) {
        ASSERT_NE(box.testRunButton(), nullptr);
        EXPECT_EQ(box.testRunButton()->text(), QStringLiteral("Test run"));
        EXPECT_FALSE(box.testRunButton()->isDefault());
        QTest::mouseClick(box.testRunButton(), Qt::LeftButton);
    });
    EXPECT_EQ(dialogs.confirmRun(mountConfirmation()), RunAnswer::TestRun);

    bool looked = false;
    onTheBox([&looked](ConfirmRunBox& box) {
        EXPECT_EQ(box.testRunButton(), nullptr);
        EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("TestRun")), nullptr);
        looked = true;
        QTest::mouseClick(box.okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(dialogs.confirmRun(mountConfirmation(false)), RunAnswer::Run);
    EXPECT_TRUE(looked);
}

TEST(Confirmation, ShowScriptUnfoldsTheScriptWithItsRowsAndFoldsItAgain)
{
    QtDialogs dialogs;
    QStringList rows;
    QString cover;
    bool hiddenAtFirst = false;
    QStringList captions;
    onTheBox([&](ConfirmRunBox& box) {
        hiddenAtFirst = !box.details()->isVisible();
        captions << box.showScriptButton()->text();
        QTest::mouseClick(box.showScriptButton(), Qt::LeftButton);
        captions << box.showScriptButton()->text();
        EXPECT_TRUE(box.details()->isVisible());
        EXPECT_TRUE(box.scriptView()->isVisible());
        cover = box.findChild<QLabel*>(QStringLiteral("ScriptRows"))->text();
        const QAbstractItemModel* model = box.scriptView()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->index(r, 0).data().toString();
        QTest::mouseClick(box.showScriptButton(), Qt::LeftButton);
        EXPECT_FALSE(box.details()->isVisible());
        captions << box.showScriptButton()->text();
        box.reject();
    });
    EXPECT_EQ(dialogs.confirmRun(mountConfirmation()), RunAnswer::Cancel);
    EXPECT_TRUE(hiddenAtFirst);
    EXPECT_EQ(captions, QStringList({QStringLiteral("Show script\u2026"), QStringLiteral("Hide script\u2026"),
                                     QStringLiteral("Show script\u2026")}));
    EXPECT_EQ(rows, mountConfirmation().scriptLines);
    EXPECT_EQ(cover, QStringLiteral("The script covers 2 rows."));
}

} // namespace
