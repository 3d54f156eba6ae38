// TForm1's action menu and the bulk actions on the selected rows.
#include "tform1.h"

#include "action_audit.h"
#include "audit_record.h"
#include "audit_report.h"
#include "bulk_actions.h"
#include "dialogs.h"
#include "export_progress.h"
#include "history_window.h"
#include "move_request_refusal.h"
#include "move_scripts.h"
#include "quoted_lists.h"
#include "results_grid.h"
#include "results_model.h"
#include "run_report.h"
#include "run_service.h"
#include "script_envelope.h"
#include "tform2.h"
#include "wait_bar.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

using actions::BulkAction;
using actions::MenuItem;

void TForm1::buildActionItems()
{
    // Items 0..7 go above the separator that leads the selection-mode and search items.
    const struct {
        QAction** item;
        const char* name;
    } items[] = {{&M2, "M2"}, {&E1, "E1"}, {&S2, "S2"}, {&M1, "M1"},
                 {&D1, "D1"}, {&E2, "E2"}, {&D2, "D2"}, {&R1, "R1"}};
    QAction* separator = PopupMenu1->actions().value(0);
    for (int i = 0; i < actions::MenuItemCount; ++i) {
        auto* action = new QAction(m_menu.captions[i], PopupMenu1);
        action->setObjectName(QString::fromLatin1(items[i].name));
        PopupMenu1->insertAction(separator, action);
        *items[i].item = action;
    }
    connect(M1, &QAction::triggered, this, &TForm1::M1Click);

    const std::pair<QAction*, BulkAction> bulk[] = {{M2, BulkAction::M2}, {E1, BulkAction::E1}, {S2, BulkAction::S2},
                                                    {D1, BulkAction::D1}, {E2, BulkAction::E2}, {D2, BulkAction::D2},
                                                    {R1, BulkAction::R1}};
    for (const auto& [item, action] : bulk)
        connect(item, &QAction::triggered, this, [this, action = action] { runBulkAction(action); });
    buildMonitorItems();
}

bool TForm1::PopupMenu1Popup()
{
    actions::MenuInput input;
    input.busy = isBusy();
    input.selectedRowCount = AdvStringGrid1->selectedRowCount();
    input.header0 = AdvStringGrid1->headerText(0);
    const int current = AdvStringGrid1->currentSourceRow();
    input.currentRowCell = [this, current](int column) {
        return current >= 0 && column < AdvStringGrid1->columnCount() ? AdvStringGrid1->cellText(current, column)
                                                                      : QString();
    };
    // A monitor's rows have items of their own; the bulk items keep their state for the next result.
    const std::optional<actions::MonitorKind> monitor =
        actions::monitorKindOf(input.header0, AdvStringGrid1->headerText(1));
    if (monitor) {
        if (input.busy || input.selectedRowCount < 1)
            return false;
        for (QAction* item : {M2, E1, S2, M1, D1, E2, D2, R1})
            item->setVisible(false);
        const auto shown = actions::monitorItems(*monitor, input.selectedRowCount);
        for (int i = 0; i < actions::MonitorActionCount; ++i)
            monitorItems[size_t(i)]->setVisible(shown[size_t(i)]);
        return true;
    }
    for (QAction* item : monitorItems)
        item->setVisible(false);
    const std::optional<actions::MenuState> state = actions::decideActionMenu(m_menu, input);
    if (!state)
        return false;
    m_menu = *state;
    QAction* const items[] = {M2, E1, S2, M1, D1, E2, D2, R1};
    for (int i = 0; i < actions::MenuItemCount; ++i) {
        items[i]->setVisible(m_menu.visible[i]);
        items[i]->setText(m_menu.captions[i]);
    }
    return true;
}

void TForm1::runBulkAction(BulkAction action)
{
    if (isBusy() || runs().isRunning())
        return;

    actions::ActionInput input;
    input.action = action;
    input.modes = m_menu.modes;
    input.rows = quoting::rowsOfModel(*AdvStringGrid1->resultsModel(), AdvStringGrid1->selectedRows());
    input.selectedRowCount = AdvStringGrid1->selectedRowCount();
    if (actions::asksForFolder(action))
        input.folder = dialogs()
                           .inputBox(actions::ExportFolderCaption, actions::ExportFolderPrompt, QString())
                           .value_or(QString());

    const QString server = ComboBox1->currentText();
    runActionPlan(
        actions::planAction(input),
        [&](runs::RunMode mode) {
            return actions::auditRecord(input, m_menu,
                                        {QDateTime::currentDateTimeUtc(), m_services.userPrincipalName, server, mode});
        },
        [this](const runs::Outcome& outcome) {
            // Rows left alone on purpose get a box of their own that names the reason, after the run's report.
            if (actions::refusedForExchange2010(outcome))
                dialogs().error(actions::exchange2010RefusalMessage());
        });
}

void TForm1::runActionPlan(const actions::ActionPlan& plan, const std::function<audit::Record(runs::RunMode)>& compose,
                           const std::function<void(const runs::Outcome&)>& afterRun)
{
    if (plan.kind == actions::ActionPlan::Kind::NoEffect)
        return;
    if (plan.kind == actions::ActionPlan::Kind::Refused) {
        dialogs().error(plan.error);
        return;
    }
    // A real run, or a test run of the same script with -WhatIf on its changing calls (test_run.h):
    // the rest of this function is one path for both.
    runs::RunMode mode = runs::RunMode::Real;
    if (plan.confirmation) {
        const QString server = ComboBox1->currentText();
        const RunAnswer answer =
            dialogs().confirmRun({*plan.confirmation, envelope::scriptPreview(server, plan.scriptBody()), plan.rowCount,
                                  true, server, plan.scriptBody()});
        if (answer == RunAnswer::Cancel)
            return;
        if (answer == RunAnswer::TestRun)
            mode = runs::RunMode::Test;
    }

    BtnStart->setEnabled(false);
    const QString waitText = mode == runs::RunMode::Test ? runs::testRunWaitText(plan.waitText) : plan.waitText;
    showWaitIndicator(waitText, true);

    runs::Request request;
    request.scriptName = envelope::ActionScript;
    request.server = ComboBox1->currentText();
    const envelope::ScriptBody body = plan.scriptBody(mode);
    request.body = [&body](const QString&) { return body; };
    request.needs = plan.needs(mode);
    request.progress = [this, &waitText](qint64 elapsed, qint64) {
        m_waitBar->setProgress(runs::progressText(waitText, elapsed));
    };
    // The wait indicator is painted before anything else happens.
    request.beforePolicyCall = [] { QCoreApplication::processEvents(); };
    request.beforeCapture = [this] { Memo1->clear(); };
    audit::Record record = compose(mode);
    ui::ScriptKeeper keeper(m_services.auditFile);
    keeper.watch(request);
    // What the run prints about its rows goes into the audit record.
    ui::RowWatch rowWatch(mode, plan.rowCount);
    const runs::Outcome outcome = ui::runAndReport({runs(), dialogs(),
                                                    [this, &rowWatch](const QString& chunk) {
                                                        rowWatch.feed(chunk);
                                                        appendLog(chunk);
                                                    },
                                                    [this] {
                                                        hideWaitIndicator();
                                                        BtnStart->setEnabled(true);
                                                    }},
                                                   request, plan.successMessage, mode, plan.rowCount);
    if (afterRun)
        afterRun(outcome);
    record.tally = rowWatch.tally();
    ui::recordRun(dialogs(), m_services.auditFile, std::move(record), outcome, &keeper);
    reloadHistory();
}

void TForm1::M2Click()
{
    runBulkAction(BulkAction::M2);
}
void TForm1::E1Click()
{
    runBulkAction(BulkAction::E1);
}
void TForm1::S2Click()
{
    runBulkAction(BulkAction::S2);
}
void TForm1::D1Click()
{
    runBulkAction(BulkAction::D1);
}
void TForm1::E2Click()
{
    runBulkAction(BulkAction::E2);
}
void TForm1::D2Click()
{
    runBulkAction(BulkAction::D2);
}
void TForm1::R1Click()
{
    runBulkAction(BulkAction::R1);
}

void TForm1::M1Click()
{
    if (isBusy() || runs().isRunning())
        return;
    if (AdvStringGrid1->selectedRowCount() == 0 || AdvStringGrid1->dataRowCount() == 0)
        return;
    const ResultsGrid& grid = *AdvStringGrid1;
    QStringList headers;
    for (int c = 0; c < grid.columnCount(); ++c)
        headers << grid.headerText(c);
    // Without GUIDs nothing could be moved; the menu offers the item only where the column exists.
    const auto mailboxes =
        moves::mailboxesToMove(headers, quoting::rowsOfModel(*grid.resultsModel(), grid.selectedRows()));
    if (!mailboxes)
        return;
    m_form2->setMailboxes(*mailboxes);
    m_form2->exec();
    reloadHistory(); // the move's runs were recorded
}
