#include "run_report.h"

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
    request.log = [&window, &wsman, &whatIf, mode](const QString& chunk) {
        wsman.feed(chunk);
        if (mode == runs::RunMode::Test)
            whatIf.feed(chunk);
        window.log(chunk);
    };
    const runs::Outcome outcome = window.runs.run(request);

    const runs::OutcomeReport report =
        mode == runs::RunMode::Test
            ? runs::testRunReportFor(outcome, whatIf.count(), rows, wsman.found(), request.server)
            : runs::reportFor(outcome, successMessage, wsman.found(), request.server);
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
