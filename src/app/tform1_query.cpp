// The query run: the Execute button, and the rules that tie the scope controls to the query kind.
#include "tform1.h"

#include "console_runner.h"
#include "dialogs.h"
#include "query_catalogue.h"
#include "quoting.h"
#include "results_grid.h"
#include "script_envelope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

void TForm1::BtnStartClick()
{
    const ConsoleRunner::Callback log = [this](const QString& chunk) { appendLog(chunk); };

    if (AdvStringGrid1->isRowSelectionMode())
        AdvStringGrid1->unselectDisplayRows(0, 9999);
    Records_found->setText(QStringLiteral("Items count: 0"));

    const QString server = ComboBox1->currentText();
    if (ComboBox2->currentText().isEmpty() || server.isEmpty()) {
        m_dialogs.warning(QStringLiteral("Please, specify your query and Exchange server name!"));
        return;
    }
    // The server name stands unquoted in the script, so a name with blanks or quotes would change it.
    if (!quoting::isHostName(server)) {
        m_dialogs.warning(QStringLiteral("\"%1\" is not a valid Exchange server name. A server name may hold only "
                                         "letters, digits, hyphens, underscores and dots.")
                              .arg(server));
        return;
    }

    BtnStart->setEnabled(false);
    showWaitIndicator(QStringLiteral("Executing your query..."));
    QString QueryScript;
    AdvStringGrid1->resetGrid();

    bool failed = false;
    try {
        envelope::RunFolder folder;
        queries::QueryInputs inputs;
        inputs.kind = ComboBox2->currentIndex();
        inputs.server = server;
        inputs.ou = CBOU->currentText();
        inputs.allServers = CBAllServers->isChecked();
        inputs.userDomain = UserDomain;
        inputs.tmpDir = folder.path();
        QueryScript = queries::composeQuery(inputs);
        if (!QueryScript.isEmpty()) {
            Memo1->clear();
            platform::startExecutionPolicyCall();
            appendLog(QStringLiteral("Please wait. Running the powershell script..."));
            folder.writeScript(envelope::QueryScript, server, {QueryScript});
            m_runner->CaptureConsoleOutput(folder.command(envelope::QueryScript), log);
            const QString results = folder.filePath(envelope::QueryResult);
            if (envelope::FileSizeOf(results) > 10)
                AdvStringGrid1->loadCsvFile(results);
            AdvStringGrid1->autoSizeColumns(10);
            AdvStringGrid1->setFilteringEnabled(true);
        }
        folder.remove(envelope::QueryScript);
        folder.remove(envelope::QueryResult);
    } catch (const std::exception&) {
        failed = true;
        m_dialogs.error(QStringLiteral("There was an error while executing the query!\nPlease, see the powershell log "
                                       "for more information."));
    }

    BtnStart->setEnabled(true);
    hideWaitIndicator();
    LoadedRowCount = AdvStringGrid1->dataRowCount();
    // After an error "no results" reads truer than a count of 0, which would claim an empty result.
    Records_found->setText(failed ? QStringLiteral("Items count: no results")
                                  : QStringLiteral("Items count: ") + QString::number(LoadedRowCount));
}

void TForm1::ComboBox2Select()
{
    switch (ComboBox2->currentIndex()) {
    case queries::ServerComponents:
        ComboBox1->setEnabled(true);
        CBAllServers->setEnabled(true);
        CBOU->setEditText(QString());
        CBOU->setEnabled(false);
        BtnOU->setEnabled(false);
        break;
    case queries::UserMailboxes:
        ComboBox1->setEnabled(true);
        CBAllServers->setEnabled(CBOU->currentText().isEmpty());
        CBOU->setEnabled(true);
        BtnOU->setEnabled(true);
        break;
    default:
        ComboBox1->setEnabled(false);
        CBAllServers->setEnabled(false);
        CBOU->setEditText(QString());
        CBOU->setEnabled(false);
        BtnOU->setEnabled(false);
        break;
    }
}

void TForm1::CBAllServersClick() { ComboBox1->setEnabled(!CBAllServers->isChecked()); }
