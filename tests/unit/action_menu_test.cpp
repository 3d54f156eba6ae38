#include "action_menu.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using actions::decideActionMenu;
using actions::MenuInput;
using actions::MenuItem;
using actions::MenuState;
using actions::ModeWords;

namespace {

// The current row's decisive cells: column -> text; absent columns read as empty.
using Cells = std::map<int, QString>;

MenuInput opening(const QString& header, int selected, Cells cells = {}, bool busy = false)
{
    MenuInput in;
    in.busy = busy;
    in.selectedRowCount = selected;
    in.header0 = header;
    in.currentRowCell = [cells](int column) {
        const auto it = cells.find(column);
        return it == cells.end() ? QString() : it->second;
    };
    return in;
}

MenuState expected(std::initializer_list<MenuItem> shown,
                   std::initializer_list<std::pair<MenuItem, const char*>> captions, ModeWords modes,
                   MenuState base = MenuState::initial())
{
    base.visible.fill(false);
    for (const MenuItem item : shown)
        base.visible[int(item)] = true;
    for (const auto& [item, text] : captions)
        base.captions[int(item)] = QString::fromUtf8(text);
    base.modes = modes;
    return base;
}

QString describe(const MenuState& s)
{
    QStringList parts;
    for (int i = 0; i < actions::MenuItemCount; ++i)
        parts << (s.visible[i] ? QStringLiteral("+") : QStringLiteral("-")) + s.captions[i];
    parts << QStringList{s.modes.MountMode, s.modes.CircularLoggingMode, s.modes.ComponentMode, s.modes.MoveRequestMode}
                 .join(u'/');
    return parts.join(QStringLiteral("; "));
}

TEST(ActionMenu, StartsWithEveryItemVisibleUnderItsDesignCaption)
{
    const MenuState s = MenuState::initial();
    const char* captions[] = {"Mount database",       "Enable circual logging",    "Start server component",
                              "Move mailboxes",       "Delete mailboxes",          "Export to PST",
                              "Delete move requests", "Disable mailbox delegation"};
    for (int i = 0; i < actions::MenuItemCount; ++i) {
        EXPECT_TRUE(s.visible[i]) << i;
        EXPECT_EQ(s.captions[i], QString::fromUtf8(captions[i])) << i;
    }
    EXPECT_EQ(s.modes, ModeWords{});
}

TEST(ActionMenu, StaysClosedWhileBusyOrWithoutSelection)
{
    const MenuState prev = MenuState::initial();
    EXPECT_FALSE(decideActionMenu(prev, opening(QStringLiteral("Identity"), 1, {{8, QStringLiteral("True")}}, true)));
    EXPECT_FALSE(decideActionMenu(prev, opening(QStringLiteral("Identity"), 0, {{8, QStringLiteral("True")}})));
    EXPECT_FALSE(decideActionMenu(prev, opening(QStringLiteral("Identity"), -1)));
    EXPECT_TRUE(decideActionMenu(prev, opening(QStringLiteral("Identity"), 1)));
}

// One opening from the start state: what shows, under which captions, with which mode words.
TEST(ActionMenu, DecisionTableFromTheStartState)
{
    using enum MenuItem;
    const QString T = QStringLiteral("True"), F = QStringLiteral("False");
    const struct {
        const char* name;
        QString header;
        int selected;
        Cells cells;
        MenuState want;
    } cases[] = {
        {"databases, one unmounted with circular logging",
         QStringLiteral("Identity"),
         1,
         {{8, F}, {7, T}},
         expected({M2, E1}, {{M2, "Mount database"}, {E1, "Disable circual logging"}},
                  {QStringLiteral("mount"), QStringLiteral("disablecircual"), {}, {}})},
        {"databases, three selected",
         QStringLiteral("Identity"),
         3,
         {{8, F}, {7, T}},
         expected({M2, E1}, {{M2, "Mount databases"}, {E1, "Disable circual logging"}},
                  {QStringLiteral("mount"), QStringLiteral("disablecircual"), {}, {}})},
        {"databases, mounted without circular logging",
         QStringLiteral("Identity"),
         1,
         {{8, T}, {7, F}},
         expected({M2, E1}, {{M2, "Dismount database"}, {E1, "Enable circual logging"}},
                  {QStringLiteral("dismount"), QStringLiteral("enablecircual"), {}, {}})},
        {"databases, two mounted",
         QStringLiteral("Identity"),
         2,
         {{8, T}, {7, F}},
         expected({M2, E1}, {{M2, "Dismount databases"}},
                  {QStringLiteral("dismount"), QStringLiteral("enablecircual"), {}, {}})},
        {"databases, empty cells keep the start captions and empty words",
         QStringLiteral("Identity"),
         2,
         {},
         expected({M2, E1}, {}, {})},
        {"databases, lower-case words are not recognised",
         QStringLiteral("Identity"),
         1,
         {{8, QStringLiteral("true")}, {7, QStringLiteral("false")}},
         expected({M2, E1}, {}, {})},
        {"databases, padded word is not recognised",
         QStringLiteral("Identity"),
         1,
         {{8, QStringLiteral("True ")}},
         expected({M2, E1}, {}, {})},
        {"components, one",
         QStringLiteral("ServerFqdn"),
         1,
         {{8, T}},
         expected({S2}, {{S2, "Start component"}}, {{}, {}, QStringLiteral("component"), {}})},
        {"components, several",
         QStringLiteral("ServerFqdn"),
         4,
         {},
         expected({S2}, {{S2, "Start components"}}, {{}, {}, QStringLiteral("component"), {}})},
        {"mailboxes, one",
         QStringLiteral("UserDisplayName"),
         1,
         {},
         expected({M1, D1, E2}, {{M1, "Move mailbox"}, {D1, "Delete mailbox"}}, {})},
        {"mailboxes, several",
         QStringLiteral("UserDisplayName"),
         2,
         {},
         expected({M1, D1, E2}, {{M1, "Move mailboxes"}, {D1, "Delete mailboxes"}}, {})},
        {"move request complete, one",
         QStringLiteral("DisplayName"),
         1,
         {{4, QStringLiteral("100")}},
         expected({D2}, {{D2, "Delete move request"}}, {{}, {}, {}, QStringLiteral("delet")})},
        {"move requests complete, several",
         QStringLiteral("DisplayName"),
         2,
         {{4, QStringLiteral("100")}},
         expected({D2}, {{D2, "Delete move requests"}}, {{}, {}, {}, QStringLiteral("delet")})},
        {"move request at 99",
         QStringLiteral("DisplayName"),
         1,
         {{4, QStringLiteral("99")}},
         expected({D2}, {{D2, "Cancel move"}}, {{}, {}, {}, QStringLiteral("cancel")})},
        {"move requests with empty percentage, several",
         QStringLiteral("DisplayName"),
         3,
         {},
         expected({D2}, {{D2, "Cancel move"}}, {{}, {}, {}, QStringLiteral("cancel")})},
        {"delegations, one",
         QStringLiteral("UserWithFullAccessPermissions"),
         1,
         {},
         expected({R1}, {{R1, "Disable mailbox delegation"}}, {})},
        {"delegations, several",
         QStringLiteral("UserWithFullAccessPermissions"),
         2,
         {},
         expected({R1}, {{R1, "Disable mailboxes delegations"}}, {})},
        {"header compared case-sensitively", QStringLiteral("identity"), 1, {{8, T}}, MenuState::initial()},
        {"empty grid header", QString(), 1, {}, MenuState::initial()},
    };
    for (const auto& c : cases) {
        const auto got = decideActionMenu(MenuState::initial(), opening(c.header, c.selected, c.cells));
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(*got, c.want) << c.name << "\n got: " << describe(*got).toStdString()
                                << "\nwant: " << describe(c.want).toStdString();
    }
}

// Openings one after another on the state each leaves: words and captions the current row does not
// decide are those of the earlier opening.
TEST(ActionMenu, UndecidedCaptionsAndWordsPersistBetweenOpenings)
{
    using enum MenuItem;
    const QString T = QStringLiteral("True"), F = QStringLiteral("False");
    MenuState state = MenuState::initial();
    const struct {
        const char* name;
        MenuInput in;
        std::initializer_list<MenuItem> shown;
        std::initializer_list<std::pair<MenuItem, const char*>> changed; // against the previous state
        ModeWords modes;
    } steps[] = {
        {"mounted database",
         opening(QStringLiteral("Identity"), 2, {{8, T}, {7, T}}),
         {M2, E1},
         {{M2, "Dismount databases"}, {E1, "Disable circual logging"}},
         {QStringLiteral("dismount"), QStringLiteral("disablecircual"), {}, {}}},
        {"row with empty cells keeps both",
         opening(QStringLiteral("Identity"), 1, {{8, {}}, {7, QStringLiteral("TRUE")}}),
         {M2, E1},
         {},
         {QStringLiteral("dismount"), QStringLiteral("disablecircual"), {}, {}}},
        {"move requests",
         opening(QStringLiteral("DisplayName"), 1, {{4, QStringLiteral("40")}}),
         {D2},
         {{D2, "Cancel move"}},
         {QStringLiteral("dismount"), QStringLiteral("disablecircual"), {}, QStringLiteral("cancel")}},
        {"unknown header keeps everything",
         opening(QStringLiteral("Alias"), 5, {{4, QStringLiteral("100")}}),
         {D2},
         {},
         {QStringLiteral("dismount"), QStringLiteral("disablecircual"), {}, QStringLiteral("cancel")}},
        {"back to databases: only column 8 decides",
         opening(QStringLiteral("Identity"), 1, {{8, F}}),
         {M2, E1},
         {{M2, "Mount database"}},
         {QStringLiteral("mount"), QStringLiteral("disablecircual"), {}, QStringLiteral("cancel")}},
        {"mailboxes leave every word alone",
         opening(QStringLiteral("UserDisplayName"), 1),
         {M1, D1, E2},
         {{M1, "Move mailbox"}, {D1, "Delete mailbox"}},
         {QStringLiteral("mount"), QStringLiteral("disablecircual"), {}, QStringLiteral("cancel")}},
    };
    for (const auto& step : steps) {
        const auto got = decideActionMenu(state, step.in);
        ASSERT_TRUE(got) << step.name;
        const MenuState want = expected(step.shown, step.changed, step.modes, state);
        EXPECT_EQ(*got, want) << step.name << "\n got: " << describe(*got).toStdString()
                              << "\nwant: " << describe(want).toStdString();
        state = *got;
    }
    // A refused opening hands nothing back: the caller keeps the state it had.
    EXPECT_FALSE(decideActionMenu(state, opening(QStringLiteral("Identity"), 1, {{8, T}}, true)));
}

TEST(ActionMenu, NoCurrentRowReadsAsEmptyCells)
{
    MenuInput in = opening(QStringLiteral("DisplayName"), 1);
    in.currentRowCell = nullptr;
    const auto got = decideActionMenu(MenuState::initial(), in);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->modes.MoveRequestMode, QStringLiteral("cancel"));
    EXPECT_EQ(got->caption(MenuItem::D2), QStringLiteral("Cancel move"));
}

} // namespace
