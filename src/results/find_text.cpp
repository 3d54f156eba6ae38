#include "find_text.h"

namespace find_text {

QString stripHtmlTags(const QString& text)
{
    if (!text.contains(QLatin1Char('<')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('<')) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
            if (close < 0) {
                out += QStringView(text).mid(i);
                break;
            }
            i = close + 1;
            continue;
        }
        out += text.at(i++);
    }
    return out;
}

Matcher::Matcher(const QString& pattern, const Options& options) : m_stripHtml(options.ignoreHtmlTags)
{
    QString body;
    if (options.wildcards) {
        for (const QChar c : pattern) {
            if (c == QLatin1Char('*'))
                body += QStringLiteral(".*");
            else if (c == QLatin1Char('?'))
                body += QLatin1Char('.');
            else
                body += QRegularExpression::escape(QString(c));
        }
    } else {
        body = QRegularExpression::escape(pattern);
    }
    if (options.wholeWords)
        body = QStringLiteral("(?<![\\w])(?:") + body + QStringLiteral(")(?![\\w])");
    if (options.fromFirstChar)
        body = QStringLiteral("\\A(?:") + body + QLatin1Char(')');
    QRegularExpression::PatternOptions flags =
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption;
    if (!options.caseSensitive)
        flags |= QRegularExpression::CaseInsensitiveOption;
    m_regex = QRegularExpression(body, flags);
    m_regex.optimize();
}

bool Matcher::matches(const QString& cellText) const
{
    if (m_stripHtml)
        return m_regex.match(stripHtmlTags(cellText)).hasMatch();
    return m_regex.match(cellText).hasMatch();
}

namespace {

// The cells of a scope as a rectangle of rows and columns, walked in one linear order.
struct Walk {
    int firstRow, lastRow, firstColumn, lastColumn;
    bool columnMajor; // top to bottom: down each column first
    long long size() const { return (long long)(lastRow - firstRow + 1) * (long long)(lastColumn - firstColumn + 1); }
    Cell at(long long i) const
    {
        const int height = lastRow - firstRow + 1;
        const int width = lastColumn - firstColumn + 1;
        if (columnMajor)
            return {firstRow + int(i % height), firstColumn + int(i / height)};
        return {firstRow + int(i / width), firstColumn + int(i % width)};
    }
    std::optional<long long> indexOf(const Cell& c) const
    {
        if (c.row < firstRow || c.row > lastRow || c.column < firstColumn || c.column > lastColumn)
            return std::nullopt;
        const int height = lastRow - firstRow + 1;
        const int width = lastColumn - firstColumn + 1;
        if (columnMajor)
            return (long long)(c.column - firstColumn) * height + (c.row - firstRow);
        return (long long)(c.row - firstRow) * width + (c.column - firstColumn);
    }
};

} // namespace

std::optional<Cell> findNext(const Table& table, const Matcher& matcher, Direction direction, Scope scope,
                             bool includeHeader, Cell current, std::optional<Cell> after)
{
    if (!matcher.isValid() || table.columns <= 0)
        return std::nullopt;
    Walk walk{includeHeader ? -1 : 0, table.rows - 1, 0, table.columns - 1,
              direction == Direction::TopToBottom || direction == Direction::BottomToTop};
    if (scope == Scope::SelectedCells)
        walk.firstRow = 0; // the header is never selected
    if (scope == Scope::CurrentRow) {
        if (current.row < 0 || current.row >= table.rows)
            return std::nullopt;
        walk.firstRow = walk.lastRow = current.row;
    } else if (scope == Scope::CurrentColumn) {
        if (current.column < 0 || current.column >= table.columns)
            return std::nullopt;
        walk.firstColumn = walk.lastColumn = current.column;
    }
    const long long size = walk.size();
    if (walk.firstRow > walk.lastRow || size <= 0)
        return std::nullopt;
    const bool forward = direction == Direction::TopToBottom || direction == Direction::LeftToRight;

    long long i = forward ? 0 : size - 1;
    if (after) {
        const auto at = walk.indexOf(*after);
        if (at)
            i = forward ? *at + 1 : *at - 1;
    }
    for (; forward ? i < size : i >= 0; forward ? ++i : --i) {
        const Cell cell = walk.at(i);
        if (scope == Scope::SelectedCells && !(table.isSelected && table.isSelected(cell.row, cell.column)))
            continue;
        if (matcher.matches(table.text(cell.row, cell.column)))
            return cell;
    }
    return std::nullopt;
}

} // namespace find_text
