#include "find_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

struct MatchCase {
    const char* pattern;
    find_text::Options options;
    const char* cell;
    bool matches;
};

TEST(FindText, MatcherOptions)
{
    find_text::Options none;
    find_text::Options caseSensitive;
    caseSensitive.caseSensitive = true;
    find_text::Options whole;
    whole.wholeWords = true;
    find_text::Options first;
    first.fromFirstChar = true;
    find_text::Options wild;
    wild.wildcards = true;
    find_text::Options wildFirst = wild;
    wildFirst.fromFirstChar = true;
    find_text::Options html;
    html.ignoreHtmlTags = true;
    const std::vector<MatchCase> cases{
        {"abc", none, "xxABCxx", true},
        {"abc", caseSensitive, "xxABCxx", false},
        {"ABC", caseSensitive, "xxABCxx", true},
        {"cat", whole, "concat", false},
        {"cat", whole, "the cat sat", true},
        {"cat", whole, "cat,dog", true},
        {"cat", whole, "cats", false},
        {"cat", first, "a cat", false},
        {"cat", first, "Catalog", true},
        {"c*t", wild, "the cart", true},
        {"c?t", wild, "cut", true},
        {"c?t", wild, "cart", false},
        {"*cat", wildFirst, "a cat", true},
        {"c*", wildFirst, "a cat", false},
        {"a.b", none, "axb", false},
        {"a.b", wild, "axb", false},
        {"(a+)", none, "x(a+)y", true},
        {"a*b", none, "a*b", true},
        {"a b", html, "a <i>b</i>", true},
        {"a b", none, "a <i>b</i>", false},
        {"<i>", html, "a <i>b</i>", false},
        {"<i>", none, "a <i>b</i>", true},
        {"2 < 3", html, "2 < 3", true}, // an unclosed "<" is text
    };
    for (const auto& c : cases) {
        const find_text::Matcher m(QString::fromUtf8(c.pattern), c.options);
        EXPECT_EQ(m.matches(QString::fromUtf8(c.cell)), c.matches) << c.pattern << " in " << c.cell;
    }
}

class FindInTable : public ::testing::Test {
protected:
    // header H0 H1 H2; "x" at (0,0) (0,2) (1,1) (2,0)
    std::vector<std::vector<QString>> cells{{QStringLiteral("x"), QStringLiteral("."), QStringLiteral("x")},
                                            {QStringLiteral("."), QStringLiteral("x"), QStringLiteral(".")},
                                            {QStringLiteral("x"), QStringLiteral("."), QStringLiteral(".")}};
    std::vector<find_text::Cell> selected;
    find_text::Table table()
    {
        find_text::Table t;
        t.rows = 3;
        t.columns = 3;
        t.text = [this](int r, int c) { return r < 0 ? QStringLiteral("H%1").arg(c) : cells[size_t(r)][size_t(c)]; };
        t.isSelected = [this](int r, int c) {
            return std::find(selected.begin(), selected.end(), find_text::Cell{r, c}) != selected.end();
        };
        return t;
    }
    std::vector<find_text::Cell> all(const QString& pattern, find_text::Direction d, find_text::Scope s,
                                     bool header = false, find_text::Cell current = {0, 0}, find_text::Options o = {})
    {
        const find_text::Matcher m(pattern, o);
        std::vector<find_text::Cell> found;
        std::optional<find_text::Cell> at;
        const auto t = table();
        while ((at = find_text::findNext(t, m, d, s, header, current, at)))
            found.push_back(*at);
        return found;
    }
};

TEST_F(FindInTable, Directions)
{
    using D = find_text::Direction;
    using C = std::vector<find_text::Cell>;
    const auto scope = find_text::Scope::AllCells;
    EXPECT_EQ(all(QStringLiteral("x"), D::TopToBottom, scope), (C{{0, 0}, {2, 0}, {1, 1}, {0, 2}}));
    EXPECT_EQ(all(QStringLiteral("x"), D::LeftToRight, scope), (C{{0, 0}, {0, 2}, {1, 1}, {2, 0}}));
    EXPECT_EQ(all(QStringLiteral("x"), D::BottomToTop, scope), (C{{0, 2}, {1, 1}, {2, 0}, {0, 0}}));
    EXPECT_EQ(all(QStringLiteral("x"), D::RightToLeft, scope), (C{{2, 0}, {1, 1}, {0, 2}, {0, 0}}));
}

TEST_F(FindInTable, Scopes)
{
    using S = find_text::Scope;
    using C = std::vector<find_text::Cell>;
    const auto d = find_text::Direction::LeftToRight;
    EXPECT_EQ(all(QStringLiteral("x"), d, S::CurrentRow, false, {0, 1}), (C{{0, 0}, {0, 2}}));
    EXPECT_EQ(all(QStringLiteral("x"), d, S::CurrentColumn, false, {1, 0}), (C{{0, 0}, {2, 0}}));
    selected = {{1, 1}, {2, 0}, {1, 0}};
    EXPECT_EQ(all(QStringLiteral("x"), d, S::SelectedCells), (C{{1, 1}, {2, 0}}));
    EXPECT_EQ(all(QStringLiteral("x"), d, S::CurrentRow, false, {-1, -1}), C{}); // no current cell
}

TEST_F(FindInTable, FixedCellsAddTheHeaderRow)
{
    using D = find_text::Direction;
    using C = std::vector<find_text::Cell>;
    EXPECT_EQ(all(QStringLiteral("H1"), D::LeftToRight, find_text::Scope::AllCells, false), C{});
    EXPECT_EQ(all(QStringLiteral("H1"), D::LeftToRight, find_text::Scope::AllCells, true), (C{{-1, 1}}));
    // Top to bottom: the header cell comes first in its column.
    EXPECT_EQ(all(QStringLiteral("*"), D::TopToBottom, find_text::Scope::CurrentColumn, true, {0, 2},
                  find_text::Options{false, false, false, false, true, true})
                  .front(),
              (find_text::Cell{-1, 2}));
    EXPECT_EQ(all(QStringLiteral("H0"), D::LeftToRight, find_text::Scope::SelectedCells, true), C{});
}

} // namespace
