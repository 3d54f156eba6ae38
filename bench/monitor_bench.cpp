// velmaro-monitor-bench [--rows N]
//
// A monitor refresh as the main window does it, on the offscreen platform: a move monitor's
// Export-Csv file of N requests (default 100,000) in the mix of states a migration shows is loaded
// into a shown grid with its State column filled (the first look), the user sorts by name, filters
// on a status and selects 1,000 rows, and the next refresh's file (the moving requests a step
// further) is loaded keeping all of that (ResultsGrid::reloadCsvFile with monitor::fillStates). The
// refresh runs on the window's thread, so its time is how long the window cannot answer. One JSON
// line: first_load_ms, refresh_ms, the rows shown and selected after it, peak memory.

#include "dialogs.h"
#include "monitor_rows.h"
#include "peak_rss.h"
#include "query_catalogue.h"
#include "results_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class SilentDialogs final : public Dialogs {
public:
    void error(const QString&) override {}
    void warning(const QString&) override {}
    void information(const QString&) override {}
    RunAnswer confirmRun(const RunConfirmation&) override { return RunAnswer::Cancel; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&, QString*) override
    {
        return {};
    }
};

// Row i of the monitor at refresh `step`: most requests move, some stall, stand still, fail or are done.
QByteArray row(int i, int step)
{
    const char* status = "InProgress";
    const char* detail = "CopyingMessages";
    int percent = 10 + (i % 80);
    switch (i % 10) {
    case 0:
        detail = "StalledDueToTarget_MdbReplication";
        break;
    case 1:
        status = "Failed";
        detail = "FailedOther";
        break;
    case 2:
        status = "Completed";
        detail = "Completed";
        percent = 100;
        break;
    case 3:
        status = "Queued";
        detail = "Queued";
        percent = 0;
        break;
    case 4:
        break; // stands still
    default:
        percent = std::min(94, percent + step);
    }
    const QByteArray guid = QByteArray::number(i).rightJustified(12, '0');
    return "\"\",\"User " + QByteArray::number(i) + "\",\"user" + QByteArray::number(i) +
           "\",\"Rebalance 2026-12\",\"" + status + "\",\"" + detail + "\",\"" + QByteArray::number(percent) + "\",\"" +
           QByteArray::number(percent * 0.03, 'f', 2) + "\",\"" + QByteArray::number(percent * 40) +
           "\",\"4000\",\"0\",\"0\",\"DB" + QByteArray::number(i % 40) + "\",\"DB" + QByteArray::number((i + 1) % 40) +
           "\",\"12/13/2026 10:" + QByteArray::number(10 + (i % 10 == 4 ? 0 : step)) +
           ":00 AM\",\"\",\"00000000-0000-0000-0000-" + guid + "\"\r\n";
}

void writeMonitor(const QString& path, int rows, int step)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::exit(2);
    file.write("\"State\",\"DisplayName\",\"Alias\",\"BatchName\",\"Status\",\"StatusDetail\",\"PercentComplete\","
               "\"BytesTransferred (GB)\",\"ItemsTransferred\",\"TotalMailboxItemCount\",\"BadItemsEncountered\","
               "\"LargeItemsEncountered\",\"SourceDatabase\",\"TargetDatabase\",\"LastUpdateTimestamp\",\"Message\","
               "\"ExchangeGuid\"\r\n");
    for (int i = 0; i < rows; ++i)
        file.write(row(i, step));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 100000;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rows")); at >= 0 && at + 1 < args.size())
        rows = args.at(at + 1).toInt();

    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.csv"));
    const QString second = dir.filePath(QStringLiteral("second.csv"));
    writeMonitor(first, rows, 0);
    writeMonitor(second, rows, 5);

    SilentDialogs dialogs;
    ResultsGrid grid(dialogs);
    grid.resize(1100, 500);
    grid.show();
    QApplication::processEvents();
    monitor::ProgressMemory memory;
    QDateTime now = QDateTime::currentDateTimeUtc();
    const auto fill = [&memory, &now](CellStore& store) { monitor::fillStates(store, memory, now); };
    namespace cols = queries::monitor_columns;

    QElapsedTimer clock;
    clock.start();
    grid.reloadCsvFile(first, cols::Guid, fill);
    grid.setFilteringEnabled(true);
    QApplication::processEvents();
    const qint64 firstMs = clock.elapsed();

    grid.sortByHeaderClick(cols::Name);
    grid.applyFilter(cols::Status, QStringLiteral("InProgress"));
    grid.selectionModel()->select(
        QItemSelection(grid.resultsModel()->index(100, 0), grid.resultsModel()->index(1099, grid.columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
    const int selectedBefore = int(grid.selectedRows().size());

    now = now.addSecs(120);
    clock.restart();
    grid.reloadCsvFile(second, cols::Guid, fill);
    QApplication::processEvents();
    const qint64 refreshMs = clock.elapsed();

    std::printf("{\"rows\": %d, \"first_load_ms\": %lld, \"refresh_ms\": %lld, \"shown_after\": %d, "
                "\"selected_before\": %d, \"selected_after\": %d, \"peak_rss_mb\": %.1f}\n",
                rows, static_cast<long long>(firstMs), static_cast<long long>(refreshMs),
                grid.resultsModel()->rowCount(), selectedBefore, int(grid.selectedRows().size()), peakRssMb());
    return 0;
}
