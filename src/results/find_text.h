#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

// What the find dialog searches for and in what order; no widgets here.
namespace find_text {

struct Options {
    bool caseSensitive = false;
    bool wholeWords = false;
    bool fromFirstChar = false; // the match must begin at the cell's first character
    bool ignoreHtmlTags = false;
    bool fixedCells = false; // also search the header row
    bool wildcards = false;  // * any run of characters, ? any one character
};

enum class Direction { TopToBottom, LeftToRight, BottomToTop, RightToLeft };
enum class Scope { AllCells, CurrentRow, CurrentColumn, SelectedCells };

// Removes every <...> tag; an unclosed "<" is kept as text.
QString stripHtmlTags(const QString& text);

class Matcher {
public:
    Matcher(const QString& pattern, const Options& options);
    bool isValid() const { return m_regex.isValid(); }
    bool matches(const QString& cellText) const;

private:
    QRegularExpression m_regex;
    bool m_stripHtml;
};

// A cell position; row -1 is the header row.
struct Cell {
    int row = -1;
    int column = -1;
    bool operator==(const Cell&) const = default;
};

// The table as the find sees it: rows in display order.
struct Table {
    int rows = 0;
    int columns = 0;
    std::function<QString(int row, int column)> text; // row -1: header
    std::function<bool(int row, int column)> isSelected;
};

// The next matching cell after `after` in the direction's order, inside the scope; the first one
// when `after` is empty. Forward (top to bottom) walks down each column, left to right across each
// row; backward is the exact reverse. `current` names the row or column of the "current" scopes.
std::optional<Cell> findNext(const Table& table, const Matcher& matcher, Direction direction, Scope scope,
                             bool includeHeader, Cell current, std::optional<Cell> after);

} // namespace find_text
