// The real confirmation box, answered with the keyboard and the mouse as an administrator answers it.
#include "confirm_run_box.h"
#include "dialogs.h"
#include "script_envelope.h"
#include "script_text_model.h"

#include "scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

const QString Server = QStringLiteral("EX01");

RunConfirmation confirmationOf(const envelope::ScriptBody& body, int rows, bool offersTestRun = true)
{
    return {QStringLiteral("Do you really want to mount selected databases?"),
            envelope::scriptPreview(Server, body),
            rows,
            offersTestRun,
            Server,
            body};
}

RunConfirmation mountConfirmation(bool offersTestRun = true)
{
    return confirmationOf({QStringLiteral("$mailbases = @(\"DB01\",\"DB02\")"),
                           QStringLiteral("foreach($mailbase in $mailbases) {Mount-Database -Identity $mailbase}")},
                          2, offersTestRun);
}

// A script with one line of 1,000 quoted values: many pieces.
const QString LongLine = QStringLiteral("$ids = @(") + QStringLiteral("\"Zo\u00eb\",").repeated(1000) + u')';
RunConfirmation longConfirmation()
{
    return confirmationOf({LongLine, QStringLiteral("foreach($id in $ids) {Remove-Mailbox -Identity $id}")}, 1000);
}

// Runs the step on the confirmation box once it is up.
void onTheBox(const std::function<void(ConfirmRunBox&)>& step)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<ConfirmRunBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no confirmation box is up";
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        step(*box);
    });
}

// Unfolds the script and puts the focus in it by clicking its first row, as a reader does.
void clickIntoScript(ConfirmRunBox& box)
{
    QTest::mouseClick(box.showScriptButton(), Qt::LeftButton);
    ASSERT_TRUE(box.scriptView()->isVisible());
    QListView* view = box.scriptView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    // Under Wine's offscreen platform a synthesized click selects the row but does not move the focus;
    // give it as the click does on a desktop, so the keys below reach the view through the focus.
    if (QApplication::focusWidget() != view)
        view->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), view);
}

int rowOfLine(const QAbstractItemModel& model, const QString& start)
{
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.index(r, 0).data().toString().startsWith(start))
            return r;
    return -1;
}

TEST(Confirmation, EnterPressesOkOrTheFocusedButtonAndEscapeCancels)
{
    const struct {
        const char* focus; // the button that has the focus
        Qt::Key key;
        RunAnswer answer;
    } cases[] = {
        {"OK", Qt::Key_Return, RunAnswer::Run},          {"OK", Qt::Key_Enter, RunAnswer::Run},
        {"OK", Qt::Key_Escape, RunAnswer::Cancel},       {"Cancel", Qt::Key_Return, RunAnswer::Cancel},
        {"Test run", Qt::Key_Enter, RunAnswer::TestRun}, {"Test run", Qt::Key_Escape, RunAnswer::Cancel},
    };
    QtDialogs dialogs;
    for (const auto& c : cases) {
        QString shown;
        onTheBox([&shown, &c](ConfirmRunBox& box) {
            shown = box.findChild<QLabel*>(QStringLiteral("Text"))->text();
            QPushButton* target = QByteArray(c.focus) == "OK"       ? box.okButton()
                                  : QByteArray(c.focus) == "Cancel" ? box.cancelButton()
                                                                    : box.testRunButton();
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, c.key);
        });
        EXPECT_EQ(dialogs.confirmRun(mountConfirmation()), c.answer) << c.focus << " key " << c.key;
        EXPECT_EQ(shown, QStringLiteral("Do you really want to mount selected databases?"));
    }
}

// Reading a delete script and pressing Enter must not delete anything.
TEST(Confirmation, ReturnAndEnterInTheScriptLeaveTheBoxOpenAndEscapeCancels)
{
    QtDialogs dialogs;
    bool stillOpen = false;
    onTheBox([&stillOpen](ConfirmRunBox& box) {
        clickIntoScript(box);
        QListView* view = box.scriptView();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down, Qt::Key_Return}) {
            QTest::keyClick(view, key);
            QCoreApplication::processEvents();
        }
        stillOpen = box.isVisible() && box.answer() == RunAnswer::Cancel;
        EXPECT_EQ(QApplication::focusWidget(), view);
        EXPECT_TRUE(box.okButton()->isDefault()) << "OK stays the box's default button";
        QTest::keyClick(view, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.confirmRun(longConfirmation()), RunAnswer::Cancel);
    EXPECT_TRUE(stillOpen);
}

TEST(Confirmation, TestRunIsOfferedOnlyWhenAskedAndAnswersTestRun)
{
    QtDialogs dialogs;
    onTheBox([](ConfirmRunBox& box) {
        ASSERT_NE(box.testRunButton(), nullptr);
        EXPECT_EQ(box.testRunButton()->text(), QStringLiteral("&Test run"));
        EXPECT_TRUE(box.testRunButton()->toolTip().contains(QStringLiteral("nothing is changed")));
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

TEST(Confirmation, TheRowsShowUnderTheQuestionAndShowScriptUnfoldsAResizableScript)
{
    QtDialogs dialogs;
    QStringList rows;
    QStringList covers;
    QStringList captions;
    onTheBox([&](ConfirmRunBox& box) {
        auto* cover = box.findChild<QLabel*>(QStringLiteral("ScriptRows"));
        ASSERT_NE(cover, nullptr);
        EXPECT_FALSE(box.details()->isVisible());
        EXPECT_TRUE(cover->isVisible()) << "the rows show while the script is folded";
        covers << cover->text();
        EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "folded, the box keeps its size";
        captions << box.showScriptButton()->text();

        // Alt+S unfolds it (an access key clicks its button after a short animation).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&box] { return box.details()->isVisible(); }));
        captions << box.showScriptButton()->text();
        EXPECT_TRUE(box.scriptView()->isVisible());
        EXPECT_TRUE(cover->isVisible());
        covers << cover->text();
        const QAbstractItemModel* model = box.scriptView()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->index(r, 0).data().toString();
        // Unfolded, it can be enlarged.
        EXPECT_TRUE(box.isSizeGripEnabled());
        const QSize before = box.size();
        box.resize(before + QSize(300, 200));
        QCoreApplication::processEvents();
        EXPECT_EQ(box.size(), before + QSize(300, 200));
        EXPECT_GT(box.scriptView()->height(), 260);

        QTest::mouseClick(box.showScriptButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(box.details()->isVisible());
        EXPECT_EQ(box.minimumSize(), box.maximumSize());
        captions << box.showScriptButton()->text();
        box.reject();
    });
    EXPECT_EQ(dialogs.confirmRun(mountConfirmation()), RunAnswer::Cancel);
    EXPECT_EQ(captions, QStringList({QStringLiteral("&Show script\u2026"), QStringLiteral("Hide &script"),
                                     QStringLiteral("&Show script\u2026")}));
    // Pieces of the long preamble lines put back together (how they split is the model's test).
    EXPECT_EQ(rows.join(QString()), mountConfirmation().scriptLines.text().join(QString()));
    EXPECT_GT(rows.size(), 3);
    EXPECT_EQ(covers, QStringList(2, QStringLiteral("The script covers 2 rows.")));

    onTheBox([&covers](ConfirmRunBox& box) {
        covers = {box.findChild<QLabel*>(QStringLiteral("ScriptRows"))->text()};
        box.reject();
    });
    dialogs.confirmRun(confirmationOf({QStringLiteral("$a = 1")}, 40000));
    EXPECT_EQ(covers, QStringList({QStringLiteral("The script covers 40000 rows.")}));
}

// What the clipboard holds after Ctrl+C or the view's context "Copy" over a few rows: the lines
// those rows belong to, whole.
TEST(Confirmation, CopyTakesTheSelectedLinesWholeAndCopyScriptTheWholeText)
{
    const RunConfirmation confirmation = longConfirmation();
    const QString lastLine = confirmation.scriptLines[confirmation.scriptLines.size() - 1];
    const QString bodyEnd = confirmation.scriptLines[confirmation.scriptLines.size() - 2];
    QtDialogs dialogs;

    // Ctrl+C over the second piece of the long line and the line after it.
    QString copied;
    onTheBox([&](ConfirmRunBox& box) {
        clickIntoScript(box);
        QListView* view = box.scriptView();
        const int start = rowOfLine(*view->model(), QStringLiteral("$ids = @("));
        ASSERT_GE(start, 0);
        ASSERT_TRUE(static_cast<ScriptTextModel*>(view->model())->continuesLine(start + 1));
        EXPECT_TRUE(view->model()
                        ->index(start + 1, 0)
                        .data(ScriptTextModel::ShownTextRole)
                        .toString()
                        .startsWith(QString(ScriptTextModel::ContinuationMark)));
        view->setCurrentIndex(view->model()->index(start + 1, 0));
        const int next = rowOfLine(*view->model(), QStringLiteral("foreach($id"));
        view->selectionModel()->select(view->model()->index(next, 0), QItemSelectionModel::Select);
        QApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->text();
        box.reject();
    });
    dialogs.confirmRun(confirmation);
    EXPECT_EQ(copied, LongLine + u'\n' + bodyEnd + u'\n');

    // The context menu's "Copy" over one piece.
    QStringList menu;
    onTheBox([&](ConfirmRunBox& box) {
        clickIntoScript(box);
        QListView* view = box.scriptView();
        const int start = rowOfLine(*view->model(), QStringLiteral("$ids = @("));
        const QRect piece = view->visualRect(view->model()->index(start + 2, 0));
        view->scrollTo(view->model()->index(start + 2, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(start + 2, 0)).center());
        QApplication::clipboard()->clear();
        QTimer::singleShot(0, [&menu] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(popup, nullptr) << "no context menu";
            for (QAction* a : popup->actions())
                menu << a->text();
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, piece.center(),
                                view->viewport()->mapToGlobal(piece.center()));
        QApplication::sendEvent(view->viewport(), &event);
        copied = QApplication::clipboard()->text();
        box.reject();
    });
    dialogs.confirmRun(confirmation);
    EXPECT_EQ(menu, QStringList({QStringLiteral("&Copy")}));
    EXPECT_EQ(copied, LongLine + u'\n');

    // "Copy script": every line of the script as shown.
    onTheBox([&](ConfirmRunBox& box) {
        EXPECT_FALSE(box.copyScriptButton()->isVisible());
        QTest::mouseClick(box.showScriptButton(), Qt::LeftButton);
        QApplication::clipboard()->clear();
        QTest::mouseClick(box.copyScriptButton(), Qt::LeftButton);
        copied = QApplication::clipboard()->text();
        EXPECT_TRUE(box.isVisible());
        box.reject();
    });
    dialogs.confirmRun(confirmation);
    EXPECT_EQ(copied, confirmation.scriptLines.text().join(u'\n') + u'\n');
    EXPECT_TRUE(copied.endsWith(lastLine + u'\n'));
}

// "Save script…" writes the very bytes a run would write, in the platform's script encoding.
TEST(Confirmation, SaveScriptWritesTheBytesThatWouldRun)
{
    QTemporaryDir dir;
    const RunConfirmation confirmation = longConfirmation();
    const QByteArray expected = envelope::scriptFileBytes(Server, confirmation.body);
    ASSERT_TRUE(expected.contains("Zo\xC3\xAB")) << "the script is UTF-8";

    const auto save = [](const RunConfirmation& c, ScriptedDialogs& scripted) {
        ConfirmRunBox box(c, scripted);
        onTheBox([](ConfirmRunBox& b) {
            QTest::mouseClick(b.showScriptButton(), Qt::LeftButton);
            QTest::mouseClick(b.saveScriptButton(), Qt::LeftButton);
            EXPECT_TRUE(b.isVisible()) << "saving leaves the box open";
            b.reject();
        });
        box.exec();
        EXPECT_EQ(box.answer(), RunAnswer::Cancel);
    };

    {
        SCOPED_TRACE("a name without a suffix gets .ps1");
        ScriptedDialogs scripted;
        scripted.answerSave(dir.filePath(QStringLiteral("change-4711")));
        save(confirmation, scripted);
        ASSERT_EQ(scripted.texts(QStringLiteral("save")).size(), 1);
        EXPECT_TRUE(scripted.texts(QStringLiteral("save"))[0].endsWith(QStringLiteral(".ps1")));
        QFile file(dir.filePath(QStringLiteral("change-4711.ps1")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == expected) << "the saved file differs from the script that would run";
        EXPECT_TRUE(scripted.texts(QStringLiteral("error")).isEmpty());
    }
    {
        SCOPED_TRACE("cancelled");
        ScriptedDialogs scripted;
        save(confirmation, scripted);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("change-4711.ps1")}));
        EXPECT_TRUE(scripted.texts(QStringLiteral("error")).isEmpty());
    }
    {
        SCOPED_TRACE("a folder that does not exist");
        ScriptedDialogs scripted;
        const QString path = dir.filePath(QStringLiteral("gone/script.ps1"));
        scripted.answerSave(path);
        save(confirmation, scripted);
        ASSERT_EQ(scripted.texts(QStringLiteral("error")).size(), 1);
        EXPECT_TRUE(scripted.texts(QStringLiteral("error"))[0].contains(QDir::toNativeSeparators(path)));
    }
    {
        SCOPED_TRACE("a server name that is refused");
        ScriptedDialogs scripted;
        RunConfirmation refused = confirmation;
        refused.server = QStringLiteral("EX01; Remove-Item");
        refused.scriptLines = envelope::scriptPreview(refused.server, refused.body);
        scripted.answerSave(dir.filePath(QStringLiteral("refused.ps1")));
        save(refused, scripted);
        EXPECT_EQ(scripted.texts(QStringLiteral("error")), QStringList({refused.scriptLines[0]}));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("refused.ps1"))));
    }
}

} // namespace
