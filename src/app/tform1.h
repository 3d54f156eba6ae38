#pragma once

#include "action_menu.h"
#include "audit_record.h"
#include "auto_refresh.h"
#include "bulk_actions.h"
#include "monitor_actions.h"
#include "monitor_state.h"
#include "remembered_session.h"
#include "services.h"

#include <QDateTime>
#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTimer;
class CellStore;
class Dialogs;
class BusyIndicator;
class LogPanel;
class WaitBar;
class QShortcut;
class ResultsGrid;
class TFrame2;
class TForm2;
class HistoryWindow;
namespace runs {
struct Outcome;
}

// The main window. Controls carry their design names as object names and the handlers keep
// their design names, so a behaviour can be followed from its name to its code.
// Directory handlers (server search, OU list, OU tree) live in tform1_directory.cpp.
class TForm1 final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    explicit TForm1(const Services& services, QWidget* parent = nullptr);
    ~TForm1() override;

    // Top bar
    QLabel* sLabel1 = nullptr;
    QComboBox* ComboBox1 = nullptr; // server box
    QToolButton* BtnSearchAD = nullptr;
    QLabel* sLabel2 = nullptr;
    QComboBox* ComboBox2 = nullptr; // query box
    QLabel* sLabel7 = nullptr;
    QComboBox* CBOU = nullptr; // OU box
    QToolButton* BtnOU = nullptr;
    QCheckBox* CBAllServers = nullptr;
    QPushButton* BtnStart = nullptr;
    // The monitors refresh by themselves while this is checked (off at start).
    QCheckBox* CBAutoRefresh = nullptr;
    // Work area
    ResultsGrid* AdvStringGrid1 = nullptr;
    QLabel* Records_found = nullptr;
    // On the count strip, whatever is selected: Save as CSV and the action history.
    QPushButton* BtnSaveCsv = nullptr;
    QPushButton* BtnHistory = nullptr;
    LogPanel* sRollOutPanel1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // Bottom bar
    BusyIndicator* sArcPreloader1 = nullptr;
    QLabel* sLabel5 = nullptr;
    QLabel* sLabel6 = nullptr;
    QLabel* sLabel3 = nullptr;
    QLabel* sLabel4 = nullptr;
    // Over the top bar's second row
    TFrame2* DomainTreeFrame = nullptr;
    // Non-visual
    QMenu* PopupMenu1 = nullptr;
    QAction* M2 = nullptr;
    QAction* E1 = nullptr;
    QAction* S2 = nullptr;
    QAction* M1 = nullptr;
    QAction* D1 = nullptr;
    QAction* E2 = nullptr;
    QAction* D2 = nullptr;
    QAction* R1 = nullptr;
    QAction* L1 = nullptr;
    QAction* C1 = nullptr;
    QAction* S1 = nullptr;
    // The monitors' items: Suspend, Resume, Resume and hold before completion, Set bad item limit…,
    // Save report… (tform1_monitor.cpp), in actions::MonitorAction order.
    std::array<QAction*, actions::MonitorActionCount> monitorItems{};
    QAction* S3 = nullptr; // "Save as CSV…", also Ctrl+S
    QAction* H1 = nullptr; // "Action history…", also Ctrl+H

    TForm2* form2() const { return m_form2; }
    Dialogs& dialogs() const { return m_services.dialogs; }
    runs::RunService& runs() const { return m_services.runs; }

    // Values worked out once at start-up.
    QString UserDomain;
    QString ProgramDir;
    QString ServerList;

    // Once-per-run flags of the OU list and tree; they start false and are never reset.
    bool OUListFilled = false;
    bool OUQueryTried = false;
    bool OUTreeBuilt = false;

    // Data rows of the last query's result.
    int LoadedRowCount = 0;
    // The query that produced the grid, which names its saved file; the query box may since show another.
    QString ShownQuery;
    // Its kind, -1 before any.
    int ShownKind = -1;

    // Wait indicator: shows sLabel5, sLabel6 with the given text and sArcPreloader1, or hides all three.
    // A PowerShell run's indicator is stoppable: the "Stop" button and Escape stop it (stopRun).
    void showWaitIndicator(const QString& text, bool stoppable = false);
    void hideWaitIndicator();
    bool isBusy() const;

    // The log callback's target: appends one chunk as one new line of Memo1.
    void appendLog(const QString& chunk);

    // Start-up handlers.
    void FormCreate();
    void FormShow();
    void FormActivate();

    // Query handlers.
    void BtnStartClick();
    // The query of `kind` into the grid. A refresh of the monitor shown keeps the grid's sort, filters
    // and selection and the monitor's memory; an automatic one tells its failures in the log only.
    // Returns whether Exchange refused it for the user's shell limit or budget.
    bool runQuery(int kind, bool automatic);
    void ComboBox2Select();
    void CBAllServersClick();
    // True when the key is swallowed.
    bool ComboBox1KeyPress(const QKeyEvent* key);

    // Grid handlers.
    void L1Click();
    void C1Click();
    void S1Click();
    // Saves the rows as shown (filter and sort applied) as CSV, in a file the user chooses.
    void S3Click();
    // Opens the action history over the audit file.
    void H1Click();
    HistoryWindow* historyWindow() const { return m_history; }
    void AdvStringGrid1FilterDone();
    void sRollOutPanel1AfterCollapse();
    void sRollOutPanel1AfterExpand();

    // Action menu and bulk actions (tform1_actions.cpp). PopupMenu1Popup returns false when the
    // menu stays closed (a run under way, or no row selected).
    bool PopupMenu1Popup();
    void M2Click();
    void E1Click();
    void S2Click();
    void D1Click();
    void E2Click();
    void D2Click();
    void R1Click();
    // Fills the move dialog's list from the selected rows and shows it modally.
    void M1Click();
    // The monitors (tform1_monitor.cpp): an item of the menu, the auto refresh's tick.
    void runMonitorAction(actions::MonitorAction action);
    void CBAutoRefreshClick();
    void refreshTimerTick();
    QTimer* refreshTimer() const { return m_refreshTimer; }
    monitor::AutoRefresh& autoRefresh() { return m_autoRefresh; }
    monitor::ProgressMemory& progressMemory() { return m_progress; }
    // The time a refresh is taken at; tests give their own.
    void setMonitorClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Items, captions and mode words as the last opening left them.
    const actions::MenuState& menuState() const { return m_menu; }

    // Directory handlers (tform1_directory.cpp).
    void BtnSearchADClick();
    void CBOUEnter();
    void CBOUChange();
    void BtnOUClick();
    void DomainTreeFrameTreeView1DblClick();
    void DomainTreeFrameBtnStartClick();

    void sLabel4Click();
    // The wait bar's "Stop" and Escape while a run goes: PowerShell is asked to stop as Ctrl+C does.
    void stopRun();
    WaitBar* waitBar() const { return m_waitBar; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A filter and a new query unselect display rows 0..9999, as the grid always has; rows further
    // down keep their selection.
    static constexpr int LastUnselectedRow = 9999;
    // The OU tree panel's top edge, level with the OU box it lies over.
    static constexpr int OuTreePanelTop = 60;

    void buildLayout();
    void connectHandlers();
    // Wires the directory handlers to their controls (tform1_directory.cpp).
    void connectDirectoryHandlers();
    // Adds items 0..7 of the action menu and connects them (tform1_actions.cpp).
    void buildActionItems();
    void runBulkAction(actions::BulkAction action);
    // The tail every action shares: a refused plan's error box, the confirmation (unless none), the run,
    // its report and audit record. `record` is composed once the mode is known; `afterRun` sees the
    // outcome before the record.
    void runActionPlan(const actions::ActionPlan& plan, const std::function<audit::Record(runs::RunMode)>& record,
                       const std::function<void(const runs::Outcome&)>& afterRun = {});
    // The monitors' items after R1, and their handlers (tform1_monitor.cpp).
    void buildMonitorItems();
    // The monitor's State column filled in the rows just read, from what earlier refreshes saw.
    void fillMonitorStates(CellStore& store);
    // Arms the auto refresh's next tick, or stops it when unchecked or no monitor is shown.
    void armAutoRefresh();
    // Shows the records a run just added when the history is open.
    void reloadHistory();
    // Every entry of the box's list, in order.
    static QStringList itemTexts(const QComboBox* box);

    Services m_services;
    actions::MenuState m_menu = actions::MenuState::initial();
    TForm2* m_form2 = nullptr;
    HistoryWindow* m_history = nullptr;
    bool m_shownOnce = false;
    WaitBar* m_waitBar = nullptr;
    QShortcut* m_escapeStop = nullptr; // enabled only while a stoppable run goes
    // The server list and the OU list file, read at start-up and show, written at close.
    remembered::Session m_remembered;
    // The OU box's enter handler is under way; it lets events through, which may enter it again.
    bool m_enteringOuBox = false;
    monitor::ProgressMemory m_progress;
    monitor::AutoRefresh m_autoRefresh;
    QTimer* m_refreshTimer = nullptr;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
};
