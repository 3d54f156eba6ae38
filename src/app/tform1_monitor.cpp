// The move and export monitors: their State column, their auto refresh and their actions.
#include "tform1.h"

#include "cell_store.h"
#include "dialogs.h"
#include "monitor_rows.h"
#include "query_catalogue.h"
#include "quoted_lists.h"
#include "results_grid.h"
#include "results_model.h"
#include "run_service.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <chrono>

namespace {
const QString NoProgressMinutesKey = QStringLiteral("Monitor/NoProgressMinutes");
const QString AutoRefreshSecondsKey = QStringLiteral("Monitor/AutoRefreshSeconds");
namespace cols = queries::monitor_columns;
} // namespace

void TForm1::buildMonitorItems()
{
    // After R1, before the separator that leads the selection-mode and search items.
    static const char* const names[] = {"MS1", "MR1", "MH1", "MB1", "MP1"};
    QAction* separator = PopupMenu1->actions().value(actions::MenuItemCount);
    for (int i = 0; i < actions::MonitorActionCount; ++i) {
        const auto action = static_cast<actions::MonitorAction>(i);
        auto* item = new QAction(actions::monitorCaption(action), PopupMenu1);
        item->setObjectName(QString::fromLatin1(names[i]));
        item->setVisible(false);
        PopupMenu1->insertAction(separator, item);
        monitorItems[size_t(i)] = item;
        connect(item, &QAction::triggered, this, [this, action] { runMonitorAction(action); });
    }

    // The threshold of "No progress" is a setting; a value below one minute is not taken.
    const int minutes = QSettings().value(NoProgressMinutesKey, 30).toInt();
    if (minutes >= 1)
        m_progress.setNoProgressAfter(std::chrono::minutes(minutes));
    // So is the auto refresh's interval, which the policy never lets below a minute.
    m_autoRefresh.setInterval(std::chrono::seconds(QSettings().value(AutoRefreshSecondsKey, 120).toInt()));
    const auto interval = m_autoRefresh.interval().count();
    CBAutoRefresh->setToolTip(interval == 60 ? QStringLiteral("Refresh the monitor shown every minute")
                              : interval % 60 == 0
                                  ? QStringLiteral("Refresh the monitor shown every %1 minutes").arg(interval / 60)
                                  : QStringLiteral("Refresh the monitor shown every %1 seconds").arg(interval));
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &TForm1::refreshTimerTick);
}

void TForm1::fillMonitorStates(CellStore& store)
{
    const monitor::StateCounts counts = monitor::fillStates(store, m_progress, m_clock());
    if (counts.throttled > 0)
        appendLog(QStringLiteral("%1 request(s) Throttled. ").arg(counts.throttled) + monitor::throttledExplanation());
    if (counts.noProgress > 0)
        appendLog(QStringLiteral("%1 request(s) with No progress: bytes, percentage and last update unchanged for %2 "
                                 "minutes or more.")
                      .arg(counts.noProgress)
                      .arg(std::chrono::duration_cast<std::chrono::minutes>(m_progress.noProgressAfter()).count()));
}

void TForm1::CBAutoRefreshClick()
{
    armAutoRefresh();
}

void TForm1::armAutoRefresh()
{
    if (!CBAutoRefresh->isChecked() || !queries::isMonitor(ShownKind)) {
        m_refreshTimer->stop();
        return;
    }
    m_refreshTimer->start(std::chrono::milliseconds(m_autoRefresh.nextWait()));
}

void TForm1::refreshTimerTick()
{
    if (!CBAutoRefresh->isChecked() || !queries::isMonitor(ShownKind))
        return;
    // Never beside another run: the refresh waits for it to end.
    if (!m_autoRefresh.mayStart(isBusy() || runs().isRunning())) {
        m_refreshTimer->start(std::chrono::milliseconds(monitor::AutoRefresh::BusyRetry));
        return;
    }
    const bool refused = runQuery(ShownKind, true);
    m_autoRefresh.finished(refused);
    if (refused)
        appendLog(QStringLiteral("Exchange refused the refresh for your shell limit or budget; the next one waits %1 "
                                 "seconds.")
                      .arg(m_autoRefresh.nextWait().count()));
    armAutoRefresh();
}

void TForm1::runMonitorAction(actions::MonitorAction action)
{
    if (isBusy() || runs().isRunning())
        return;
    const std::optional<actions::MonitorKind> kind =
        actions::monitorKindOf(AdvStringGrid1->headerText(0), AdvStringGrid1->headerText(1));
    if (!kind)
        return;
    actions::MonitorInput input;
    input.action = action;
    input.kind = *kind;
    input.rows = quoting::rowsOfModel(*AdvStringGrid1->resultsModel(), AdvStringGrid1->selectedRows());
    if (input.rows.count < 1)
        return;

    using actions::MonitorAction;
    if (action == MonitorAction::Suspend) {
        // Rows Exchange would refuse are named before anything is asked.
        const actions::ActionPlan check = actions::planMonitorAction(input);
        if (check.kind == actions::ActionPlan::Kind::Refused) {
            dialogs().error(check.error);
            return;
        }
        const std::optional<QString> comment =
            dialogs().inputBox(actions::SuspendCommentCaption, actions::SuspendCommentPrompt, QString());
        if (!comment)
            return;
        input.comment = *comment;
    } else if (action == MonitorAction::SetBadItemLimit) {
        const std::optional<QString> limit =
            dialogs().inputBox(actions::BadItemLimitCaption, actions::BadItemLimitPrompt, QString());
        if (!limit)
            return;
        input.limit = *limit;
    } else if (action == MonitorAction::SaveReport) {
        if (input.rows.count != 1)
            return;
        const QString proposed =
            QDir::home().filePath(input.rows.cell(0, cols::Name).trimmed() + QStringLiteral(" report.xml"));
        const std::optional<QString> path =
            dialogs().saveFileName(actions::SaveReportCaption, proposed, QStringLiteral("XML files (*.xml)"));
        if (!path || path->isEmpty())
            return;
        input.reportPath = QDir::toNativeSeparators(*path);
    }

    const QString server = ComboBox1->currentText();
    runActionPlan(actions::planMonitorAction(input), [&](runs::RunMode mode) {
        return actions::monitorAuditRecord(input, QDateTime::currentDateTimeUtc(), m_services.userPrincipalName, server,
                                           mode);
    });
}
