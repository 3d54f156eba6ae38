#include "tform2.h"

#include "busy_indicator.h"
#include "csv_reader.h"
#include "dialogs.h"
#include "no_wsman.h"
#include "outcome.h"
#include "rollout_panel.h"
#include "run_service.h"
#include "script_envelope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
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
const char* StyleSheet = R"(
QWidget#columnHeader { background: #f3f5f7; border-bottom: 1px solid #dde2e8; color: #3a4450; font-weight: bold; }
QWidget#bottomBar { background: #f3f5f7; border-top: 1px solid #dde2e8; }
QToolButton#captionBar { background: #f3f5f7; border: none; border-top: 1px solid #dde2e8; border-bottom: 1px solid #dde2e8; text-align: left; color: #3a4450; font-weight: bold; }
QPlainTextEdit#Memo1 { background: #ffffff; border: none; font-family: "DejaVu Sans Mono", "Consolas", monospace; font-size: 12px; color: #2b333c; }
QPushButton#BtnMove { background: #1f6fd1; color: #ffffff; border: none; border-radius: 4px; font-weight: bold; padding: 6px 22px; }
QPushButton#BtnMove:disabled { background: #9dbbe4; }
)";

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
    setStyleSheet(QString::fromLatin1(StyleSheet));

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
    sRollOutPanel1 = new RollOutPanel(QStringLiteral("  Powershell log"), this);
    sRollOutPanel1->setObjectName(QStringLiteral("sRollOutPanel1"));
    sRollOutPanel1->setFixedHeight(120);
    Memo1 = sRollOutPanel1->addLogMemo();
    root->addWidget(sRollOutPanel1);

    // Bottom bar: the wait indicator at the left, the buttons at the right.
    auto* bottomBar = new QWidget(this);
    bottomBar->setObjectName(QStringLiteral("bottomBar"));
    bottomBar->setFixedHeight(55);
    auto* bottom = new QHBoxLayout(bottomBar);
    bottom->setContentsMargins(8, 2, 12, 2);
    sArcPreloader2 = new BusyIndicator(bottomBar);
    sArcPreloader2->setObjectName(QStringLiteral("sArcPreloader2"));
    sArcPreloader2->hide();
    bottom->addWidget(sArcPreloader2);
    auto* waitTexts = new QVBoxLayout;
    waitTexts->setSpacing(0);
    sLabel3 = new QLabel(QStringLiteral("Please, wait for a moment."), bottomBar);
    sLabel3->setObjectName(QStringLiteral("sLabel3"));
    QFont bold = sLabel3->font();
    bold.setBold(true);
    sLabel3->setFont(bold);
    sLabel3->hide();
    sLabel4 = new QLabel(moves::RefreshWaitText, bottomBar);
    sLabel4->setObjectName(QStringLiteral("sLabel4"));
    sLabel4->hide();
    waitTexts->addStretch(1);
    waitTexts->addWidget(sLabel3);
    waitTexts->addWidget(sLabel4);
    waitTexts->addStretch(1);
    bottom->addLayout(waitTexts);
    bottom->addStretch(1);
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
    bottom->addWidget(BtnRefreshServers);
    bottom->addWidget(BtnMove);
    bottom->addWidget(BtnCancel);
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
    return !sArcPreloader2->isHidden();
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
    request.loadResult = [this](const QString& path) { m_table = tableFrom(csv::readFile(path)); };
    const runs::Outcome outcome = m_services.runs.run(request);
    if (wsman.found())
        m_services.dialogs.warning(runs::noWsmanClientMessage());
    else if (actions::sessionNotOpened(outcome))
        m_services.dialogs.warning(actions::sessionNotOpenedMessage(request.server));
    else if (outcome.status == runs::Outcome::Status::Failed)
        m_services.dialogs.error(actions::errorMessage());
    else if (outcome.status == runs::Outcome::Status::NotStarted)
        m_services.dialogs.error(actions::notStartedMessage(outcome));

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
    if (!m_services.dialogs.confirm(moves::MoveConfirmation))
        return;

    // Nothing that could start a refresh or change the choice is usable while the move runs; each
    // control gets back the state it had.
    QList<QPair<QWidget*, bool>> saved;
    for (QWidget* w :
         std::initializer_list<QWidget*>{BtnCancel, BtnMove, BtnRefreshServers, CBDestServer, CBDestArchServer,
                                         LBDatabases, LBArchDatabases, CBMoveMailbox, CBMoveArch}) {
        saved.append({w, w->isEnabled()});
        w->setEnabled(false);
    }
    showWait(moves::MoveWaitText);

    runs::Request request;
    request.scriptName = envelope::ActionScript;
    // The session goes to the main window's server; the dialog's boxes only choose the databases.
    request.server = m_services.server ? m_services.server() : QString();
    const QStringList body = plan.scriptBody();
    request.body = [&body](const QString&) { return body; };
    request.beforePolicyCall = processEvents;
    // The log is never cleared: every move's output is kept for the whole run of the program.
    runs::NoWsmanWatch wsman;
    request.log = [this, &wsman](const QString& chunk) {
        wsman.feed(chunk);
        appendLog(chunk);
    };
    const runs::Outcome outcome = m_services.runs.run(request);

    processEvents();
    hideWait();
    for (const auto& [w, enabled] : saved)
        w->setEnabled(enabled);

    const actions::OutcomeReport report =
        actions::reportFor(outcome, moves::MoveCompletedMessage, wsman.found(), request.server);
    if (report.logReason)
        appendLog(outcome.error);
    actions::tell(m_services.dialogs, report);
}

void TForm2::sRollOutPanel1AfterCollapse()
{
    sRollOutPanel1->setFixedHeight(22);
}

void TForm2::sRollOutPanel1AfterExpand()
{
    sRollOutPanel1->setFixedHeight(122);
}

void TForm2::showWait(const QString& text)
{
    sLabel3->setVisible(true);
    sLabel4->setText(text);
    sLabel4->setVisible(true);
    sArcPreloader2->setVisible(true);
}

void TForm2::hideWait()
{
    sLabel3->setVisible(false);
    sLabel4->setVisible(false);
    sArcPreloader2->setVisible(false);
}

void TForm2::appendLog(const QString& chunk)
{
    Memo1->appendPlainText(chunk);
}
