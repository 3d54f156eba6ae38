#include "run_report.h"

#include "audit_record.h"
#include "dialogs.h"
#include "no_wsman.h"
#include "outcome.h"

#include <QCoreApplication>

namespace ui {

runs::Outcome runAndReport(const RunReport& window, runs::Request request, const QString& successMessage,
                           runs::RunMode mode, int rows)
{
    runs::NoWsmanWatch wsman;
    runs::WhatIfCounter whatIf;
    audit::RunTally tally;
    request.log = [&window, &wsman, &whatIf, &tally, mode](const QString& chunk) {
        wsman.feed(chunk);
        tally.feed(chunk);
        if (mode == runs::RunMode::Test)
            whatIf.feed(chunk);
        window.log(chunk);
    };
    const runs::Outcome outcome = window.runs.run(request);

    runs::OutcomeReport report =
        mode == runs::RunMode::Test
            ? runs::testRunReportFor(outcome, whatIf.count(), rows, wsman.found(), request.server)
            : runs::reportFor(outcome, successMessage, wsman.found(), request.server);
    // The user's Stop: the read-back (run in the script's finally) counted the rows done.
    if (outcome.stopped) {
        tally.finish();
        QString text = runs::testRunStoppedMessage();
        if (mode == runs::RunMode::Real && tally.tally()) {
            window.log(runs::stoppedLine(tally.tally()->done, tally.tally()->total));
            text = runs::stoppedMessage(tally.tally()->done, tally.tally()->total);
        } else if (mode == runs::RunMode::Real) {
            text = runs::stoppedMessage();
        }
        report = {runs::OutcomeReport::Box::Warning, text, false};
    }
    if (report.logReason)
        window.log(outcome.error);
    // An error is told at the moment it happens, while the wait indicator still shows; a success or
    // a warning once the window is back.
    const bool errorFirst = report.box == runs::OutcomeReport::Box::Error;
    if (errorFirst)
        runs::tell(window.dialogs, report);
    QCoreApplication::processEvents();
    window.restore();
    if (!errorFirst)
        runs::tell(window.dialogs, report);
    return outcome;
}

} // namespace ui
