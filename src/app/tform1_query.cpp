// The query run: the Execute button, and the rules that tie the scope controls to the query kind.
#include "tform1.h"

#include "cell_store.h"
#include "command_check.h"
#include "dialogs.h"
#include "export_progress.h"
#include "no_wsman.h"
#include "outcome.h"
#include "query_catalogue.h"
#include "quoting.h"
#include "results_grid.h"
#include "run_service.h"
#include "script_envelope.h"
#include "wait_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

void TForm1::BtnStartClick()
{
    // The button is disabled during any run; a call that still arrives then is ignored.
    if (runs().isRunning())
        return;
    runQuery(ComboBox2->currentIndex(), false);
}

bool TForm1::runQuery(int kind, bool automatic)
{
    const bool monitor = queries::isMonitor(kind);
    // Executing the monitor shown again is a refresh of it: the view and the memory stay.
    const bool refresh =
        monitor && kind == ShownKind && AdvStringGrid1->headerText(0) == queries::firstColumnHeader(kind);
    if (!refresh) {
        if (AdvStringGrid1->isRowSelectionMode())
            AdvStringGrid1->unselectDisplayRows(0, LastUnselectedRow);
        Records_found->setText(QStringLiteral("Items count: 0"));
    }

    const QString server = ComboBox1->currentText();
    if ((!automatic && ComboBox2->currentText().isEmpty()) || server.isEmpty()) {
        if (automatic)
            appendLog(QStringLiteral("Auto refresh: no Exchange server is chosen."));
        else
            dialogs().warning(QStringLiteral("Please, specify your query and Exchange server name!"));
        return false;
    }
    // The server name stands unquoted in the script, so a name with blanks or quotes would change it.
    if (!quoting::isHostName(server)) {
        const QString text = QStringLiteral("\"%1\" is not a valid Exchange server name. A server name may hold only "
                                            "letters, digits, hyphens, underscores and dots.")
                                 .arg(server);
        if (automatic)
            appendLog(text);
        else
            dialogs().warning(text);
        return false;
    }

    BtnStart->setEnabled(false);
    const QString waitText =
        automatic ? QStringLiteral("Refreshing the monitor...") : QStringLiteral("Executing your query...");
    showWaitIndicator(waitText, true);
    if (!refresh) {
        AdvStringGrid1->resetGrid();
        m_progress.clear();
    }

    queries::QueryInputs inputs;
    inputs.kind = kind;
    inputs.server = server;
    inputs.ou = CBOU->currentText();
    inputs.allServers = CBAllServers->isChecked();
    inputs.userDomain = UserDomain;
    const QString queryName = queries::queryKindNames().value(kind);

    bool failed = false;
    bool noSession = false;
    bool stopped = false;
    bool stoppedByUser = false;
    bool limitRefused = false;
    QString missingNeed;
    bool emptied = false;
    runs::NoWsmanWatch wsman;
    if (!queries::firstColumnHeader(inputs.kind).isEmpty()) {
        runs::Request request;
        request.scriptName = envelope::QueryScript;
        request.server = server;
        // A kind whose cmdlets come with a role asks the session for them first (command_check.h).
        request.needs = queries::queryNeeds(kind);
        request.body = [&inputs, &request](const QString& folder) {
            inputs.tmpDir = folder;
            return runs::commandCheckLines(request.needs) + QStringList{queries::composeQuery(inputs)};
        };
        request.resultName = envelope::QueryResult;
        request.beforePolicyCall = [this] { Memo1->clear(); };
        request.afterPolicyCall = [this] {
            appendLog(QStringLiteral("Please wait. Running the powershell script..."));
        };
        QString output;
        request.log = [this, &wsman, &output, monitor](const QString& chunk) {
            wsman.feed(chunk);
            if (monitor)
                output += chunk;
            appendLog(chunk);
        };
        // The elapsed time, and the rows Export-Csv has written so far where the query streams into it.
        request.progress = [this, &waitText](qint64 elapsed, qint64 rows) {
            m_waitBar->setProgress(runs::progressText(waitText, elapsed, rows));
        };
        request.loadResult = [this, &queryName, &emptied, kind, monitor, refresh](const QString& results) {
            ShownQuery = queryName;
            ShownKind = kind;
            if (envelope::FileSizeOf(results) > 10) {
                if (monitor)
                    AdvStringGrid1->reloadCsvFile(results, queries::monitor_columns::Guid,
                                                  [this](CellStore& store) { fillMonitorStates(store); });
                else
                    AdvStringGrid1->loadCsvFile(results);
            } else if (refresh) {
                // No rows: every request has gone, if the run ends well (a refused run keeps the rows).
                emptied = true;
            }
            if (!refresh)
                AdvStringGrid1->autoSizeColumns(10);
            AdvStringGrid1->setFilteringEnabled(true);
        };
        // PowerShell's own failures show in the log and as an empty grid; only our side's are boxed.
        const runs::Outcome outcome = runs().run(request);
        if (emptied && outcome.status == runs::Outcome::Status::Succeeded) {
            AdvStringGrid1->resetGrid();
            m_progress.clear();
        }
        noSession = runs::sessionNotOpened(outcome);
        stoppedByUser = outcome.stopped;
        stopped = stoppedByUser || runs::scriptStopped(outcome);
        missingNeed = outcome.missingNeed;
        limitRefused =
            monitor && outcome.status != runs::Outcome::Status::Succeeded && monitor::isShellLimitOrBudgetError(output);
        if (outcome.status == runs::Outcome::Status::Failed && !noSession) {
            failed = true;
            // The box sends the user to the log, so the reason is written there.
            appendLog(outcome.error);
            if (!automatic)
                dialogs().error(QStringLiteral("There was an error while executing the query!\nPlease, see the "
                                               "powershell log for more information."));
        }
    }

    BtnStart->setEnabled(true);
    hideWaitIndicator();
    LoadedRowCount = AdvStringGrid1->dataRowCount();
    // After an error "no results" reads truer than a count of 0, which would claim an empty result.
    Records_found->setText(failed || stopped ? QStringLiteral("Items count: no results")
                                             : QStringLiteral("Items count: ") + QString::number(LoadedRowCount));
    // A monitor the session refused shows nothing, so there is nothing to refresh.
    if (!missingNeed.isEmpty() && !refresh)
        ShownKind = -1;
    // The auto refresh offers itself while a monitor is shown.
    CBAutoRefresh->setEnabled(queries::isMonitor(ShownKind));
    if (!CBAutoRefresh->isEnabled())
        CBAutoRefresh->setChecked(false);
    // A refresh by hand starts the wait afresh; another result stops it (the tick re-arms its own).
    if (!automatic)
        armAutoRefresh();
    QString warning;
    // Without a WSMan client every query fails the same way; the empty grid alone would not say why.
    if (wsman.found())
        warning = runs::noWsmanClientMessage();
    else if (!missingNeed.isEmpty()) {
        // The session lacks the monitor's cmdlets: one box names the role, and nothing is loaded.
        const QString role = runs::grantingRole(missingNeed);
        const QString text =
            QStringLiteral("%1 needs the \"%2\" role: the Exchange session on %3 has no %4.\nBy default no role "
                           "group holds that role; ask for it to be added to one of yours.")
                .arg(queryName, role.isEmpty() ? QStringLiteral("Mailbox Import Export") : role, server, missingNeed);
        if (automatic)
            appendLog(text);
        else
            dialogs().information(text);
    } else if (noSession)
        warning = runs::sessionNotOpenedMessage(server);
    else if (stoppedByUser) {
        if (automatic)
            appendLog(runs::queryWasStoppedMessage());
        else
            dialogs().information(runs::queryWasStoppedMessage());
    } else if (stopped)
        warning = runs::queryStoppedMessage();
    if (!warning.isEmpty()) {
        if (automatic)
            appendLog(warning);
        else
            dialogs().warning(warning);
    }
    return limitRefused;
}

void TForm1::ComboBox2Select()
{
    const queries::ScopeRules rules = queries::scopeRules(ComboBox2->currentIndex(), CBOU->currentText());
    ComboBox1->setEnabled(rules.serverBox);
    CBAllServers->setEnabled(rules.allServersBox);
    if (rules.clearOu)
        CBOU->setEditText(QString());
    CBOU->setEnabled(rules.ouBox);
    BtnOU->setEnabled(rules.ouBox);
}

void TForm1::CBAllServersClick()
{
    ComboBox1->setEnabled(!CBAllServers->isChecked());
}
