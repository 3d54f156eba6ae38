#include "save_audit_bench.h"

#include "audit_file.h"
#include "csv_writer.h"
#include "results_model.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A field of /proc/self/status in MB ("VmRSS", "VmHWM"), or -1.
double statusMb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key) && line.size() > qsizetype(qstrlen(key)) && line[qstrlen(key)] == ':')
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Starts a new peak: writing 5 to clear_refs sets VmHWM to the current VmRSS.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

double elapsedMs(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

audit::Record actionRecord(const ResultsModel& model, int guidColumn, int rows)
{
    audit::Record r;
    r.time = QDateTime::currentDateTimeUtc();
    r.user = QStringLiteral("jsmith@corp.example.com");
    r.server = QStringLiteral("EXSRV01.corp.example.com");
    r.action = QStringLiteral("Delete mailboxes");
    r.item = QStringLiteral("D1");
    QJsonArray guids, names;
    for (int i = 0; i < rows; ++i) {
        guids.append(model.cellText(model.sourceRow(i), guidColumn));
        names.append(model.cellText(model.sourceRow(i), 0));
    }
    r.rows.insert(QStringLiteral("$mailboxes"), guids);
    r.rows.insert(QStringLiteral("$mailbases"), names);
    r.rowCount = rows;
    r.scriptSha256 = QByteArray(64, 'f');
    r.status = QStringLiteral("succeeded");
    r.exitCode = 0;
    r.tally = audit::RowTally{rows, rows, {}};
    return r;
}

} // namespace

void measureSaveAndAudit(ResultsModel& model, int guidColumn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.csv"));

    // The file's own order first: the cells are read in the order they lie in memory.
    const int sortColumn = model.sortColumn();
    const Qt::SortOrder sortOrder = model.sortOrder();
    model.sort(-1);
    QElapsedTimer t;
    t.start();
    if (csv::saveShownRows(model, path)) {
        std::fprintf(stderr, "velmaro-bench: save failed\n");
        std::exit(1);
    }
    const double fileOrderMs = elapsedMs(t);
    QFile::remove(path);
    model.sort(sortColumn, sortOrder);

    // Free heap pages go back first, so the save's own memory shows in the peak, not reused pages.
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const double rssBefore = statusMb("VmRSS");
    const bool peakReset = resetPeak();
    t.restart();
    const std::optional<QString> failed = csv::saveShownRows(model, path);
    const double saveMs = elapsedMs(t);
    const double extraMb = peakReset ? statusMb("VmHWM") - rssBefore : -1;
    if (failed) {
        std::fprintf(stderr, "velmaro-bench: save failed: %s\n", qPrintable(*failed));
        std::exit(1);
    }
    const double fileMb = double(QFileInfo(path).size()) / 1e6;
    QFile::remove(path);

    const QString auditPath = dir.filePath(QStringLiteral("audit.jsonl"));
    const audit::Record typical = actionRecord(model, guidColumn, std::min(100, model.rowCount()));
    constexpr int appends = 200;
    t.restart();
    for (int i = 0; i < appends; ++i)
        if (audit::appendRecord(auditPath, typical)) {
            std::fprintf(stderr, "velmaro-bench: audit append failed\n");
            std::exit(1);
        }
    const double appendMs = elapsedMs(t) / appends;

    const audit::Record everyRow = actionRecord(model, guidColumn, model.rowCount());
    t.restart();
    audit::appendRecord(auditPath, everyRow);
    const double appendAllMs = elapsedMs(t);

    std::printf("{\"rows\":%d,\"save_csv_ms\":%.0f,\"save_csv_file_order_ms\":%.0f,\"save_csv_file_mb\":%.1f,\"save_"
                "csv_extra_rss_mb\":%.1f,"
                "\"audit_append_ms\":%.3f,\"audit_append_all_rows_ms\":%.0f}\n",
                model.rowCount(), saveMs, fileOrderMs, fileMb, extraMb, appendMs, appendAllMs);
    std::fflush(stdout);
}
