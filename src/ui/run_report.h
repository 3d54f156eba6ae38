#pragma once

#include "run_service.h"
#include "test_run.h"

#include <QString>

#include <functional>

class Dialogs;

namespace ui {

// What a window hands the tail of an action run: where the log goes and how it gets itself back.
struct RunReport {
    runs::RunService& runs;
    Dialogs& dialogs;
    // Takes each chunk of the run's output, and the reason when the report sends the user to the log.
    std::function<void(const QString&)> log;
    // Puts the window back (wait indicator hidden, controls enabled) before any box shows.
    std::function<void()> restore;
};

// The tail an action run and the move submission share: runs the request with a log callback that
// also watches for PowerShell without a WSMan client, lets waiting events through, restores the
// window and reports the outcome (runs::reportFor): an error box (its reason also in the log) before
// the window is restored, the success message or a warning after. The request's own log callback is
// replaced. A test run (its script with -WhatIf, test_run.h) counts the "What if:" lines of its
// output and reports runs::testRunReportFor over the rows instead of the success message.
runs::Outcome runAndReport(const RunReport& window, runs::Request request, const QString& successMessage,
                           runs::RunMode mode = runs::RunMode::Real, int rows = 0);

} // namespace ui
