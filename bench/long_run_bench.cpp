// velmaro-long-run-bench [--runs N] [--scale F] [--stop-after S]
//
// A long query on the simulated organisation with Exchange's time per call: the OU "Bulk" of
// `gen-org --large-ou` (1,500 mailboxes) listed as "User Mailboxes" by OU, one Get-MailboxStatistics
// per mailbox streaming into Export-Csv, through the run service as the window runs it. Prints JSON
// lines:
//   first_figure   from run() to the wait bar's first figure (elapsed time), and to the first row count
//   overhead       whole runs with the progress reading (the result file read at every poll) and
//                  without, alternated, N of each; the difference as a share of the run
//   stop           from the Stop request to the end of the run, after S seconds, N times; and the
//                  shells the organisation still counts open afterwards
// Needs the simulator built (tools/exchange-sim/build) and is run from the build tree: it finds the
// source tree through VELMARO_SOURCE_DIR or its own location.

#include "export_progress.h"
#include "query_catalogue.h"
#include "run_service.h"
#include "script_envelope.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "velmaro-long-run-bench: %s\n", qPrintable(message));
    std::exit(1);
}

struct Run {
    runs::Outcome outcome;
    double totalMs = 0;
    double firstFigureMs = -1; // run() to the first progress call
    double firstRowsMs = -1;   // run() to the first call with rows > 0
    qint64 lastRows = -1;
    double readingMs = 0; // time spent in the progress calls, the result file's reading included
    int ticks = 0;
    double stopToEndMs = -1;
};

Run query(runs::RunService& service, bool progress, double stopAfterMs = -1)
{
    Run run;
    QString folder; // the run's private folder, once the body is composed
    runs::Request request;
    request.scriptName = envelope::QueryScript;
    request.server = QStringLiteral("EXSRV01");
    request.body = [&folder](const QString& runFolder) {
        folder = runFolder;
        queries::QueryInputs in;
        in.kind = 2; // User Mailboxes
        in.server = QStringLiteral("EXSRV01");
        in.ou = QStringLiteral("OU=Bulk,DC=corp,DC=example,DC=com");
        in.tmpDir = runFolder;
        return envelope::ScriptBody(QStringList{queries::composeQuery(in)});
    };
    request.resultName = envelope::QueryResult;
    request.loadResult = [](const QString&) {};
    QElapsedTimer clock;
    QString shown; // what the wait bar would show
    // The run service reads the file just before each call, out of this program's sight; the same
    // reading is done once more here on a counter of its own and timed, which is its cost per poll.
    std::optional<runs::ExportRowCounter> again;
    if (progress)
        request.progress = [&](qint64 elapsed, qint64 rows) {
            QElapsedTimer reading;
            reading.start();
            if (!again && !folder.isEmpty())
                again.emplace(QDir(folder).filePath(envelope::QueryResult));
            if (again && QFileInfo::exists(QDir(folder).filePath(envelope::QueryResult)))
                again->update();
            run.readingMs += reading.nsecsElapsed() / 1e6;
            ++run.ticks;
            if (run.firstFigureMs < 0)
                run.firstFigureMs = clock.nsecsElapsed() / 1e6;
            if (rows > 0 && run.firstRowsMs < 0)
                run.firstRowsMs = clock.nsecsElapsed() / 1e6;
            run.lastRows = rows;
            shown = runs::progressText(QStringLiteral("Executing your query..."), elapsed, rows);
        };
    QElapsedTimer sinceStop;
    QTimer stopper;
    if (stopAfterMs >= 0) {
        stopper.setSingleShot(true);
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            sinceStop.start();
            service.requestStop();
        });
    }
    clock.start();
    if (stopAfterMs >= 0)
        stopper.start(static_cast<int>(stopAfterMs));
    run.outcome = service.run(request);
    run.totalMs = clock.nsecsElapsed() / 1e6;
    if (sinceStop.isValid())
        run.stopToEndMs = sinceStop.nsecsElapsed() / 1e6;
    return run;
}

double mean(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

QString numbers(const std::vector<double>& v)
{
    QStringList parts;
    for (double x : v)
        parts << QString::number(x, 'f', 0);
    return u'[' + parts.join(u',') + u']';
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runsEach = 2;
    QString scale = QStringLiteral("0.5");
    double stopAfter = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--runs")
            runsEach = args[i + 1].toInt();
        else if (args[i] == u"--scale")
            scale = args[i + 1];
        else if (args[i] == u"--stop-after")
            stopAfter = args[i + 1].toDouble();
        else
            fail(QStringLiteral("unknown argument ") + args[i]);
    }
    QString source = qEnvironmentVariable("VELMARO_SOURCE_DIR");
    if (source.isEmpty())
        source = QStringLiteral(VELMARO_SOURCE_DIR_DEFAULT);
    const QString sim = source + QStringLiteral("/tools/exchange-sim");

    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("org.json"));
    if (QProcess::execute(sim + QStringLiteral("/gen-org"), {QStringLiteral("--large-ou"), state}) != 0)
        fail(QStringLiteral("gen-org --large-ou failed"));
    qputenv("EXCHANGE_SIM_STATE", state.toLocal8Bit());
    qputenv("EXCHANGE_SIM_COSTS", (QStringLiteral("exchange,*x") + scale).toLocal8Bit());
    qputenv("PATH", (sim + QStringLiteral("/bin:") + qEnvironmentVariable("PATH")).toLocal8Bit());
    qputenv("TMP", dir.path().toLocal8Bit());
    qputenv("HOME", dir.path().toLocal8Bit());
    qunsetenv("EXCHANGE_SIM_JOURNAL");
    qunsetenv("EXCHANGE_SIM_FAULT");

    runs::RunService service;
    std::vector<double> with, without, first, firstRows, stops, readingShare;
    for (int i = 0; i < runsEach; ++i) {
        // Alternated, so a change in the machine's load falls on both.
        for (const bool progress : {i % 2 == 0, i % 2 != 0}) {
            const Run r = query(service, progress);
            if (!r.outcome.succeeded())
                fail(QStringLiteral("the query failed: ") + r.outcome.error);
            (progress ? with : without).push_back(r.totalMs);
            if (progress) {
                first.push_back(r.firstFigureMs);
                firstRows.push_back(r.firstRowsMs);
                readingShare.push_back(r.readingMs / r.totalMs * 100.0);
                std::printf("{\"bench\":\"reading\",\"polls\":%d,\"reading_ms\":%.1f,\"run_ms\":%.0f,\"rows\":%lld}\n",
                            r.ticks, r.readingMs, r.totalMs, static_cast<long long>(r.lastRows));
            }
        }
    }
    const double overhead = (mean(with) - mean(without)) / mean(without) * 100.0;
    std::printf("{\"bench\":\"first_figure\",\"scale\":%s,\"first_figure_ms\":%s,\"first_rows_ms\":%s}\n",
                qPrintable(scale), qPrintable(numbers(first)), qPrintable(numbers(firstRows)));
    std::printf("{\"bench\":\"overhead\",\"with_progress_ms\":%s,\"without_ms\":%s,\"overhead_percent\":%.2f,"
                "\"reading_percent\":%.3f}\n",
                qPrintable(numbers(with)), qPrintable(numbers(without)), overhead, mean(readingShare));

    for (int i = 0; i < runsEach + 1; ++i) {
        const Run r = query(service, true, stopAfter * 1000);
        if (!r.outcome.stopped)
            fail(QStringLiteral("the run was not stopped: ") + r.outcome.error);
        stops.push_back(r.stopToEndMs);
    }
    QFile sessions(state + QStringLiteral(".sessions"));
    const qsizetype open =
        sessions.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(sessions.readAll()).array().size() : 0;
    std::printf(
        "{\"bench\":\"stop\",\"stop_after_s\":%.1f,\"stop_to_end_ms\":%s,\"max_ms\":%.0f,\"sessions_open\":%lld}\n",
        stopAfter, qPrintable(numbers(stops)), *std::max_element(stops.begin(), stops.end()),
        static_cast<long long>(open));
    return 0;
}
