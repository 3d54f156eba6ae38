#include "tform1.h"

#include "csv_writer.h"
#include "dialogs.h"
#include "file_contention.h"
#include "history_window.h"
#include "icons.h"
#include "list_separator.h"
#include "log_panel.h"
#include "query_catalogue.h"
#include "results_grid.h"
#include "results_model.h"
#include "run_service.h"
#include "style_sheets.h"
#include "tform2.h"
#include "tframe2.h"
#include "velmaro_version.h"
#include "wait_bar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString WebAddress = QStringLiteral("https://velmaro.example.org");
const QString WebAddressText = QStringLiteral("velmaro.example.org");
const QString Authorship =
    QStringLiteral("Velmaro %1, an Exchange administration console").arg(QLatin1String(VelmaroVersion));
const QString OuListNotSavedText = QStringLiteral("The OU list could not be saved to %1:\n%2");
const QString SaveFailedText = QStringLiteral("The file could not be saved to %1:\n%2");
const QString LastCsvFolderKey = QStringLiteral("SaveAsCsv/LastFolder");

} // namespace

TForm1::TForm1(const Services& services, QWidget* parent)
    : QMainWindow(parent), m_services(services),
      m_remembered(services.settings, services.ouListFolder, services.portableOuListFolder,
                   remembered::SaveRetry{platform::isFileContention,
                                         [](std::chrono::milliseconds wait) { QThread::msleep(wait.count()); }})
{
    setObjectName(QStringLiteral("Form1"));
    buildLayout();
    connectHandlers();
    connectDirectoryHandlers();
    FormCreate();
    // The move dialog lives, hidden, for the whole run. It reads the server box when it needs it.
    m_form2 =
        new TForm2(MoveDialogServices{m_services.dialogs, m_services.runs, [this] { return itemTexts(ComboBox1); },
                                      [this] { return ComboBox1->currentText(); }, m_services.userPrincipalName,
                                      m_services.auditFile},
                   this);
}

TForm1::~TForm1() = default;

void TForm1::buildLayout()
{
    setWindowTitle(QStringLiteral(" Velmaro"));
    setWindowIcon(icons::appIcon());
    setMinimumSize(1024, 600);
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Segoe UI"),
                      QStringLiteral("Noto Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(14);
    setFont(font);
    setStyleSheet(ui::mainWindowStyleSheet());

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top bar: two rows of scope controls, the Execute button at the right over both.
    auto* topBar = new QWidget(central);
    topBar->setObjectName(QStringLiteral("topBar"));
    topBar->setFixedHeight(105);
    auto* top = new QGridLayout(topBar);
    top->setContentsMargins(12, 12, 12, 12);
    top->setHorizontalSpacing(8);
    top->setVerticalSpacing(12);

    auto label = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, topBar);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto pictureButton = [&](const char* name, const QIcon& icon, const QString& tip) {
        auto* b = new QToolButton(topBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(icon);
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(32, 30);
        b->setToolTip(tip);
        // An icon alone says nothing to a screen reader.
        b->setAccessibleName(tip);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };

    sLabel1 = label("sLabel1", QStringLiteral("Exchange server:"));
    ComboBox1 = new QComboBox(topBar);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(300);
    // The server comes from the list only: a read-only line also refuses paste, drops and the
    // middle-click paste, which never pass as key presses.
    ComboBox1->lineEdit()->setReadOnly(true);
    BtnSearchAD = pictureButton("BtnSearchAD", icons::directorySearch(),
                                QStringLiteral("Search the directory for Exchange servers"));
    sLabel2 = label("sLabel2", QStringLiteral("The query:"));
    ComboBox2 = new QComboBox(topBar);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(queries::queryKindNames());
    QFont bold = font;
    bold.setBold(true);
    ComboBox2->setFont(bold);
    ComboBox2->setMinimumWidth(260);

    sLabel7 = label("sLabel7", QStringLiteral("OU to search:"));
    CBOU = new QComboBox(topBar);
    CBOU->setObjectName(QStringLiteral("CBOU"));
    CBOU->setEditable(true);
    CBOU->setInsertPolicy(QComboBox::NoInsert);
    CBOU->setEnabled(false);
    CBOU->setMinimumWidth(300);
    BtnOU = pictureButton("BtnOU", icons::ouTree(), QStringLiteral("Choose the OU from a tree"));
    BtnOU->setEnabled(false);
    CBAllServers = new QCheckBox(QStringLiteral("Retrieve data from all Exchange servers"), topBar);
    CBAllServers->setObjectName(QStringLiteral("CBAllServers"));

    BtnStart = new QPushButton(QStringLiteral("Execute"), topBar);
    BtnStart->setObjectName(QStringLiteral("BtnStart"));
    BtnStart->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    BtnStart->setMinimumWidth(130);
    BtnStart->setCursor(Qt::PointingHandCursor);
    CBAutoRefresh = new QCheckBox(QStringLiteral("Auto refresh"), topBar);
    CBAutoRefresh->setObjectName(QStringLiteral("CBAutoRefresh"));
    CBAutoRefresh->setEnabled(false);

    // Screen readers announce each box by what it holds.
    sLabel1->setBuddy(ComboBox1);
    ComboBox1->setAccessibleName(QStringLiteral("Exchange server"));
    sLabel2->setBuddy(ComboBox2);
    ComboBox2->setAccessibleName(QStringLiteral("The query"));
    sLabel7->setBuddy(CBOU);
    CBOU->setAccessibleName(QStringLiteral("OU to search"));

    top->addWidget(sLabel1, 0, 0);
    top->addWidget(ComboBox1, 0, 1);
    top->addWidget(BtnSearchAD, 0, 2);
    top->addItem(new QSpacerItem(24, 1, QSizePolicy::Fixed), 0, 3);
    top->addWidget(sLabel2, 0, 4);
    top->addWidget(ComboBox2, 0, 5);
    top->addWidget(sLabel7, 1, 0);
    top->addWidget(CBOU, 1, 1);
    top->addWidget(BtnOU, 1, 2);
    top->addWidget(CBAllServers, 1, 4, 1, 2);
    top->addWidget(CBAutoRefresh, 1, 6, Qt::AlignRight);
    top->setColumnStretch(6, 1);
    top->addWidget(BtnStart, 0, 7, 2, 1);
    root->addWidget(topBar);

    // Work area: the grid, the count strip and the log panel.
    AdvStringGrid1 = new ResultsGrid(m_services.dialogs, central);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setAccessibleName(QStringLiteral("Query results"));
    root->addWidget(AdvStringGrid1, 1);

    auto* strip = new QWidget(central);
    strip->setObjectName(QStringLiteral("statusStrip"));
    strip->setFixedHeight(25);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(12, 0, 12, 0);
    // Flat links, so the strip stays a strip; they take no focus from the grid when clicked.
    const auto stripButton = [strip, stripLayout](const QString& text, const char* name, const QString& tip) {
        auto* button = new QPushButton(text, strip);
        button->setObjectName(QString::fromLatin1(name));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::TabFocus);
        stripLayout->addWidget(button);
        return button;
    };
    BtnSaveCsv = stripButton(QStringLiteral("Save as &CSV…"), "BtnSaveCsv",
                             QStringLiteral("Save the rows shown as a CSV file (Ctrl+S)"));
    BtnHistory = stripButton(QStringLiteral("Action &history…"), "BtnHistory",
                             QStringLiteral("The actions and moves run from this computer's consoles (Ctrl+H)"));
    stripLayout->addStretch(1);
    Records_found = new QLabel(QStringLiteral("Items count: no results"), strip);
    Records_found->setObjectName(QStringLiteral("Records_found"));
    stripLayout->addWidget(Records_found);
    root->addWidget(strip);

    sRollOutPanel1 = new LogPanel(QStringLiteral("   Powershell log"), 140, 172, central);
    Memo1 = sRollOutPanel1->memo();
    root->addWidget(sRollOutPanel1);

    // Bottom bar: the wait indicator at the left, authorship and link at the right.
    auto* bottomBar = new WaitBar({"sArcPreloader1", "sLabel5", "sLabel6"},
                                  QStringLiteral("Getting a list of servers and mailbox databases..."), central);
    m_waitBar = bottomBar;
    sArcPreloader1 = bottomBar->indicator();
    sLabel5 = bottomBar->heading();
    sLabel6 = bottomBar->text();
    auto* credits = new QVBoxLayout;
    credits->setSpacing(0);
    sLabel3 = new QLabel(Authorship, bottomBar);
    sLabel3->setObjectName(QStringLiteral("sLabel3"));
    sLabel3->setEnabled(false);
    sLabel3->setAlignment(Qt::AlignRight);
    sLabel4 = new QLabel(WebAddressText, bottomBar);
    sLabel4->setObjectName(QStringLiteral("sLabel4"));
    sLabel4->setAlignment(Qt::AlignRight);
    sLabel4->installEventFilter(this);
    credits->addStretch(1);
    credits->addWidget(sLabel3);
    credits->addWidget(sLabel4);
    credits->addStretch(1);
    bottomBar->addTrailing(credits);
    root->addWidget(bottomBar);
    connect(bottomBar, &WaitBar::stopClicked, this, &TForm1::stopRun);
    m_escapeStop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escapeStop->setContext(Qt::WindowShortcut);
    m_escapeStop->setEnabled(false);
    connect(m_escapeStop, &QShortcut::activated, this, &TForm1::stopRun);

    // The OU tree panel lies over the OU box and drops down below it.
    DomainTreeFrame = new TFrame2(central);
    DomainTreeFrame->setObjectName(QStringLiteral("DomainTreeFrame"));
    DomainTreeFrame->setGeometry(10, OuTreePanelTop, 334, 467);
    DomainTreeFrame->hide();
    DomainTreeFrame->raise();

    // The action menu; its last three items, after a separator, switch the selection mode and search.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addSeparator();
    L1 = PopupMenu1->addAction(QStringLiteral("Line-by-Line selection"));
    L1->setObjectName(QStringLiteral("L1"));
    C1 = PopupMenu1->addAction(QStringLiteral("Cells selection"));
    C1->setObjectName(QStringLiteral("C1"));
    S1 = PopupMenu1->addAction(QStringLiteral("  Search in table"));
    S1->setObjectName(QStringLiteral("S1"));
    // Taking results away and looking back, after the grid's own items.
    PopupMenu1->addSeparator();
    S3 = PopupMenu1->addAction(QStringLiteral("Save as &CSV…"));
    S3->setObjectName(QStringLiteral("S3"));
    S3->setShortcut(QKeySequence::Save);
    // Ctrl+S works in the whole window, not only while the menu is open.
    S3->setShortcutContext(Qt::WindowShortcut);
    addAction(S3);
    H1 = PopupMenu1->addAction(QStringLiteral("Action &history…"));
    H1->setObjectName(QStringLiteral("H1"));
    // Ctrl+H too works in the whole window: before any query, and while a run is under way.
    H1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    H1->setShortcutContext(Qt::WindowShortcut);
    addAction(H1);
    buildActionItems();

    // First shown centred with a client area of 1102 x 699.
    resize(1102, 699);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm1::connectHandlers()
{
    connect(BtnStart, &QPushButton::clicked, this, &TForm1::BtnStartClick);
    connect(ComboBox2, &QComboBox::activated, this, &TForm1::ComboBox2Select);
    connect(CBAllServers, &QCheckBox::clicked, this, &TForm1::CBAllServersClick);
    connect(CBAutoRefresh, &QCheckBox::clicked, this, &TForm1::CBAutoRefreshClick);
    ComboBox1->installEventFilter(this);
    ComboBox1->lineEdit()->installEventFilter(this);
    connect(L1, &QAction::triggered, this, &TForm1::L1Click);
    connect(C1, &QAction::triggered, this, &TForm1::C1Click);
    connect(S1, &QAction::triggered, this, &TForm1::S1Click);
    connect(S3, &QAction::triggered, this, &TForm1::S3Click);
    connect(H1, &QAction::triggered, this, &TForm1::H1Click);
    connect(BtnSaveCsv, &QPushButton::clicked, S3, &QAction::trigger);
    connect(BtnHistory, &QPushButton::clicked, H1, &QAction::trigger);
    connect(AdvStringGrid1, &ResultsGrid::filterDone, this, &TForm1::AdvStringGrid1FilterDone);
    connect(AdvStringGrid1, &ResultsGrid::popupRequested, this, [this](const QPoint& at) {
        if (PopupMenu1Popup())
            PopupMenu1->popup(at);
    });
    connect(sRollOutPanel1, &RollOutPanel::afterCollapse, this, &TForm1::sRollOutPanel1AfterCollapse);
    connect(sRollOutPanel1, &RollOutPanel::afterExpand, this, &TForm1::sRollOutPanel1AfterExpand);
}

void TForm1::FormCreate()
{
    ComboBox2->setCurrentIndex(queries::UserMailboxes);
    OUQueryTried = false;
    ServerList = m_remembered.loadServerList();
    ProgramDir = m_services.programDir;
    UserDomain = queries::userDomain(m_services.userDnsDomainName, m_services.userPrincipalName);
    ComboBox1->addItems(remembered::splitServerList(ServerList));
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    if (ComboBox1->count() == 0)
        BtnSearchADClick();
}

void TForm1::FormShow()
{
    // With the file present the directory is not asked for OUs in this run. A file that cannot be
    // read counts as none: the list comes from the directory on first use.
    OUListFilled = false;
    if (const std::optional<QStringList> ous = m_remembered.loadOuList()) {
        OUListFilled = true;
        CBOU->clear();
        CBOU->addItems(*ous);
        // The list only offers the OUs; the box stays empty, so the query is not limited.
        CBOU->setCurrentIndex(-1);
        CBOU->setEditText(QString());
    }
    ComboBox2Select();
}

void TForm1::FormActivate()
{
    DomainTreeFrame->move(DomainTreeFrame->x(), OuTreePanelTop);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QMainWindow::changeEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing is not prevented while a script runs: PowerShell is stopped as by the Stop button (its
    // session removed), and ended if it does not stop within the grace period, so the program can exit.
    if (m_services.runs.isRunning()) {
        m_waitBar->showStopping();
        m_services.runs.stopAndWait();
    }

    // Only the list is stored, not the box's text. A store that cannot be written is passed over.
    ServerList = remembered::joinServerList(itemTexts(ComboBox1));
    m_remembered.saveServerList(ServerList);

    // The window closes anyway; the user learns that the list was not kept, and why.
    if (const auto failed = m_remembered.saveOuList(itemTexts(CBOU)))
        dialogs().warning(OuListNotSavedText.arg(QDir::toNativeSeparators(failed->path), failed->reason));
    QMainWindow::closeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == ComboBox1 || watched == ComboBox1->lineEdit()) && event->type() == QEvent::KeyPress)
        return ComboBox1KeyPress(static_cast<QKeyEvent*>(event));
    if (watched == sLabel4) {
        if (event->type() == QEvent::Enter)
            sLabel4->setCursor(Qt::PointingHandCursor); // sLabel4MouseEnter
        else if (event->type() == QEvent::Leave)
            sLabel4->unsetCursor(); // sLabel4MouseLeave
        else if (event->type() == QEvent::MouseButtonRelease)
            sLabel4Click();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::ComboBox1KeyPress(const QKeyEvent* key)
{
    // Typed characters are discarded: the server comes from the list only. Keys that move through
    // the list still work.
    return !key->text().isEmpty() || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) ||
           key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
}

QStringList TForm1::itemTexts(const QComboBox* box)
{
    QStringList items;
    items.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

void TForm1::sLabel4Click()
{
    QDesktopServices::openUrl(QUrl(WebAddress));
}

void TForm1::showWaitIndicator(const QString& text, bool stoppable)
{
    m_waitBar->showBusy(text, stoppable);
    m_escapeStop->setEnabled(stoppable);
}

void TForm1::hideWaitIndicator()
{
    m_escapeStop->setEnabled(false);
    m_waitBar->hideBusy();
}

void TForm1::stopRun()
{
    if (!runs().isRunning() || runs().stopRequested())
        return;
    m_waitBar->showStopping();
    runs().requestStop();
}

bool TForm1::isBusy() const
{
    return m_waitBar->isBusy();
}

void TForm1::appendLog(const QString& chunk)
{
    sRollOutPanel1->append(chunk);
}

void TForm1::L1Click()
{
    AdvStringGrid1->setRowSelectionMode();
}

void TForm1::C1Click()
{
    AdvStringGrid1->setCellSelectionMode();
}

void TForm1::S1Click()
{
    AdvStringGrid1->openFindDialog();
}

void TForm1::S3Click()
{
    const ResultsModel& model = *AdvStringGrid1->resultsModel();
    // Without a loaded result there is nothing to save; a filter that hides every row still saves
    // the header, which says what was looked at and that nothing matched.
    if (isBusy() || model.dataRowCount() == 0)
        return;
    // The folder of the last save, kept under the organisation; Documents the first time or when
    // that folder has gone.
    QSettings settings;
    QString folder = settings.value(LastCsvFolderKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QDir(folder).filePath(csv::proposedFileName(ShownQuery, QDate::currentDate()));
    QString type;
    const std::optional<QString> path =
        dialogs().saveFileName(QStringLiteral("Save as CSV"), proposed, csv::saveTypes(), &type);
    if (!path)
        return;
    settings.setValue(LastCsvFolderKey, QFileInfo(*path).absolutePath());
    // A million rows to a slow share take a while; the cursor is back before any box.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<QString> failed =
        csv::saveShownRows(model, *path, csv::formForType(type, platform::listSeparator()));
    QGuiApplication::restoreOverrideCursor();
    if (failed)
        dialogs().error(SaveFailedText.arg(QDir::toNativeSeparators(*path), *failed));
}

void TForm1::H1Click()
{
    if (!m_history)
        m_history = new HistoryWindow(m_services.auditFile, this);
    m_history->reload();
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

void TForm1::reloadHistory()
{
    if (m_history && m_history->isVisible())
        m_history->reload();
}

void TForm1::AdvStringGrid1FilterDone()
{
    if (AdvStringGrid1->isRowSelectionMode())
        AdvStringGrid1->unselectDisplayRows(0, LastUnselectedRow);
    Records_found->setText(QStringLiteral("Items count: ") +
                           QString::number(LoadedRowCount - AdvStringGrid1->hiddenRowCount()));
}

void TForm1::sRollOutPanel1AfterCollapse()
{
    sRollOutPanel1->fitCollapsed();
}

void TForm1::sRollOutPanel1AfterExpand()
{
    sRollOutPanel1->fitExpanded();
}
