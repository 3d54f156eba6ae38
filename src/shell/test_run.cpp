#include "test_run.h"

namespace runs {

namespace {
constexpr QStringView Marker = u"What if:";
}

QString whatIfSwitch(RunMode mode)
{
    return mode == RunMode::Test ? QStringLiteral(" -WhatIf") : QString();
}

void WhatIfCounter::feed(QStringView chunk)
{
    for (const QChar c : chunk) {
        if (c == u'\n') {
            m_line.clear();
            m_decided = false;
            continue;
        }
        if (m_decided)
            continue;
        m_line.append(c);
        if (!Marker.startsWith(m_line)) {
            m_decided = true;
        } else if (m_line.size() == Marker.size()) {
            ++m_count;
            m_decided = true;
        }
    }
}

QString testRunWaitText(const QString& waitText)
{
    return QStringLiteral("Test run (nothing is changed): ") + waitText;
}

QString testRunNothingChangedLine()
{
    return QStringLiteral("This was a test run: nothing was changed.");
}

QString testRunStoppedMessage()
{
    return QStringLiteral("The test run was stopped before its end.\n") + testRunNothingChangedLine();
}

QString testRunFinishedMessage(int wouldChange, int rows)
{
    return QStringLiteral("Test run finished: nothing was changed.\nRows it would change: %1 of %2.")
        .arg(wouldChange)
        .arg(rows);
}

OutcomeReport testRunReportFor(const Outcome& outcome, int whatIfLines, int rows, bool noWsmanClient,
                               const QString& server)
{
    if (outcome.status != Outcome::Status::Succeeded) {
        OutcomeReport report = reportFor(outcome, QString(), noWsmanClient, server);
        if (!report.text.isEmpty())
            report.text = testRunNothingChangedLine() + u'\n' + report.text;
        return report;
    }
    using Box = OutcomeReport::Box;
    return {whatIfLines == rows ? Box::Information : Box::Warning, testRunFinishedMessage(whatIfLines, rows), false};
}

} // namespace runs
