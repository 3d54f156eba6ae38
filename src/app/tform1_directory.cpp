// TForm1's directory handlers: the Exchange server search, the OU list and the OU tree panel.
#include "tform1.h"

#include "dialogs.h"
#include "discovery.h"
#include "event_hooks.h"
#include "ou_tree.h"
#include "query_texts.h"
#include "tframe2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString ErrorText = QStringLiteral("Error!");
const QString OuWaitText = QStringLiteral("We are getting your OUs...");
const QString OuReadFailedText =
    QStringLiteral("The organizational units could not be read from the directory, so the OU tree cannot be "
                   "shown.\n\nYou can still type the distinguished name of an OU into the OU box.");

// Adds entries to an editable box without letting the first one become its text.
void appendKeepingText(QComboBox* box, const QStringList& entries)
{
    if (entries.isEmpty())
        return;
    const QString text = box->currentText();
    const int index = box->currentIndex();
    box->addItems(entries);
    if (box->isEditable()) {
        box->setCurrentIndex(index);
        box->setEditText(text);
    }
}

} // namespace

void TForm1::connectDirectoryHandlers()
{
    connect(BtnSearchAD, &QToolButton::clicked, this, [this] { BtnSearchADClick(); });

    // Only the user's own changes count: typing in the box or picking an entry from its list.
    if (CBOU->lineEdit())
        connect(CBOU->lineEdit(), &QLineEdit::textEdited, this, [this] { CBOUChange(); });
    connect(CBOU, &QComboBox::activated, this, [this] { CBOUChange(); });

    // Entering the box means focus coming from another control. The window becoming active again or
    // the box's own list closing also bring focus back, and must not empty a DN the user typed.
    auto* enter = new FocusEnterHook(CBOU, [this] { CBOUEnter(); });
    CBOU->installEventFilter(enter);
    if (CBOU->lineEdit())
        CBOU->lineEdit()->installEventFilter(enter);

    connect(BtnOU, &QToolButton::clicked, this, [this] { BtnOUClick(); });

    // A double-click anywhere in the tree counts, as on a node; the press before it has already
    // selected the node under the mouse.
    auto* dblClick = new EventHook(DomainTreeFrame->TreeView1, QEvent::MouseButtonDblClick,
                                   [this] { DomainTreeFrameTreeView1DblClick(); });
    DomainTreeFrame->TreeView1->viewport()->installEventFilter(dblClick);

    // On the main window the panel's Close button also enables BtnOU again.
    disconnect(DomainTreeFrame->BtnStart, &QPushButton::clicked, DomainTreeFrame, &TFrame2::BtnStartClick);
    connect(DomainTreeFrame->BtnStart, &QPushButton::clicked, this, [this] { DomainTreeFrameBtnStartClick(); });
}

void TForm1::BtnSearchADClick()
{
    const directory::Result result = m_services.directory(directory::serverSearchQuery(UserDomain), UserDomain);
    // A failure before the first row leaves the list and the text as they were.
    if (!result.ok() && result.rows.empty()) {
        dialogs().error(ErrorText);
        return;
    }

    const QString text = ComboBox1->currentText();
    ComboBox1->clear();
    if (ComboBox1->isEditable())
        ComboBox1->setEditText(text);

    const directory::Names servers = directory::serverNames(result.rows, UserDomain);
    ComboBox1->addItems(servers.names);
    if (!servers.names.isEmpty())
        ComboBox1->setCurrentIndex(0);
    if (!servers.complete || !result.ok())
        dialogs().error(ErrorText);
}

void TForm1::CBOUEnter()
{
    if (OUListFilled || m_enteringOuBox)
        return;
    m_enteringOuBox = true;

    QCoreApplication::processEvents();
    CBOU->setEditText(QString());

    if (!OUQueryTried && UserDomain.contains(u'.')) {
        const QString query = directory::ouListQuery(UserDomain);
        OUQueryTried = true;
        const directory::Result result = m_services.directory(query, UserDomain);
        // A failure is silent: what was read before it stays in the list, and the list is not filled.
        const directory::Names ous = directory::ouNames(result.rows);
        appendKeepingText(CBOU, ous.names);
        if (ous.complete && result.ok())
            OUListFilled = true;
    }

    QCoreApplication::processEvents();
    m_enteringOuBox = false;
}

void TForm1::CBOUChange()
{
    CBAllServers->setEnabled(CBOU->currentText().isEmpty());
}

void TForm1::BtnOUClick()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (UserDomain.isEmpty()) {
        QGuiApplication::restoreOverrideCursor();
        return;
    }

    if (!OUTreeBuilt) {
        showWaitIndicator(OuWaitText);
        QCoreApplication::processEvents();
        if (!OUListFilled)
            CBOUEnter();
        if (!OUListFilled) {
            // The tree cannot be built from a list that was not read; say so rather than show a
            // partial or empty tree, and end the busy state first so the box is not shown under it.
            hideWaitIndicator();
            QGuiApplication::restoreOverrideCursor();
            dialogs().warning(OuReadFailedText);
            return;
        }

        const QStringList entries = itemTexts(CBOU);
        QCoreApplication::processEvents();
        DomainTreeFrame->setNodes(ou::treeFromEntries(entries));
        OUTreeBuilt = true;
        hideWaitIndicator();
    }

    // While the panel is open its own Close button, or a choice in it, closes it.
    if (DomainTreeFrame->isVisible()) {
        DomainTreeFrame->hide();
    } else {
        DomainTreeFrame->show();
        DomainTreeFrame->raise();
        BtnOU->setEnabled(false);
    }
    QGuiApplication::restoreOverrideCursor();
}

void TForm1::DomainTreeFrameTreeView1DblClick()
{
    const QList<QTreeWidgetItem*> selected = DomainTreeFrame->TreeView1->selectedItems();
    const QString path = GetNodePath(selected.isEmpty() ? nullptr : selected.first(), QStringLiteral(",OU="));

    const QStringList entries = itemTexts(CBOU);
    const int chosen = ou::firstEntryStartingWith(entries, path);
    if (chosen >= 0) {
        CBOU->setCurrentIndex(chosen);
        CBOU->setEditText(entries[chosen]);
    }

    DomainTreeFrame->hide();
    BtnOU->setEnabled(true);
    CBAllServers->setEnabled(CBOU->currentText().isEmpty());
}

void TForm1::DomainTreeFrameBtnStartClick()
{
    DomainTreeFrame->hide();
    BtnOU->setEnabled(true);
}
