#include "ou_tree.h"

#include <QCollator>
#include <QLocale>
#include <gtest/gtest.h>

using ou::Node;

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(PosFrom, SearchesForwardAndBackward)
{
    const struct {
        const char* sub;
        const char* s;
        int direction;
        int offset;
        int expected;
    } cases[] = {
        {"b", "abcabc", 1, 1, 2},
        {"b", "abcabc", 0, 3, 5},
        {"b", "abcabc", 1, 6, 0},
        {"bc", "abcabc", 1, 5, 5},
        {"x", "abcabc", 1, 1, 0},
        {"b", "abcabc", -1, 6, 5}, // backward: position of the occurrence's last character
        {"bc", "abcabc", -1, 6, 6},
        {"bc", "abcabc", -1, 5, 3},
        {"bc", "abcabc", -1, 2, 0}, // no end position left at or above the substring's length
        {"\\\\", "a\\\\b\\\\c", -1, 7, 6},
        {"\\\\", "a\\\\b\\\\c", -1, 4, 3},
        {"ab", "ab", -1, 2, 2},
        {"x", "", 1, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ou::PosFrom(S(c.sub), S(c.s), c.direction, c.offset), c.expected)
            << c.sub << " in " << c.s << " dir " << c.direction << " offset " << c.offset;
}

TEST(OuPath, IsOutermostFirstWithEscapesKept)
{
    const struct {
        const char* dn;
        const char* path;
    } cases[] = {
        {"OU=Europe,DC=corp,DC=example,DC=com", "Europe"},
        {"OU=Sales,OU=Europe,DC=corp,DC=example,DC=com", "Europe\\\\Sales"},
        {"OU=Interns,OU=Team 1,OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com",
         "Europe\\\\Sales\\\\Paris\\\\Team 1\\\\Interns"},
        {"OU=X,OU=Americas,DC=corp,DC=example,DC=com", "Americas\\\\X"},
        {"OU=Smith\\, Jones and Partners,OU=Americas,DC=corp,DC=example,DC=com",
         "Americas\\\\Smith\\, Jones and Partners"},
        {"OU=O'Brien \\\"Quoted\\\" $Team,OU=Americas,DC=corp,DC=example,DC=com",
         "Americas\\\\O'Brien \\\"Quoted\\\" $Team"},
        {"OU=A,OU=B,DC=x", "B\\\\A"},
        {"CN=jsmith,OU=Users,DC=corp,DC=com", "Users"}, // taken from the first "OU=" on
        {"CN=Computers,DC=corp,DC=com", ""},            // no "OU="
        {"ou=sales,dc=corp,dc=com", ""},                // the case of "OU=" matters
        {"OU=Orphan", ""},                              // no "DC="
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ou::pathFromDistinguishedName(S(c.dn)).toStdString(), c.path) << c.dn;
}

TEST(OuPath, EntriesWithoutPathAreLeftOut)
{
    const QStringList entries{S("OU=B,DC=x"), S("CN=Users,DC=x"), S("OU=A,OU=B,DC=x")};
    EXPECT_EQ(ou::pathsFromEntries(entries), (QStringList{S("B"), S("B\\\\A")}));
}

TEST(OuPath, SortIgnoresCase)
{
    QStringList paths{S("zeta"), S("Archive"), S("apps"), S("Service Accounts"), S("Americas\\\\X"), S("Americas")};
    ou::sortPaths(paths, QCollator(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(paths, (QStringList{S("Americas"), S("Americas\\\\X"), S("apps"), S("Archive"), S("Service Accounts"),
                                  S("zeta")}));
}

Node leaf(const char* text)
{
    return Node{S(text), {}};
}

Node node(const char* text, std::vector<Node> children)
{
    return Node{S(text), std::move(children)};
}

TEST(OuTree, ReusesSharedNamesAndNestsTheRest)
{
    const QStringList sorted{S("Americas"),
                             S("Americas\\\\Sales"),
                             S("Americas\\\\X"),
                             S("Europe\\\\Sales"),
                             S("Europe\\\\Sales"),
                             S(""),
                             S("Europe\\\\Sales\\\\Paris\\\\Team 1\\\\Interns"),
                             S("Europe\\\\Sales\\\\Paris")};
    const std::vector<Node> expected{
        node("Americas", {leaf("Sales"), leaf("X")}),
        node("Europe", {node("Sales", {node("Paris", {node("Team 1", {leaf("Interns")})})})}),
    };
    EXPECT_EQ(ou::buildTree(sorted), expected);
}

TEST(OuTree, ComparesNamesWithCase)
{
    // A case-insensitive sort keeps "Sales" and "sales" together, but they are different names.
    const QStringList sorted{S("Sales"), S("sales\\\\North")};
    const std::vector<Node> expected{leaf("Sales"), node("sales", {leaf("North")})};
    EXPECT_EQ(ou::buildTree(sorted), expected);
}

TEST(OuTree, FromTheFixtureEntries)
{
    const QStringList entries{
        S("OU=Americas,DC=corp,DC=example,DC=com"),
        S("OU=apps,DC=corp,DC=example,DC=com"),
        S("OU=Archive,DC=corp,DC=example,DC=com"),
        S("OU=Europe,DC=corp,DC=example,DC=com"),
        S("OU=Interns,OU=Team 1,OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com"),
        S("OU=O'Brien \\\"Quoted\\\" $Team,OU=Americas,DC=corp,DC=example,DC=com"),
        S("OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com"),
        S("OU=Sales,OU=Europe,DC=corp,DC=example,DC=com"),
        S("OU=Sales,OU=Americas,DC=corp,DC=example,DC=com"),
        S("OU=Service Accounts,DC=corp,DC=example,DC=com"),
        S("OU=Smith\\, Jones and Partners,OU=Americas,DC=corp,DC=example,DC=com"),
        S("OU=Team 1,OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com"),
        S("OU=X,OU=Americas,DC=corp,DC=example,DC=com"),
        S("OU=zeta,DC=corp,DC=example,DC=com"),
        S("CN=Computers,DC=corp,DC=example,DC=com"),
    };
    QStringList paths = ou::pathsFromEntries(entries);
    ou::sortPaths(paths, QCollator(QLocale(QLocale::English, QLocale::UnitedStates)));
    const std::vector<Node> expected{
        node("Americas",
             {leaf("O'Brien \\\"Quoted\\\" $Team"), leaf("Sales"), leaf("Smith\\, Jones and Partners"), leaf("X")}),
        leaf("apps"),
        leaf("Archive"),
        node("Europe", {node("Sales", {node("Paris", {node("Team 1", {leaf("Interns")})})})}),
        leaf("Service Accounts"),
        leaf("zeta"),
    };
    EXPECT_EQ(ou::buildTree(paths), expected);
}

TEST(OuTree, ManyEntriesGiveEveryNode)
{
    QStringList entries;
    for (int i = 0; i < 3000; ++i)
        entries << QStringLiteral("OU=Child %1,OU=Parent %2,DC=corp,DC=com").arg(i).arg(i % 30);
    const std::vector<Node> tree = ou::treeFromEntries(entries);
    ASSERT_EQ(tree.size(), 30u);
    size_t children = 0;
    for (const Node& parent : tree)
        children += parent.children.size();
    EXPECT_EQ(children, 3000u);
}

TEST(OuChoice, TakesTheFirstEntryBeginningWithThePath)
{
    const QStringList entries{S("OU=Sales,OU=Europe2,DC=x"), S("OU=Sales,OU=Europe,DC=x"),
                              S("OU=Sales,OU=Europe,DC=y")};
    EXPECT_EQ(ou::firstEntryStartingWith(entries, S("OU=Sales,OU=Europe")), 0); // a prefix, as in the list
    EXPECT_EQ(ou::firstEntryStartingWith(entries, S("OU=Sales,OU=Europe,")), 1);
    EXPECT_EQ(ou::firstEntryStartingWith(entries, S("OU=sales")), -1);
    EXPECT_EQ(ou::firstEntryStartingWith(entries, QString()), -1);
    EXPECT_EQ(ou::firstEntryStartingWith({}, S("OU=A")), -1);
}

} // namespace
