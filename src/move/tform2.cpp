#include "tform2.h"

#include "audit_report.h"
#include "csv_reader.h"
#include "dialogs.h"
#include "export_progress.h"
#include "log_panel.h"
#include "no_wsman.h"
#include "outcome.h"
#include "run_report.h"
#include "run_service.h"
#include "script_envelope.h"
#include "style_sheets.h"
#include "wait_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
void processEvents()
{
    QCoreApplication::processEvents();
}

moves::DatabaseTable tableFrom(const CellStore& store)
{
    moves::DatabaseTable table;
    for (int r = 0; r < store.recordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < store.columnCount(); ++c)
            row << store.text(r, c);
        table << row;
    }
    // Like the grid it stands for, the table never has fewer than two rows once a load was tried.
    while (table.size() < 2)
        table << QStringList{QString()};
    return table;
}

QString selectedEntry(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? QString() : selected.constFirst()->text();
}
} // namespace

TForm2::TForm2(const MoveDialogServices& services, QWidget* parent) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("Form2"));
    // Nothing has been loaded yet: one empty row.
    m_table = {QStringList{QString()}};
    buildLayout();
    connectHandlers();
}

TForm2::~TForm2() = default;

void TForm2::buildLayout()
{
    setWindowTitle(QStringLiteral("Move mailboxes"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(870, 597);
    setAttribute(Qt::WA_WindowPropagation);
    setStyleSheet(ui::moveDialogStyleSheet());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* columns = new QSplitter(Qt::Horizontal, this);
    columns->setObjectName(QStringLiteral("columns"));
    columns->setChildrenCollapsible(false);

    // Left column: the mailboxes to move.
    auto* left = new QWidget(columns);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    sPanel1 = new QLabel(QStringLiteral("Mailboxes to move:"), left);
    sPanel1->setObjectName(QStringLiteral("columnHeader"));
    sPanel1->setFixedHeight(28);
    sPanel1->setContentsMargins(8, 0, 8, 0);
    LBMailboxes = new QTableWidget(0, 2, left);
    LBMailboxes->setObjectName(QStringLiteral("LBMailboxes"));
    LBMailboxes->setAccessibleName(QStringLiteral("Mailboxes to move"));
    LBMailboxes->horizontalHeader()->hide();
    LBMailboxes->verticalHeader()->hide();
    LBMailboxes->setSelectionBehavior(QAbstractItemView::SelectRows);
    LBMailboxes->setSelectionMode(QAbstractItemView::SingleSelection);
    LBMailboxes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LBMailboxes->setColumnWidth(0, 260);
    LBMailboxes->setColumnHidden(1, true);
    LBMailboxes->installEventFilter(this);
    leftLayout->addWidget(sPanel1);
    leftLayout->addWidget(LBMailboxes, 1);

    // A destination side: label, server box, "do not move" switch, database list.
    auto side = [&](QLabel*& label, const QString& caption, QComboBox*& box, const char* boxName, QCheckBox*& sw,
                    const char* swName, const QString& swText, QListWidget*& list, const char* listName,
                    const QString& listAccessible) {
        auto* w = new QWidget(columns);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(8, 8, 8, 0);
        l->setSpacing(6);
        label = new QLabel(caption, w);
        box = new QComboBox(w);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setAccessibleName(caption.chopped(1));
        label->setBuddy(box);
        sw = new QCheckBox(swText, w);
        sw->setObjectName(QString::fromLatin1(swName));
        list = new QListWidget(w);
        list->setObjectName(QString::fromLatin1(listName));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSortingEnabled(false);
        list->setAccessibleName(listAccessible);
        l->addWidget(label);
        l->addWidget(box);
        l->addWidget(sw);
        l->addWidget(list, 1);
        return w;
    };
    side(sLabel1, QStringLiteral("Destination Database server:"), CBDestServer, "CBDestServer", CBMoveMailbox,
         "CBMoveMailbox", QStringLiteral("do not move user mailbox"), LBDatabases, "LBDatabases",
         QStringLiteral("Destination databases"));
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    side(sLabel2, QStringLiteral("Destination Archive Database server:"), CBDestArchServer, "CBDestArchServer",
         CBMoveArch, "CBMoveArch", QStringLiteral("do not move archive mailbox"), LBArchDatabases, "LBArchDatabases",
         QStringLiteral("Destination archive databases"));
    sLabel2->setObjectName(QStringLiteral("sLabel2"));
    columns->setSizes({280, 295, 295});
    root->addWidget(columns, 1);

    // The count strip.
    auto* strip = new QWidget(this);
    strip->setFixedHeight(25);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(8, 0, 8, 0);
    Records_found = new QLabel(QStringLiteral("Items count: no results"), strip);
    Records_found->setObjectName(QStringLiteral("Records_found"));
    stripLayout->addWidget(Records_found);
    stripLayout->addStretch(1);
    root->addWidget(strip);

    // The dialog's own log, separate from the main window's.
    sRollOutPanel1 = new LogPanel(QStringLiteral("  Powershell log"), 120, 122, this);
    Memo1 = sRollOutPanel1->memo();
    root->addWidget(sRollOutPanel1);

    // Bottom bar: the wait indicator at the left, the buttons at the right.
    auto* bottomBar = new WaitBar({"sArcPreloader2", "sLabel3", "sLabel4"}, moves::RefreshWaitText, this);
    m_waitBar = bottomBar;
    // Stop asks the move's PowerShell to stop as Ctrl+C does (the close box and Escape stay refused
    // while it runs).
    connect(bottomBar, &WaitBar::stopClicked, this, [this] {
        if (m_services.runs.isRunning() && !m_services.runs.stopRequested()) {
            m_waitBar->showStopping();
            m_services.runs.requestStop();
        }
    });
    sArcPreloader2 = bottomBar->indicator();
    sLabel3 = bottomBar->heading();
    sLabel4 = bottomBar->text();
    BtnRefreshServers = new QToolButton(bottomBar);
    BtnRefreshServers->setObjectName(QStringLiteral("BtnRefreshServers"));
    BtnRefreshServers->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    BtnRefreshServers->setIconSize(QSize(20, 20));
    BtnRefreshServers->setFixedSize(32, 30);
    const QString refreshTip = QStringLiteral("Reload the servers and mailbox databases");
    BtnRefreshServers->setToolTip(refreshTip);
    BtnRefreshServers->setAccessibleName(refreshTip);
    BtnMove = new QPushButton(QStringLiteral("Move"), bottomBar);
    BtnMove->setObjectName(QStringLiteral("BtnMove"));
    BtnMove->setAutoDefault(false);
    BtnCancel = new QPushButton(QStringLiteral("Close"), bottomBar);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    bottomBar->addTrailing(BtnRefreshServers);
    bottomBar->addTrailing(BtnMove);
    bottomBar->addTrailing(BtnCancel);
    root->addWidget(bottomBar);
}

void TForm2::connectHandlers()
{
    connect(BtnRefreshServers, &QToolButton::clicked, this, &TForm2::BtnRefreshServersClick);
    connect(CBDestServer, &QComboBox::activated, this, &TForm2::CBDestServerSelect);
    connect(CBDestArchServer, &QComboBox::activated, this, &TForm2::CBDestArchServerSelect);
    connect(CBMoveMailbox, &QCheckBox::clicked, this, &TForm2::CBMoveMailboxClick);
    connect(CBMoveArch, &QCheckBox::clicked, this, &TForm2::CBMoveArchClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TForm2::BtnCancelClick);
    connect(BtnMove, &QPushButton::clicked, this, &TForm2::BtnMoveClick);
    connect(sRollOutPanel1, &RollOutPanel::afterCollapse, this, &TForm2::sRollOutPanel1AfterCollapse);
    connect(sRollOutPanel1, &RollOutPanel::afterExpand, this, &TForm2::sRollOutPanel1AfterExpand);
}

void TForm2::setMailboxes(const QList<QPair<QString, QString>>& nameAndGuid)
{
    LBMailboxes->clearContents();
    LBMailboxes->setRowCount(int(nameAndGuid.size()));
    for (int r = 0; r < nameAndGuid.size(); ++r) {
        LBMailboxes->setItem(r, 0, new QTableWidgetItem(nameAndGuid[r].first));
        LBMailboxes->setItem(r, 1, new QTableWidgetItem(nameAndGuid[r].second));
    }
    LBMailboxes->setColumnHidden(1, true);
}

QStringList TForm2::listedGuids() const
{
    QStringList guids;
    for (int r = 0; r < LBMailboxes->rowCount(); ++r) {
        const QTableWidgetItem* item = LBMailboxes->item(r, 1);
        guids << (item ? item->text() : QString());
    }
    return guids;
}

bool TForm2::isBusy() const
{
    return m_waitBar->isBusy();
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->geometry().center() - QPoint(width() / 2, height() / 2));
    // After the showing, when the window is on screen and the caller's event loop turns.
    QTimer::singleShot(0, this, &TForm2::FormShow);
}

void TForm2::changeEvent(QEvent* event)
{
    // Focus coming back from another window of the program counts as becoming active again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &TForm2::FormShow);
    QDialog::changeEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LBMailboxes && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && !(key->modifiers() & Qt::AltModifier)) {
            if (LBMailboxes->currentRow() >= 0)
                LBMailboxes->removeRow(LBMailboxes->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::FormShow()
{
    if (!isVisible())
        return;
    Records_found->setText(QStringLiteral("Items count: ") + QString::number(LBMailboxes->rowCount()));
    const QStringList servers = m_services.serverList ? m_services.serverList() : QStringList();
    for (QComboBox* box : {CBDestServer, CBDestArchServer}) {
        const QString text = box->currentText();
        box->clear();
        box->addItems(servers);
        box->setCurrentIndex(box->findText(text));
        box->setEditText(text);
    }
    if (m_table.size() < 2 && !isBusy() && !m_services.runs.isRunning())
        BtnRefreshServersClick();
}

void TForm2::BtnRefreshServersClick()
{
    if (isBusy() || m_services.runs.isRunning())
        return;
    BtnRefreshServers->setEnabled(false);
    showWait(moves::RefreshWaitText);
    for (QWidget* w :
         std::initializer_list<QWidget*>{CBDestServer, CBDestArchServer, CBMoveArch, CBMoveMailbox, BtnMove, BtnCancel})
        w->setEnabled(false);
    m_table = {QStringList{QString()}, QStringList{QString()}};

    runs::Request request;
    request.scriptName = envelope::RefreshScript;
    request.server = m_services.server ? m_services.server() : QString();
    request.body = [](const QString& folder) { return QStringList{moves::refreshLine(folder)}; };
    request.resultName = envelope::RefreshResult;
    request.beforePolicyCall = processEvents;
    // A refresh's output goes to no log; the callback only keeps the window alive and looks for the
    // one failure that has to be explained.
    runs::NoWsmanWatch wsman;
    request.log = [&wsman](const QString& chunk) {
        wsman.feed(chunk);
        processEvents();
    };
    // No size test: a missing or unreadable file is the refresh's failure.
    request.loadResult = [this](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw csv::ReadError("results2.csv cannot be opened");
        if (!moves::isWholeExport(file.readAll()))
            throw csv::ReadError("results2.csv was cut short");
        m_table = tableFrom(csv::readFile(path));
    };
    const runs::Outcome outcome = m_services.runs.run(request);
    if (wsman.found())
        m_services.dialogs.warning(runs::noWsmanClientMessage());
    else if (runs::sessionNotOpened(outcome))
        m_services.dialogs.warning(runs::sessionNotOpenedMessage(request.server));
    else if (outcome.status == runs::Outcome::Status::NotStarted)
        m_services.dialogs.error(runs::notStartedMessage(outcome));
    else if (outcome.status != runs::Outcome::Status::Succeeded)
        // Ended with errors, killed, or its file missing or cut short: the lists cannot be trusted.
        m_services.dialogs.error(runs::errorMessage());

    processEvents();
    hideWait();
    // Both server boxes come back whatever the switches say; the lists keep their own state.
    for (QWidget* w : std::initializer_list<QWidget*>{CBDestServer, CBDestArchServer, BtnRefreshServers, CBMoveArch,
                                                      CBMoveMailbox, BtnMove, BtnCancel})
        w->setEnabled(true);
}

void TForm2::CBDestServerSelect()
{
    LBDatabases->clear();
    LBDatabases->addItems(moves::databasesOnServer(m_table, CBDestServer->currentText()));
}

void TForm2::CBDestArchServerSelect()
{
    LBArchDatabases->clear();
    LBArchDatabases->addItems(moves::databasesOnServer(m_table, CBDestArchServer->currentText()));
}

void TForm2::CBMoveMailboxClick()
{
    const bool excluded = CBMoveMailbox->isChecked();
    CBDestServer->setEnabled(!excluded);
    LBDatabases->setEnabled(!excluded);
}

void TForm2::CBMoveArchClick()
{
    const bool excluded = CBMoveArch->isChecked();
    CBDestArchServer->setEnabled(!excluded);
    LBArchDatabases->setEnabled(!excluded);
}

void TForm2::BtnCancelClick()
{
    reject();
}

void TForm2::reject()
{
    // The close box and Escape end the showing too, but not in the middle of a run.
    if (isBusy())
        return;
    QDialog::reject();
}

void TForm2::BtnMoveClick()
{
    if (isBusy() || m_services.runs.isRunning())
        return;
    moves::MoveInput input;
    input.primaryExcluded = CBMoveMailbox->isChecked();
    input.archiveExcluded = CBMoveArch->isChecked();
    input.primaryServer = CBDestServer->currentText();
    input.primaryDatabase = selectedEntry(LBDatabases);
    input.archiveServer = CBDestArchServer->currentText();
    input.archiveDatabase = selectedEntry(LBArchDatabases);
    input.guids = listedGuids();

    const moves::MovePlan plan = moves::planMove(input);
    switch (plan.kind) {
    case moves::MovePlan::Kind::NothingToMove:
        m_services.dialogs.error(moves::NothingToMoveMessage);
        return;
    case moves::MovePlan::Kind::Incomplete:
        m_services.dialogs.warning(moves::IncompleteMessage);
        return;
    case moves::MovePlan::Kind::Run:
        break;
    }
    // A real move, or a test run of the same script with -WhatIf on the move line (test_run.h): the
    // rest of this handler is one path for both.
    const QString server = m_services.server ? m_services.server() : QString();
    const RunAnswer answer =
        m_services.dialogs.confirmRun({moves::MoveConfirmation, envelope::scriptPreview(server, plan.scriptBody()),
                                       plan.rowCount, true, server, plan.scriptBody()});
    if (answer == RunAnswer::Cancel)
        return;
    const runs::RunMode mode = answer == RunAnswer::TestRun ? runs::RunMode::Test : runs::RunMode::Real;

    // Nothing that could start a refresh or change the choice is usable while the move runs; each
    // control gets back the state it had.
    QList<QPair<QWidget*, bool>> saved;
    for (QWidget* w :
         std::initializer_list<QWidget*>{BtnCancel, BtnMove, BtnRefreshServers, CBDestServer, CBDestArchServer,
                                         LBDatabases, LBArchDatabases, CBMoveMailbox, CBMoveArch}) {
        saved.append({w, w->isEnabled()});
        w->setEnabled(false);
    }
    const QString waitText =
        mode == runs::RunMode::Test ? runs::testRunWaitText(moves::MoveWaitText) : moves::MoveWaitText;
    m_waitBar->showBusy(waitText, true);

    runs::Request request;
    request.scriptName = envelope::ActionScript;
    // The session goes to the main window's server; the dialog's boxes only choose the databases.
    request.server = server;
    const QStringList body = plan.scriptBody(mode);
    request.body = [&body](const QString&) { return body; };
    request.needs = plan.needs(mode);
    request.progress = [this, &waitText](qint64 elapsed, qint64) {
        m_waitBar->setProgress(runs::progressText(waitText, elapsed));
    };
    request.beforePolicyCall = processEvents;
    ui::ScriptKeeper keeper(m_services.auditFile);
    keeper.watch(request);
    // The log is never cleared: every move's output is kept for the whole run of the program.
    ui::RowWatch rowWatch(mode, plan.rowCount);
    const runs::Outcome outcome = ui::runAndReport({m_services.runs, m_services.dialogs,
                                                    [this, &rowWatch](const QString& chunk) {
                                                        rowWatch.feed(chunk);
                                                        appendLog(chunk);
                                                    },
                                                    [this, &saved] {
                                                        hideWait();
                                                        for (const auto& [w, enabled] : saved)
                                                            w->setEnabled(enabled);
                                                    }},
                                                   request, moves::MoveCompletedMessage, mode, plan.rowCount);
    auditMove(input, request.server, outcome, rowWatch.tally(), mode == runs::RunMode::Test, keeper);
}

QStringList TForm2::listedNames() const
{
    QStringList names;
    for (int r = 0; r < LBMailboxes->rowCount(); ++r) {
        const QTableWidgetItem* item = LBMailboxes->item(r, 0);
        names << (item ? item->text() : QString());
    }
    return names;
}

void TForm2::auditMove(const moves::MoveInput& input, const QString& server, const runs::Outcome& outcome,
                       const std::optional<audit::RowTally>& tally, bool testRun, const ui::ScriptKeeper& keeper)
{
    // The move submits requests and reads nothing back: the record holds what was asked.
    audit::Record record;
    record.time = QDateTime::currentDateTimeUtc();
    record.user = m_services.userPrincipalName;
    record.server = server;
    record.action = windowTitle();
    record.item = QStringLiteral("M1");
    record.rows.insert(QStringLiteral("guids"), QJsonArray::fromStringList(input.guids));
    record.rows.insert(QStringLiteral("names"), QJsonArray::fromStringList(listedNames()));
    if (!input.primaryExcluded)
        record.rows.insert(QStringLiteral("targetDatabase"), QJsonArray{input.primaryDatabase});
    if (!input.archiveExcluded)
        record.rows.insert(QStringLiteral("targetArchiveDatabase"), QJsonArray{input.archiveDatabase});
    record.rowCount = int(input.guids.size());
    record.test = testRun;
    record.tally = tally;
    ui::recordRun(m_services.dialogs, m_services.auditFile, record, outcome, &keeper);
}

void TForm2::sRollOutPanel1AfterCollapse()
{
    sRollOutPanel1->fitCollapsed();
}

void TForm2::sRollOutPanel1AfterExpand()
{
    sRollOutPanel1->fitExpanded();
}

void TForm2::showWait(const QString& text)
{
    m_waitBar->showBusy(text);
}

void TForm2::hideWait()
{
    m_waitBar->hideBusy();
}

void TForm2::appendLog(const QString& chunk)
{
    sRollOutPanel1->append(chunk);
}
