#include "accessible_names.h"
#include "application.h"
#include "busy_indicator.h"
#include "fake_powershell.h"
#include "find_dialog.h"
#include "form_services.h"
#include "log_panel.h"
#include "results_grid.h"
#include "test_env.h"
#include "tform1.h"
#include "tform2.h"
#include "tframe2.h"
#include "wait_bar.h"

#include <optional>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

using testenv::ScopedEnv;

namespace {

// No signed-in domain and a directory that cannot be reached: start-up's server search fails.
class MainWindow : public ::testing::Test {
protected:
    MainWindow()
    {
        fs.userPrincipalName.clear();
        fs.directory = [](const QString&, const QString&) {
            directory::Result result;
            result.error = QStringLiteral("Can't contact LDAP server");
            return result;
        };
    }
    FormServices fs;
    ScriptedDialogs& dialogs = fs.dialogs;
};

template <typename T> T* control(QWidget& window, const char* name)
{
    return window.findChild<T*>(QString::fromLatin1(name));
}

TEST_F(MainWindow, EveryControlStartsAsDesigned)
{
    TForm1 form(fs.services());
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Velmaro"));
    EXPECT_EQ(form.minimumSize(), QSize(1024, 600));
    EXPECT_EQ(form.size(), QSize(1102, 699));
    EXPECT_EQ(form.font().pixelSize(), 14);
    EXPECT_TRUE(form.font().families().contains(QStringLiteral("Tahoma")));

    const struct {
        const char* name;
        const char* text;
    } labels[] = {
        {"sLabel1", "Exchange server:"},
        {"sLabel2", "The query:"},
        {"sLabel7", "OU to search:"},
        {"Records_found", "Items count: no results"},
        {"sLabel5", "Please, wait for a moment."},
        {"sLabel6", "Getting a list of servers and mailbox databases..."},
    };
    for (const auto& l : labels) {
        auto* label = control<QLabel>(form, l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->text(), QString::fromLatin1(l.text)) << l.name;
    }

    auto* server = control<QComboBox>(form, "ComboBox1");
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->isEditable());
    EXPECT_TRUE(server->isEnabled());
    auto* query = control<QComboBox>(form, "ComboBox2");
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(query->isEditable());
    EXPECT_TRUE(query->font().bold());
    QStringList entries;
    for (int i = 0; i < query->count(); ++i)
        entries << query->itemText(i);
    EXPECT_EQ(entries, QStringList({QStringLiteral("Mailbox Databases"), QStringLiteral("Server Components state"),
                                    QStringLiteral("User Mailboxes"), QStringLiteral("Move Requests"),
                                    QStringLiteral("Mailbox Delegations"), QStringLiteral("Move Monitor"),
                                    QStringLiteral("Export Monitor")}));
    EXPECT_EQ(query->currentText(), QStringLiteral("User Mailboxes"));
    // Offered while a monitor is shown, and off until chosen.
    auto* autoRefresh = control<QCheckBox>(form, "CBAutoRefresh");
    ASSERT_NE(autoRefresh, nullptr);
    EXPECT_EQ(autoRefresh->text(), QStringLiteral("Auto refresh"));
    EXPECT_FALSE(autoRefresh->isChecked());
    EXPECT_FALSE(autoRefresh->isEnabled());

    auto* ou = control<QComboBox>(form, "CBOU");
    ASSERT_NE(ou, nullptr);
    EXPECT_TRUE(ou->isEditable());
    EXPECT_TRUE(ou->currentText().isEmpty());
    EXPECT_FALSE(ou->isEnabled()) << "until the query rules enable it";
    EXPECT_FALSE(control<QToolButton>(form, "BtnOU")->isEnabled());
    EXPECT_FALSE(control<QToolButton>(form, "BtnOU")->icon().isNull());
    EXPECT_FALSE(control<QToolButton>(form, "BtnSearchAD")->icon().isNull());
    EXPECT_TRUE(control<QToolButton>(form, "BtnSearchAD")->isEnabled());
    auto* all = control<QCheckBox>(form, "CBAllServers");
    EXPECT_EQ(all->text(), QStringLiteral("Retrieve data from all Exchange servers"));
    EXPECT_TRUE(all->isEnabled());
    EXPECT_FALSE(all->isChecked());
    auto* start = control<QPushButton>(form, "BtnStart");
    EXPECT_EQ(start->text(), QStringLiteral("Execute"));
    EXPECT_TRUE(start->isEnabled());

    auto* grid = control<ResultsGrid>(form, "AdvStringGrid1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columnCount(), 1);
    EXPECT_EQ(grid->dataRowCount(), 0);

    auto* panel = control<RollOutPanel>(form, "sRollOutPanel1");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->captionBar()->text(), QStringLiteral("   Powershell log"));
    EXPECT_FALSE(panel->isCollapsed());
    EXPECT_EQ(panel->height(), 140);
    auto* memo = control<QPlainTextEdit>(form, "Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->toPlainText().isEmpty());

    EXPECT_TRUE(control<BusyIndicator>(form, "sArcPreloader1")->isHidden());
    EXPECT_TRUE(control<QLabel>(form, "sLabel5")->isHidden());
    EXPECT_TRUE(control<QLabel>(form, "sLabel6")->isHidden());
    EXPECT_FALSE(control<QLabel>(form, "sLabel3")->isEnabled());
    EXPECT_FALSE(control<QLabel>(form, "sLabel3")->text().isEmpty());
    EXPECT_FALSE(control<QLabel>(form, "sLabel4")->text().isEmpty());

    auto* tree = control<TFrame2>(form, "DomainTreeFrame");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isHidden());
    EXPECT_EQ(tree->geometry(), QRect(10, 60, 334, 467));

    auto* menu = form.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    // The grid's own items, then after a second separator the ones that take results away and look back.
    ASSERT_GE(actions.size(), 7);
    EXPECT_TRUE(actions[actions.size() - 7]->isSeparator());
    EXPECT_EQ(actions[actions.size() - 6]->text(), QStringLiteral("Line-by-Line selection"));
    EXPECT_EQ(actions[actions.size() - 5]->text(), QStringLiteral("Cells selection"));
    EXPECT_EQ(actions[actions.size() - 4]->text(), QStringLiteral("  Search in table"));
    EXPECT_TRUE(actions[actions.size() - 3]->isSeparator());
    EXPECT_EQ(actions[actions.size() - 2]->text(), QStringLiteral("Save as &CSV…"));
    EXPECT_EQ(actions[actions.size() - 2]->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(actions[actions.size() - 1]->text(), QStringLiteral("Action &history…"));

    ASSERT_NE(form.form2(), nullptr);
    EXPECT_EQ(form.form2()->windowTitle(), QStringLiteral("Move mailboxes"));
    EXPECT_TRUE(form.form2()->isHidden());
}

TEST_F(MainWindow, StartUpWithoutServersSearchesTheDirectoryAndShowingAppliesTheQueryRules)
{
    TForm1 form(fs.services());
    // Nothing remembered: the search ran before the window was shown, and failed here.
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList({QStringLiteral("Error!")}));
    EXPECT_TRUE(form.UserDomain.isEmpty());
    EXPECT_FALSE(form.ProgramDir.isEmpty());
    EXPECT_FALSE(form.ProgramDir.endsWith(u'/'));
    form.show();
    EXPECT_TRUE(form.CBOU->isEnabled());
    EXPECT_TRUE(form.BtnOU->isEnabled());
    EXPECT_TRUE(form.CBAllServers->isEnabled());
}

TEST_F(MainWindow, QueryKindRulesForTheScopeControls)
{
    TForm1 form(fs.services());
    form.show();
    struct Expect {
        int kind;
        bool server, all, ou, btnOu;
    };
    const Expect table[] = {
        {0, false, false, false, false}, {1, true, true, false, false},   {2, true, true, true, true},
        {3, false, false, false, false}, {4, false, false, false, false},
    };
    for (const auto& e : table) {
        form.CBOU->setEnabled(true);
        form.CBOU->setEditText(QString());
        form.ComboBox2->setCurrentIndex(e.kind);
        form.ComboBox2Select();
        EXPECT_EQ(form.ComboBox1->isEnabled(), e.server) << e.kind;
        EXPECT_EQ(form.CBAllServers->isEnabled(), e.all) << e.kind;
        EXPECT_EQ(form.CBOU->isEnabled(), e.ou) << e.kind;
        EXPECT_EQ(form.BtnOU->isEnabled(), e.btnOu) << e.kind;
    }

    // "User Mailboxes" with an OU chosen: all-servers box disabled; switching to components empties the OU.
    const QString sales = QStringLiteral("OU=Sales,DC=corp,DC=example,DC=com");
    form.ComboBox2->setCurrentIndex(2);
    form.ComboBox2Select();
    form.CBOU->setEditText(sales);
    form.ComboBox2Select();
    EXPECT_FALSE(form.CBAllServers->isEnabled());
    EXPECT_EQ(form.CBOU->currentText(), sales) << "kept for User Mailboxes";
    form.ComboBox2->setCurrentIndex(1);
    form.ComboBox2Select();
    EXPECT_TRUE(form.CBOU->currentText().isEmpty());
    EXPECT_FALSE(form.CBOU->isEnabled());
    EXPECT_TRUE(form.CBAllServers->isEnabled());
}

TEST_F(MainWindow, AllServersBoxDisablesTheServerBoxUntilTheKindChanges)
{
    TForm1 form(fs.services());
    form.show();
    QTest::mouseClick(form.CBAllServers, Qt::LeftButton);
    EXPECT_TRUE(form.CBAllServers->isChecked());
    EXPECT_FALSE(form.ComboBox1->isEnabled());
    form.ComboBox2->setCurrentIndex(1);
    form.ComboBox2Select();
    EXPECT_TRUE(form.ComboBox1->isEnabled()) << "the kind rules enable it even while ticked";
    EXPECT_TRUE(form.CBAllServers->isChecked()) << "the rules keep the tick";
    QTest::mouseClick(form.CBAllServers, Qt::LeftButton);
    EXPECT_TRUE(form.ComboBox1->isEnabled());
}

TEST_F(MainWindow, TheServerBoxRefusesEveryEditAUserCanMake)
{
    TForm1 form(fs.services());
    const QString server = QStringLiteral("EXSRV01.corp.example.com");
    form.ComboBox1->addItem(server);
    form.ComboBox1->setCurrentIndex(0);
    form.show();
    QApplication::setActiveWindow(&form);
    form.ComboBox1->setFocus();
    QLineEdit* line = form.ComboBox1->lineEdit();

    // Keys go to the box as a user's keyboard sends them, not to its line.
    QTest::keyClicks(form.ComboBox1, QStringLiteral("evil; $x"));
    QTest::keyClick(form.ComboBox1, Qt::Key_Backspace);
    QTest::keyClick(form.ComboBox1, Qt::Key_Delete);
    QTest::keyClick(form.ComboBox1, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(form.ComboBox1->currentText(), server);

    QGuiApplication::clipboard()->setText(QStringLiteral("pasted -x"));
    QTest::keyClick(form.ComboBox1, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(form.ComboBox1, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::mouseClick(line, Qt::MiddleButton);
    EXPECT_EQ(form.ComboBox1->currentText(), server);

    QMimeData mime;
    mime.setText(QStringLiteral("dropped -x"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line, &drop);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(form.ComboBox1->currentText(), server);

    // Moving through the list still works.
    form.ComboBox1->addItem(QStringLiteral("EXSRV02.corp.example.com"));
    QTest::keyClick(form.ComboBox1, Qt::Key_Down);
    EXPECT_EQ(form.ComboBox1->currentText(), QStringLiteral("EXSRV02.corp.example.com"));
}

TEST_F(MainWindow, LogPanelHeightsAfterCollapseAndExpand)
{
    TForm1 form(fs.services());
    form.show();
    const int gridBefore = form.AdvStringGrid1->height();
    QTest::mouseClick(form.sRollOutPanel1->captionBar(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.sRollOutPanel1->isCollapsed());
    EXPECT_EQ(form.sRollOutPanel1->height(), 22);
    EXPECT_GT(form.AdvStringGrid1->height(), gridBefore);
    QTest::mouseClick(form.sRollOutPanel1->captionBar(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.sRollOutPanel1->height(), 172);
}

TEST_F(MainWindow, LinkShowsTheHandCursorWhilePointedAt)
{
    TForm1 form(fs.services());
    form.show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(form.sLabel4, &enter);
    EXPECT_EQ(form.sLabel4->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form.sLabel4, &leave);
    EXPECT_EQ(form.sLabel4->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MainWindow, ActivationPutsTheTreePanelBackAtTop60)
{
    TForm1 form(fs.services());
    form.DomainTreeFrame->move(10, 200);
    form.FormActivate();
    EXPECT_EQ(form.DomainTreeFrame->geometry().top(), 60);
}

TEST_F(MainWindow, WaitIndicatorShowsAndHidesItsTrio)
{
    TForm1 form(fs.services());
    form.showWaitIndicator(QStringLiteral("Executing your query..."));
    EXPECT_TRUE(form.isBusy());
    EXPECT_FALSE(form.sLabel5->isHidden());
    EXPECT_EQ(form.sLabel6->text(), QStringLiteral("Executing your query..."));
    form.hideWaitIndicator();
    EXPECT_FALSE(form.isBusy());
    EXPECT_TRUE(form.sLabel6->isHidden());
}

runs::Request simpleRequest()
{
    runs::Request request;
    request.scriptName = QStringLiteral("commands3.ps1");
    request.server = QStringLiteral("EXSRV01.corp.example.com");
    request.body = [](const QString&) { return QStringList{QStringLiteral("Get-Date")}; };
    return request;
}

TEST_F(MainWindow, ClosingDuringARunEndsTheChildAndReturns)
{
    SKIP_WITHOUT_FAKE_POWERSHELL();
    // exec: the signal of the close's stop goes to the sleeping program itself, as it goes to pwsh.
    FakePowerShell pwsh("exec sleep 30");
    TForm1 form(fs.services());
    form.show();
    QTimer::singleShot(300, &form, [&] { form.close(); });
    QElapsedTimer clock;
    clock.start();
    const runs::Outcome outcome = form.runs().run(simpleRequest());
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(outcome.status, runs::Outcome::Status::EndedWithErrors) << "a stopped run is no success";
    EXPECT_TRUE(outcome.stopped) << "closing stops the run as the Stop button does";
    EXPECT_FALSE(form.runs().isRunning());
    EXPECT_FALSE(form.isVisible());
}

// A result file of more than 10 bytes is loaded; one of 10 bytes or less is not, and is no error.
TEST_F(MainWindow, OnlyAResultFileLargerThan10BytesIsLoaded)
{
    SKIP_WITHOUT_FAKE_POWERSHELL();
    const struct {
        const char* bytes; // after the byte-order mark
        int rows;
    } cases[] = {{"\"A\"\r\n12", 0}, {"\"A\"\r\n\"1\"", 1}, {"\"A\"\r\n\"12\"", 1}};
    for (const auto& c : cases) {
        // pwsh -NonInteractive -File <folder>/commands.ps1: the result goes beside the script.
        FakePowerShell pwsh(QByteArray("d=$(dirname \"$4\"); printf '\\357\\273\\277%s' '") + c.bytes +
                            "' > \"$d/results.csv\"; wc -c < \"$d/results.csv\"");
        TForm1 form(fs.services());
        dialogs.clear();
        form.ComboBox1->addItem(QStringLiteral("EXSRV01.corp.example.com"));
        form.ComboBox1->setCurrentIndex(0);
        form.BtnStartClick();
        const qsizetype size = 3 + qstrlen(c.bytes);
        EXPECT_TRUE(form.Memo1->toPlainText().contains(QString::number(size)))
            << form.Memo1->toPlainText().toStdString();
        EXPECT_EQ(form.AdvStringGrid1->dataRowCount(), c.rows) << size;
        EXPECT_EQ(form.Records_found->text(), QStringLiteral("Items count: %1").arg(c.rows));
        EXPECT_TRUE(dialogs.shown().isEmpty());
    }
}

TEST_F(MainWindow, DuringAQueryOnlyExecuteIsDisabledAndTheWaitTextsShow)
{
    SKIP_WITHOUT_FAKE_POWERSHELL();
    FakePowerShell pwsh("sleep 1");
    TForm1 form(fs.services());
    dialogs.clear(); // the start-up search's failure
    form.ComboBox1->addItem(QStringLiteral("EXSRV01.corp.example.com"));
    form.ComboBox1->setCurrentIndex(0);
    form.show();
    bool checked = false;
    // The runner turns the event loop while PowerShell runs, so this fires inside the run.
    QTimer::singleShot(300, &form, [&] {
        checked = true;
        EXPECT_TRUE(form.runs().isRunning());
        EXPECT_FALSE(form.BtnStart->isEnabled());
        EXPECT_TRUE(form.isBusy());
        EXPECT_FALSE(form.sLabel5->isHidden());
        // The wait line counts the time the run has taken; Stop shows beside it.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Executing your query\\.\\.\\. \\d+:\\d\\d$"))
                        .match(form.sLabel6->text())
                        .hasMatch())
            << form.sLabel6->text().toStdString();
        EXPECT_TRUE(form.waitBar()->stopButton()->isVisible());
        EXPECT_EQ(form.Records_found->text(), QStringLiteral("Items count: 0"));
        for (QWidget* usable : std::initializer_list<QWidget*>{form.ComboBox1, form.ComboBox2, form.CBOU, form.BtnOU,
                                                               form.BtnSearchAD, form.CBAllServers})
            EXPECT_TRUE(usable->isEnabled()) << usable->objectName().toStdString();
        // A second run asked for now is refused, and the first goes on.
        EXPECT_EQ(form.runs().run(simpleRequest()).status, runs::Outcome::Status::Refused);
        form.BtnStartClick();
        EXPECT_TRUE(form.runs().isRunning());
    });
    form.BtnStartClick();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(form.BtnStart->isEnabled());
    EXPECT_FALSE(form.isBusy());
    EXPECT_EQ(form.Records_found->text(), QStringLiteral("Items count: 0"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A result of n rows whose "Database" column holds DB07 in every row whose index is a multiple of step.
QString writeResult(const QTemporaryDir& dir, int rows, int step)
{
    QByteArray csv = "\"Name\",\"Database\"\r\n";
    for (int r = 0; r < rows; ++r)
        csv += "\"user" + QByteArray::number(r) + "\",\"" + (r % step == 0 ? "DB07" : "DB01") + "\"\r\n";
    const QString path = dir.filePath(QStringLiteral("results.csv"));
    testenv::writeAll(path, csv);
    return path;
}

TEST_F(MainWindow, FilterCountsTheVisibleRowsAndClearsTheFirst10000Selections)
{
    TForm1 form(fs.services());
    form.show();
    QTemporaryDir dir;
    const struct {
        int rows, step;
        const char* value;
        int visible;
        int selectedAfter; // visible rows below the 10000th keep their selection
    } cases[] = {{40, 6, "DB07", 7, 0}, {12000, 12, "DB01", 11000, 1000}};
    for (const auto& c : cases) {
        form.AdvStringGrid1->resetGrid();
        form.AdvStringGrid1->loadCsvFile(writeResult(dir, c.rows, c.step));
        form.AdvStringGrid1->setFilteringEnabled(true);
        form.LoadedRowCount = form.AdvStringGrid1->dataRowCount();
        form.AdvStringGrid1->selectAllRows();
        ASSERT_EQ(form.AdvStringGrid1->selectedRowCount(), c.rows);

        form.AdvStringGrid1->applyFilter(1, QString::fromLatin1(c.value));
        EXPECT_EQ(form.Records_found->text(), QStringLiteral("Items count: %1").arg(c.visible)) << c.rows;
        EXPECT_EQ(form.AdvStringGrid1->selectedRowCount(), c.selectedAfter) << c.rows;

        form.AdvStringGrid1->applyFilter(1, std::nullopt);
        EXPECT_EQ(form.Records_found->text(), QStringLiteral("Items count: %1").arg(c.rows)) << c.rows;
    }
}

TEST_F(MainWindow, SelectionModeItemsSwitchTheGrid)
{
    TForm1 form(fs.services());
    ASSERT_TRUE(form.AdvStringGrid1->isRowSelectionMode());
    form.C1->trigger();
    EXPECT_FALSE(form.AdvStringGrid1->isRowSelectionMode());
    form.L1->trigger();
    EXPECT_TRUE(form.AdvStringGrid1->isRowSelectionMode());
}

} // namespace

namespace {

TEST_F(MainWindow, ATypedOuSurvivesReactivationAndTheListClosing)
{
    fs.userPrincipalName = QStringLiteral("jsmith@corp.example.com");
    int ouQueries = 0;
    fs.directory = [&](const QString& query, const QString&) {
        ouQueries += query.contains(QStringLiteral("organizationalUnit")) ? 1 : 0;
        directory::Result result;
        result.error = QStringLiteral("Can't contact LDAP server");
        return result;
    };
    TForm1 form(fs.services());
    form.show();
    QApplication::setActiveWindow(&form);
    auto focusIn = [&](Qt::FocusReason reason) {
        QFocusEvent event(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(form.CBOU->lineEdit(), &event);
    };

    // Entering the box tries the directory once; the read fails and the user types a DN instead.
    focusIn(Qt::TabFocusReason);
    EXPECT_EQ(ouQueries, 1);
    EXPECT_FALSE(form.OUListFilled);
    const QString typed = QStringLiteral("OU=Sales,OU=Europe,DC=corp,DC=example,DC=com");
    form.CBOU->setEditText(typed);

    focusIn(Qt::ActiveWindowFocusReason); // Alt+Tab back to the console
    EXPECT_EQ(form.CBOU->currentText(), typed);
    form.CBOU->showPopup(); // opening and closing the (empty) list
    form.CBOU->hidePopup();
    focusIn(Qt::PopupFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.CBOU->currentText(), typed);
    EXPECT_EQ(ouQueries, 1);

    // Coming back from another control is entering the box again.
    focusIn(Qt::MouseFocusReason);
    EXPECT_TRUE(form.CBOU->currentText().isEmpty());
}

TEST_F(MainWindow, CaptionsCarryNoApplicationName)
{
    // With a display name set, the platform adds it to every caption ("Find text — Velmaro"). Unset,
    // the display name follows the application name, which is how it shows here.
    configureApplication(*qApp);
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Velmaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmaro-check"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Velmaro-check")) << "a display name was set";
    configureApplication(*qApp);

    TForm1 form(fs.services());
    form.show();
    form.AdvStringGrid1->openFindDialog();
    ASSERT_NE(form.AdvStringGrid1->findDialog(), nullptr);
    EXPECT_EQ(form.AdvStringGrid1->findDialog()->windowTitle(), QStringLiteral("Find text"));
    EXPECT_EQ(form.AdvStringGrid1->findDialog()->windowHandle()->title(), QStringLiteral("Find text"));
    EXPECT_EQ(form.windowHandle()->title(), QStringLiteral(" Velmaro"));
    EXPECT_EQ(form.form2()->windowTitle(), QStringLiteral("Move mailboxes"));
    form.AdvStringGrid1->findDialog()->close();
}

TEST_F(MainWindow, EveryReachableControlHasAnAccessibleName)
{
    TForm1 form(fs.services());
    form.show();
    expectNamedControls(&form);
    EXPECT_FALSE(form.BtnSearchAD->toolTip().isEmpty());
    EXPECT_FALSE(form.BtnOU->toolTip().isEmpty());
    form.DomainTreeFrame->show();
    expectNamedControls(&form);
    form.AdvStringGrid1->openFindDialog();
    expectNamedControls(form.AdvStringGrid1->findDialog());
    form.AdvStringGrid1->findDialog()->close();
}

} // namespace
