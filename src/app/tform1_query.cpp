// The query run: the Execute button, and the rules that tie the scope controls to the query kind.
#include "tform1.h"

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

    if (AdvStringGrid1->isRowSelectionMode())
        AdvStringGrid1->unselectDisplayRows(0, LastUnselectedRow);
    Records_found->setText(QStringLiteral("Items count: 0"));

    const QString server = ComboBox1->currentText();
    if (ComboBox2->currentText().isEmpty() || server.isEmpty()) {
        dialogs().warning(QStringLiteral("Please, specify your query and Exchange server name!"));
        return;
    }
    // The server name stands unquoted in the script, so a name with blanks or quotes would change it.
    if (!quoting::isHostName(server)) {
        dialogs().warning(QStringLiteral("\"%1\" is not a valid Exchange server name. A server name may hold only "
                                         "letters, digits, hyphens, underscores and dots.")
                              .arg(server));
        return;
    }

    BtnStart->setEnabled(false);
    const QString waitText = QStringLiteral("Executing your query...");
    showWaitIndicator(waitText, true);
    AdvStringGrid1->resetGrid();

    queries::QueryInputs inputs;
    inputs.kind = ComboBox2->currentIndex();
    inputs.server = server;
    inputs.ou = CBOU->currentText();
    inputs.allServers = CBAllServers->isChecked();
    inputs.userDomain = UserDomain;
    const QString queryName = ComboBox2->currentText();

    bool failed = false;
    bool noSession = false;
    bool stopped = false;
    bool stoppedByUser = false;
    runs::NoWsmanWatch wsman;
    if (!queries::firstColumnHeader(inputs.kind).isEmpty()) {
        runs::Request request;
        request.scriptName = envelope::QueryScript;
        request.server = server;
        request.body = [&inputs](const QString& folder) {
            inputs.tmpDir = folder;
            return QStringList{queries::composeQuery(inputs)};
        };
        request.resultName = envelope::QueryResult;
        request.beforePolicyCall = [this] { Memo1->clear(); };
        request.afterPolicyCall = [this] {
            appendLog(QStringLiteral("Please wait. Running the powershell script..."));
        };
        request.log = [this, &wsman](const QString& chunk) {
            wsman.feed(chunk);
            appendLog(chunk);
        };
        // The elapsed time, and the rows Export-Csv has written so far where the query streams into it.
        request.progress = [this, &waitText](qint64 elapsed, qint64 rows) {
            m_waitBar->setProgress(runs::progressText(waitText, elapsed, rows));
        };
        request.loadResult = [this, &queryName](const QString& results) {
            ShownQuery = queryName;
            if (envelope::FileSizeOf(results) > 10)
                AdvStringGrid1->loadCsvFile(results);
            AdvStringGrid1->autoSizeColumns(10);
            AdvStringGrid1->setFilteringEnabled(true);
        };
        // PowerShell's own failures show in the log and as an empty grid; only our side's are boxed.
        const runs::Outcome outcome = runs().run(request);
        noSession = runs::sessionNotOpened(outcome);
        stoppedByUser = outcome.stopped;
        stopped = stoppedByUser || runs::scriptStopped(outcome);
        if (outcome.status == runs::Outcome::Status::Failed && !noSession) {
            failed = true;
            // The box sends the user to the log, so the reason is written there.
            appendLog(outcome.error);
            dialogs().error(QStringLiteral("There was an error while executing the query!\nPlease, see the powershell "
                                           "log for more information."));
        }
    }

    BtnStart->setEnabled(true);
    hideWaitIndicator();
    LoadedRowCount = AdvStringGrid1->dataRowCount();
    // After an error "no results" reads truer than a count of 0, which would claim an empty result.
    Records_found->setText(failed || stopped ? QStringLiteral("Items count: no results")
                                             : QStringLiteral("Items count: ") + QString::number(LoadedRowCount));
    // Without a WSMan client every query fails the same way; the empty grid alone would not say why.
    if (wsman.found())
        dialogs().warning(runs::noWsmanClientMessage());
    else if (noSession)
        dialogs().warning(runs::sessionNotOpenedMessage(server));
    else if (stoppedByUser)
        dialogs().information(runs::queryWasStoppedMessage());
    else if (stopped)
        dialogs().warning(runs::queryStoppedMessage());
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
