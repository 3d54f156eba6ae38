// The main window's directory handlers against a real slapd with the fixture entries.
#include "busy_indicator.h"
#include "form_services.h"
#include "slapd_fixture.h"
#include "test_env.h"
#include "tform1.h"
#include "tframe2.h"
#include "tree_search.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Remembered settings go to a fresh folder, so no server list of another run is read.
class IsolatedSettings final : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_dir->path().toUtf8());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

auto* const settingsEnvironment = ::testing::AddGlobalTestEnvironment(new IsolatedSettings);
auto* const slapdEnvironment = ::testing::AddGlobalTestEnvironment(new slapdfixture::Environment);

const QString Domain = slapdfixture::Domain;
const QString OuWait = QStringLiteral("We are getting your OUs...");

const QStringList FixtureServers{QStringLiteral("EXSRV02.corp.example.com"), QStringLiteral("EXSRV01.corp.example.com"),
                                 QStringLiteral("EXSRV03.corp.example.com")};

// The fixture's OUs by name, case ignored; the two "Sales" in directory order.
const QStringList FixtureOusByName{
    QStringLiteral("OU=Americas,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=apps,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=Archive,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=Europe,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=Interns,OU=Team 1,OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=O'Brien \\\"Quoted\\\" $Team,OU=Americas,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=Sales,OU=Europe,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=Sales,OU=Americas,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=Service Accounts,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=Smith\\, Jones and Partners,OU=Americas,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=Team 1,OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=X,OU=Americas,DC=corp,DC=example,DC=com"),
    QStringLiteral("OU=zeta,DC=corp,DC=example,DC=com"),
};

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

QStringList childTexts(const QTreeWidget* tree, const QTreeWidgetItem* parent)
{
    QStringList out;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        out << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
    return out;
}

// The URI of a slapd that has been stopped: nothing answers there.
QString deadUri()
{
    static const QString uri = [] {
        slapdfixture::Slapd stopped;
        const QString u = stopped.uri();
        stopped.stop();
        return u;
    }();
    return uri;
}

class DirectoryForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LDAPURI"));
        // An OU list file beside the program would make the window skip the directory.
        ASSERT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/items_ou.dat")));
    }
    // The real directory client and signed-in user: these tests are about them.
    std::unique_ptr<TForm1> makeForm() { return std::make_unique<TForm1>(fs.platform()); }

    FormServices fs;
    ScriptedDialogs& dialogs = fs.dialogs;
};

TEST_F(DirectoryForm, StartUpSearchFillsTheServerBoxInDirectoryOrder)
{
    auto form = makeForm();
    EXPECT_EQ(form->UserDomain, Domain);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(items(form->ComboBox1), FixtureServers);
    EXPECT_EQ(form->ComboBox1->currentText(), FixtureServers.first());
}

TEST_F(DirectoryForm, ASecondSearchReplacesTheList)
{
    auto form = makeForm();
    form->ComboBox1->insertItem(0, QStringLiteral("OLD01.corp.example.com"));
    form->ComboBox1->setCurrentIndex(0);
    QTest::mouseClick(form->BtnSearchAD, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(items(form->ComboBox1), FixtureServers);
    EXPECT_EQ(form->ComboBox1->currentText(), FixtureServers.first());
}

TEST_F(DirectoryForm, AnUnreachableDirectoryGivesErrorAndLeavesTheBox)
{
    auto form = makeForm();
    form->ComboBox1->setCurrentIndex(1);
    testenv::ScopedEnv ldapUri("LDAPURI", deadUri());
    QTest::mouseClick(form->BtnSearchAD, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Error!")});
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(items(form->ComboBox1), FixtureServers);
    EXPECT_EQ(form->ComboBox1->currentText(), FixtureServers.at(1));
}

TEST_F(DirectoryForm, StartUpAgainstAnUnreachableDirectory)
{
    testenv::ScopedEnv ldapUri("LDAPURI", deadUri());
    auto form = makeForm();
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Error!")});
    EXPECT_EQ(form->ComboBox1->count(), 0);
}

TEST_F(DirectoryForm, ASearchThatFindsNoServerEmptiesTheListAndKeepsTheText)
{
    QTemporaryDir dir;
    const QString ldif = dir.filePath(QStringLiteral("empty.ldif"));
    testenv::writeAll(ldif, "dn: DC=corp,DC=example,DC=com\nobjectClass: domain\ndc: corp\n\n");
    std::unique_ptr<slapdfixture::Slapd> empty;
    {
        testenv::ScopedEnv fixture("VELMARO_SLAPD_FIXTURE", ldif);
        empty = std::make_unique<slapdfixture::Slapd>();
    }
    ASSERT_TRUE(empty->running()) << empty->error().toStdString();

    auto form = makeForm();
    form->ComboBox1->setCurrentIndex(2);
    testenv::ScopedEnv ldapUri("LDAPURI", empty->uri());
    QTest::mouseClick(form->BtnSearchAD, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(form->ComboBox1->count(), 0);
    EXPECT_EQ(form->ComboBox1->currentText(), FixtureServers.at(2));
}

TEST_F(DirectoryForm, EnteringTheOuBoxReadsTheOusOnceOrderedByName)
{
    auto form = makeForm();
    form->CBOU->setEditText(QStringLiteral("typed before"));
    form->CBOUEnter();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(items(form->CBOU), FixtureOusByName);
    EXPECT_EQ(form->CBOU->currentText(), QString());
    EXPECT_TRUE(form->OUQueryTried);
    EXPECT_TRUE(form->OUListFilled);

    // Filled: later entries return at once, without asking the directory or touching the text.
    testenv::ScopedEnv ldapUri("LDAPURI", deadUri());
    form->CBOU->setEditText(QStringLiteral("OU=X,OU=Americas,DC=corp,DC=example,DC=com"));
    form->CBOUEnter();
    EXPECT_EQ(items(form->CBOU), FixtureOusByName);
    EXPECT_EQ(form->CBOU->currentText(), QStringLiteral("OU=X,OU=Americas,DC=corp,DC=example,DC=com"));
}

TEST_F(DirectoryForm, TheOuBoxGettingFocusReadsTheList)
{
    auto form = makeForm();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(form->CBOU->isEnabled());
    EXPECT_FALSE(form->OUQueryTried);
    form->CBOU->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(form->OUListFilled);
    EXPECT_EQ(items(form->CBOU), FixtureOusByName);
}

TEST_F(DirectoryForm, AFailedOuReadIsSilentAndNotRepeated)
{
    std::unique_ptr<TForm1> form;
    {
        testenv::ScopedEnv ldapUri("LDAPURI", deadUri());
        form = makeForm();
        dialogs.clear(); // the start-up search's "Error!"
        form->CBOUEnter();
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(form->OUQueryTried);
    EXPECT_FALSE(form->OUListFilled);
    EXPECT_EQ(form->CBOU->count(), 0);

    // The directory answers again, but the read is not tried again in this run.
    form->CBOU->setEditText(QStringLiteral("abc"));
    form->CBOUEnter();
    EXPECT_EQ(form->CBOU->currentText(), QString());
    EXPECT_EQ(form->CBOU->count(), 0);
    EXPECT_FALSE(form->OUListFilled);
}

TEST_F(DirectoryForm, ADomainWithoutADotReadsNoOus)
{
    QTemporaryDir dir;
    QString error;
    const QString cache =
        slapdfixture::writeCredentialCache(dir.filePath(QStringLiteral("cc")), QStringLiteral("jsmith@CORP"), &error);
    ASSERT_FALSE(cache.isEmpty()) << error.toStdString();
    testenv::ScopedEnv ccache("KRB5CCNAME", cache);
    auto form = makeForm();
    ASSERT_EQ(form->UserDomain, QStringLiteral("CORP"));
    form->CBOU->setEditText(QStringLiteral("abc"));
    form->CBOUEnter();
    EXPECT_FALSE(form->OUQueryTried);
    EXPECT_FALSE(form->OUListFilled);
    EXPECT_EQ(form->CBOU->count(), 0);
    EXPECT_EQ(form->CBOU->currentText(), QString());
}

TEST_F(DirectoryForm, OnlyTheUsersOwnOuEditsSwitchTheAllServersBox)
{
    auto form = makeForm();
    form->CBOUEnter();
    form->CBOU->setEnabled(true);
    form->CBAllServers->setEnabled(true);
    QLineEdit* edit = form->CBOU->lineEdit();

    QTest::keyClicks(edit, QStringLiteral("OU=X"));
    EXPECT_FALSE(form->CBAllServers->isEnabled());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_TRUE(form->CBAllServers->isEnabled());

    // Picking a list entry counts too.
    form->CBOU->setCurrentIndex(3);
    emit form->CBOU->activated(3);
    EXPECT_FALSE(form->CBAllServers->isEnabled());

    // A change made by the program does not.
    form->CBOU->setEditText(QString());
    EXPECT_FALSE(form->CBAllServers->isEnabled());
}

class OuTree : public DirectoryForm {
protected:
    void SetUp() override
    {
        DirectoryForm::SetUp();
        form = makeForm();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->BtnOU->setEnabled(true);
        form->CBOU->setEnabled(true);
    }
    // Presses BtnOU and notes, at the moment the window processes events, what the user sees.
    void pressTreeButton()
    {
        QTimer::singleShot(0, form.get(), [this] {
            indicatorSeenDuringBuild = form->sArcPreloader1->isVisible() && form->sLabel5->isVisible() &&
                                       form->sLabel6->isVisible() && form->sLabel6->text() == OuWait;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busyCursorSeenDuringBuild = cursor && cursor->shape() == Qt::WaitCursor;
        });
        QTest::mouseClick(form->BtnOU, Qt::LeftButton);
    }
    void expectIdle()
    {
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(form->sArcPreloader1->isVisible());
        EXPECT_FALSE(form->sLabel5->isVisible());
        EXPECT_FALSE(form->sLabel6->isVisible());
    }
    void doubleClick(QTreeWidgetItem* item)
    {
        QTreeWidget* tree = form->DomainTreeFrame->TreeView1;
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(item);
        const QRect rect = tree->visualItemRect(item);
        ASSERT_TRUE(rect.isValid());
        // As a mouse delivers it: the first press selects the node, the second comes as the double-click.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::unique_ptr<TForm1> form;
    bool indicatorSeenDuringBuild = false;
    bool busyCursorSeenDuringBuild = false;
};

TEST_F(OuTree, TheTreeNestsTheOusOnceAndTheButtonShowsThePanel)
{
    pressTreeButton();
    EXPECT_TRUE(indicatorSeenDuringBuild);
    EXPECT_TRUE(busyCursorSeenDuringBuild);
    expectIdle();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(form->OUTreeBuilt);
    EXPECT_TRUE(form->OUListFilled);
    EXPECT_TRUE(form->DomainTreeFrame->isVisible());
    EXPECT_FALSE(form->BtnOU->isEnabled());
    EXPECT_EQ(form->DomainTreeFrame->geometry(), QRect(10, 60, 334, 467));

    const QTreeWidget* tree = form->DomainTreeFrame->TreeView1;
    EXPECT_EQ(childTexts(tree, nullptr),
              (QStringList{QStringLiteral("Americas"), QStringLiteral("apps"), QStringLiteral("Archive"),
                           QStringLiteral("Europe"), QStringLiteral("Service Accounts"), QStringLiteral("zeta")}));
    EXPECT_EQ(childTexts(tree, findPath(tree, {QStringLiteral("Americas")})),
              (QStringList{QStringLiteral("O'Brien \\\"Quoted\\\" $Team"), QStringLiteral("Sales"),
                           QStringLiteral("Smith\\, Jones and Partners"), QStringLiteral("X")}));
    const QStringList deepest{QStringLiteral("Europe"), QStringLiteral("Sales"), QStringLiteral("Paris"),
                              QStringLiteral("Team 1"), QStringLiteral("Interns")};
    const QTreeWidgetItem* interns = findPath(tree, deepest);
    ASSERT_NE(interns, nullptr);
    EXPECT_EQ(interns->childCount(), 0);
    EXPECT_EQ(childTexts(tree, findPath(tree, {QStringLiteral("Europe")})), QStringList{QStringLiteral("Sales")});
    EXPECT_EQ(findPath(tree, {QStringLiteral("Americas"), QStringLiteral("X")})->childCount(), 0);

    // Later presses only show or hide the panel; the nodes and their expansion stay.
    QTreeWidgetItem* europe = findPath(tree, {QStringLiteral("Europe")});
    europe->setExpanded(true);
    form->BtnOUClick();
    EXPECT_FALSE(form->DomainTreeFrame->isVisible());
    form->BtnOUClick();
    EXPECT_TRUE(form->DomainTreeFrame->isVisible());
    EXPECT_EQ(findPath(tree, {QStringLiteral("Europe")}), europe);
    EXPECT_TRUE(europe->isExpanded());
    expectIdle();
}

TEST_F(OuTree, DoubleClickPutsTheOuIntoTheBoxAndAppliesTheAllServersRule)
{
    const struct {
        QStringList node;
        QString expected;
    } cases[] = {
        {{QStringLiteral("Europe"), QStringLiteral("Sales")},
         QStringLiteral("OU=Sales,OU=Europe,DC=corp,DC=example,DC=com")},
        {{QStringLiteral("Americas"), QStringLiteral("Sales")},
         QStringLiteral("OU=Sales,OU=Americas,DC=corp,DC=example,DC=com")},
        {{QStringLiteral("Americas"), QStringLiteral("X")},
         QStringLiteral("OU=X,OU=Americas,DC=corp,DC=example,DC=com")},
        {{QStringLiteral("Americas"), QStringLiteral("Smith\\, Jones and Partners")},
         QStringLiteral("OU=Smith\\, Jones and Partners,OU=Americas,DC=corp,DC=example,DC=com")},
        {{QStringLiteral("Americas"), QStringLiteral("O'Brien \\\"Quoted\\\" $Team")},
         QStringLiteral("OU=O'Brien \\\"Quoted\\\" $Team,OU=Americas,DC=corp,DC=example,DC=com")},
        {{QStringLiteral("Europe"), QStringLiteral("Sales"), QStringLiteral("Paris"), QStringLiteral("Team 1"),
          QStringLiteral("Interns")},
         QStringLiteral("OU=Interns,OU=Team 1,OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com")},
        {{QStringLiteral("apps")}, QStringLiteral("OU=apps,DC=corp,DC=example,DC=com")},
    };
    pressTreeButton();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node.join(u'/').toStdString());
        form->CBOU->setEditText(QString());
        form->CBAllServers->setEnabled(true);
        if (!form->DomainTreeFrame->isVisible())
            form->BtnOUClick();
        ASSERT_TRUE(form->DomainTreeFrame->isVisible());
        QTreeWidgetItem* item = findPath(form->DomainTreeFrame->TreeView1, c.node);
        ASSERT_NE(item, nullptr);
        doubleClick(item);
        EXPECT_EQ(form->CBOU->currentText(), c.expected);
        EXPECT_FALSE(form->DomainTreeFrame->isVisible());
        EXPECT_TRUE(form->BtnOU->isEnabled());
        EXPECT_FALSE(form->CBAllServers->isEnabled());
    }
}

TEST_F(OuTree, DoubleClickWithNoNodeLeavesTheTextAndClosesThePanel)
{
    pressTreeButton();
    QTreeWidget* tree = form->DomainTreeFrame->TreeView1;
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    form->CBOU->setEditText(QString());
    form->CBAllServers->setEnabled(false);
    // Below the last top-level node: no node there.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, tree->viewport()->height() - 5));
    EXPECT_EQ(form->CBOU->currentText(), QString());
    EXPECT_FALSE(form->DomainTreeFrame->isVisible());
    EXPECT_TRUE(form->BtnOU->isEnabled());
    EXPECT_TRUE(form->CBAllServers->isEnabled()); // the box is empty
}

TEST_F(OuTree, CloseButtonHidesThePanelAndEnablesTheTreeButton)
{
    pressTreeButton();
    ASSERT_TRUE(form->DomainTreeFrame->isVisible());
    QTest::mouseClick(form->DomainTreeFrame->BtnStart, Qt::LeftButton);
    EXPECT_FALSE(form->DomainTreeFrame->isVisible());
    EXPECT_TRUE(form->BtnOU->isEnabled());
}

TEST_F(DirectoryForm, ATreeFromAnUnreadOuListWarnsAndEndsTheBusyState)
{
    std::unique_ptr<TForm1> form;
    testenv::ScopedEnv ldapUri("LDAPURI", deadUri());
    form = makeForm();
    form->show();
    dialogs.clear();
    form->BtnOU->setEnabled(true);
    QTest::mouseClick(form->BtnOU, Qt::LeftButton);
    const QStringList warnings = dialogs.texts(QStringLiteral("warning"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("organizational units could not be read from the directory")));
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(form->sArcPreloader1->isVisible());
    EXPECT_FALSE(form->sLabel6->isVisible());
    EXPECT_FALSE(form->DomainTreeFrame->isVisible());
    EXPECT_FALSE(form->OUTreeBuilt);
}

TEST_F(DirectoryForm, WithoutAUserDomainTheTreeButtonDoesNothing)
{
    QTemporaryDir dir;
    testenv::ScopedEnv ccache("KRB5CCNAME", QStringLiteral("FILE:") + dir.filePath(QStringLiteral("none")));
    auto form = makeForm();
    ASSERT_EQ(form->UserDomain, QString());
    dialogs.clear(); // the start-up search cannot name a domain: "Error!"
    form->show();
    form->BtnOU->setEnabled(true);
    QTest::mouseClick(form->BtnOU, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(form->DomainTreeFrame->isVisible());
    EXPECT_FALSE(form->OUQueryTried);
    EXPECT_FALSE(form->OUTreeBuilt);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
