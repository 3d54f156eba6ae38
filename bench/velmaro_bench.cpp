// velmaro-bench --rows N [--rows M ...] [--csv FILE ...] [--keep] [--dir DIR]
//
// For each --rows N a "User Mailboxes"-shaped Export-Csv file of N rows is generated first (not
// timed); each --csv FILE is measured as it is. Every file is loaded into a ResultsGrid on the
// offscreen platform and one JSON line is printed per file. With several files each is measured in
// a child process of its own, so the peak memory of one does not hide in another's.
//
// "load_ms" runs until the view has painted once (column sizing included). The other timings are
// the operations themselves; painting the visible part of the grid costs the same at any row
// count and is reported once as "repaint_ms".

#include "action_menu.h"
#include "bulk_actions.h"
#include "confirm_run_box.h"
#include "dialogs.h"
#include "filter_popup.h"
#include "mailbox_csv.h"
#include "peak_rss.h"
#include "quoted_lists.h"
#include "results_grid.h"
#include "save_audit_bench.h"
#include "script_envelope.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "velmaro-bench: %s\n", qPrintable(message));
    std::exit(1);
}

void paint(ResultsGrid& grid)
{
    grid.viewport()->repaint();
    grid.horizontalHeader()->viewport()->repaint();
    QCoreApplication::processEvents();
}

// The confirmation of an action: its script text composed as the file would hold it, the box shown
// with "Show script…" unfolded, painted at the top and at the last row.
double confirmScriptMs(const actions::ActionPlan& plan)
{
    QElapsedTimer t;
    t.start();
    QtDialogs dialogs; // asked only by "Save script…", which the benchmark does not press
    ConfirmRunBox box({plan.confirmation.value_or(QString()),
                       envelope::scriptPreview(QStringLiteral("EXSRV01.corp.example.com"), plan.scriptBody()),
                       plan.rowCount},
                      dialogs);
    box.show();
    box.showScriptButton()->click();
    box.scriptView()->viewport()->repaint();
    box.scriptView()->scrollToBottom();
    box.scriptView()->viewport()->repaint();
    QCoreApplication::processEvents();
    const double elapsed = ms(t);
    if (box.scriptView()->model()->rowCount() < plan.rowCount / 5)
        fail(QStringLiteral("the confirmation's script is incomplete"));
    return elapsed;
}

// Columns of the "User Mailboxes" result.
constexpr int kDisplayName = 0, kDatabase = 2, kItemCount = 4, kGuid = 11;

int measure(const QString& path)
{
    QtDialogs dialogs;
    ResultsGrid grid(dialogs);
    grid.setObjectName(QStringLiteral("AdvStringGrid1"));
    grid.resize(1280, 800);
    grid.show();
    QCoreApplication::processEvents();

    // What the process holds before any row exists (Qt, fonts, the offscreen platform).
    const double baselineRssMb = peakRssMb();
    QElapsedTimer t;
    t.start();
    try {
        grid.loadCsvFile(path);
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    grid.autoSizeColumns(10);
    grid.setFilteringEnabled(true);
    paint(grid);
    const double loadMs = ms(t);
    const int rows = grid.dataRowCount();
    if (grid.columnCount() <= kGuid)
        fail(QStringLiteral("%1 is not a User Mailboxes result").arg(path));

    t.restart();
    grid.sortByHeaderClick(kDisplayName);
    const double sortTextMs = ms(t);
    paint(grid);

    t.restart();
    grid.sortByHeaderClick(kItemCount);
    const double sortNumMs = ms(t);
    paint(grid);
    for (int r = 1; r < std::min(rows, 1000); ++r)
        if (grid.cellText(grid.resultsModel()->sourceRow(r - 1), kItemCount).toLongLong() >
            grid.cellText(grid.resultsModel()->sourceRow(r), kItemCount).toLongLong())
            fail(QStringLiteral("item counts are not in order"));

    t.restart();
    const std::vector<uint32_t> databases = grid.resultsModel()->filterValues(kDatabase);
    const double filterListMs = ms(t);
    if (databases.empty())
        fail(QStringLiteral("no database values"));

    t.restart();
    grid.applyFilter(kDatabase, grid.cellText(int(databases.front()), kDatabase));
    const double filterMs = ms(t);
    paint(grid);
    const int shownAfterFilter = grid.resultsModel()->rowCount();

    t.restart();
    grid.applyFilter(kDatabase, std::nullopt);
    const double filterClearMs = ms(t);
    paint(grid);

    t.restart();
    const std::vector<uint32_t> guids = grid.resultsModel()->filterValues(kGuid);
    const double filterListGuidMs = ms(t);

    t.restart();
    grid.openFilterPopup(kGuid);
    if (FilterPopup* popup = grid.filterPopup()) {
        popup->list()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    const double filterPopupGuidMs = ms(t);
    if (grid.filterPopup())
        grid.filterPopup()->close();
    QCoreApplication::processEvents();

    t.restart();
    grid.selectAllRows();
    const double selectAllMs = ms(t);
    t.restart();
    paint(grid);
    const double repaintMs = ms(t);

    // The list as an action builds it: UTF-8 from the stored cells, in display order.
    t.restart();
    const QByteArray identities =
        quoting::quotedArrayLinesUtf8(quoting::rowsOfModel(*grid.resultsModel(), grid.selectedRows()), {kGuid},
                                      quoting::QuoteKind::Double, {})
            .constFirst();
    const double identityListMs = ms(t);
    if (identities.count(',') != rows - 1 && rows > 0)
        fail(QStringLiteral("identity list has the wrong number of values"));

    const double peakBeforeActionMb = peakRssMb();

    // The delete action over every row but the connected archives (which the action refuses; an
    // administrator deselects them): its three quoted lists composed and commands3.ps1 written, as
    // the window does it (selected rows in display order, then the plan, then the file).
    t.restart();
    QVector<int> selected = grid.selectedRows();
    const double selectedRowsMs = ms(t);
    selected.removeIf([&](int row) { return grid.cellText(row, 6) == u"True" && grid.cellText(row, 10).isEmpty(); });
    t.restart();
    actions::ActionInput input;
    input.action = actions::BulkAction::D1;
    input.rows = quoting::rowsOfModel(*grid.resultsModel(), selected);
    const actions::ActionPlan plan = actions::planAction(input);
    const double actionPlanMs = selectedRowsMs + ms(t);
    double actionScriptMs = -1;
    try {
        envelope::RunFolder folder;
        folder.writeScript(envelope::ActionScript, QStringLiteral("EXSRV01.corp.example.com"), plan.scriptBody());
        actionScriptMs = selectedRowsMs + ms(t);
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    // The array line is held as UTF-8; counted there, since decoding it would add 80 MB to the peak.
    if (plan.bodyLines.isEmpty() || !plan.bodyLines.isUtf8(0) ||
        plan.bodyLines.utf8Line(0).count(',') < selected.size() - 1)
        fail(QStringLiteral("the delete action's lists are incomplete"));
    const double confirmMs = confirmScriptMs(plan);

    // The action menu's decision for the selection, many times over, as the right click makes it.
    t.restart();
    constexpr int decisions = 1000;
    actions::MenuState state = actions::MenuState::initial();
    const int current = grid.currentSourceRow();
    for (int i = 0; i < decisions; ++i) {
        actions::MenuInput menu;
        menu.selectedRowCount = grid.selectedRowCount();
        menu.header0 = grid.headerText(0);
        menu.currentRowCell = [&](int column) { return current >= 0 ? grid.cellText(current, column) : QString(); };
        if (const auto decided = actions::decideActionMenu(state, menu))
            state = *decided;
    }
    const double menuDecisionMs = ms(t) / decisions;

    const double fileMb = double(QFileInfo(path).size()) / 1e6;
    const double peakRssBeforeActionMb = peakBeforeActionMb;
    std::printf("{\"rows\":%d,\"file_mb\":%.1f,\"load_ms\":%.0f,\"sort_text_ms\":%.0f,\"sort_num_ms\":%.0f,"
                "\"filter_list_ms\":%.1f,\"filter_ms\":%.1f,\"select_all_ms\":%.2f,\"identity_list_ms\":%.0f,"
                "\"peak_rss_mb\":%.0f,\"baseline_rss_mb\":%.0f,\"filter_clear_ms\":%.1f,\"filter_list_guid_ms\":%.0f,"
                "\"filter_popup_guid_ms\":%.0f,\"repaint_ms\":%.1f,\"distinct_guids\":%zu,\"filtered_rows\":%d,"
                "\"action_script_ms\":%.0f,\"action_plan_ms\":%.0f,\"menu_decision_ms\":%.3f,"
                "\"peak_rss_after_action_mb\":%.0f,\"confirm_script_ms\":%.0f}\n",
                rows, fileMb, loadMs, sortTextMs, sortNumMs, filterListMs, filterMs, selectAllMs, identityListMs,
                peakRssBeforeActionMb, baselineRssMb, filterClearMs, filterListGuidMs, filterPopupGuidMs, repaintMs,
                guids.size(), shownAfterFilter, actionScriptMs, actionPlanMs, menuDecisionMs, peakRssMb(), confirmMs);
    std::fflush(stdout);
    measureSaveAndAudit(*grid.resultsModel(), kGuid);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    struct Target {
        QString csv;
        int rows = 0;
    };
    QList<Target> targets;
    bool keep = false;
    QString dir = QDir::tempPath();
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QStringLiteral("--rows") && i + 1 < args.size()) {
            bool ok = false;
            const int n = args.at(++i).toInt(&ok);
            if (!ok || n < 0)
                fail(QStringLiteral("--rows needs a count"));
            targets.append({QString(), n});
        } else if (a == QStringLiteral("--csv") && i + 1 < args.size()) {
            targets.append({args.at(++i), 0});
        } else if (a == QStringLiteral("--dir") && i + 1 < args.size()) {
            dir = args.at(++i);
        } else if (a == QStringLiteral("--keep")) {
            keep = true;
        } else {
            std::fprintf(stderr, "usage: velmaro-bench --rows N | --csv FILE ... [--keep] [--dir DIR]\n");
            return 2;
        }
    }
    if (targets.isEmpty()) {
        std::fprintf(stderr, "usage: velmaro-bench --rows N | --csv FILE ... [--keep] [--dir DIR]\n");
        return 2;
    }

    if (targets.size() > 1) {
        int status = 0;
        for (const Target& target : targets) {
            QStringList childArgs = target.csv.isEmpty()
                                        ? QStringList{QStringLiteral("--rows"), QString::number(target.rows)}
                                        : QStringList{QStringLiteral("--csv"), target.csv};
            childArgs << QStringLiteral("--dir") << dir;
            if (keep)
                childArgs << QStringLiteral("--keep");
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), childArgs);
            child.waitForFinished(-1);
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                status = 1;
        }
        return status;
    }

    const Target target = targets.front();
    if (!target.csv.isEmpty())
        return measure(target.csv);
    const QString path = QDir(dir).filePath(QStringLiteral("velmaro-bench-%1.csv").arg(target.rows));
    if (!writeMailboxCsv(path, target.rows))
        fail(QStringLiteral("cannot write %1").arg(path));
    const int status = measure(path);
    if (!keep)
        QFile::remove(path);
    return status;
}
