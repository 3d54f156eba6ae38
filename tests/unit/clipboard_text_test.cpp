/*
 * Checks that clipboard_text turns rows of cells into tab-separated text (cells joined by tabs,
 * rows by newlines, no final newline) and parses it back to the same rows. Cells holding tabs,
 * line breaks or double quotes are quoted, with inner quotes doubled.
 */
#include "clipboard_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ClipboardText, TabSeparatedBothWays)
{
    const QList<QStringList> block{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                                   {QStringLiteral("d"), QString(), QStringLiteral("f")}};
    EXPECT_EQ(clipboard_text::toTabSeparated(block), QStringLiteral("a\tb\tc\nd\t\tf"));
    EXPECT_EQ(clipboard_text::fromTabSeparated(QStringLiteral("a\tb\tc\nd\t\tf")), block);
    // CRLF breaks and a final break still give exactly two rows, with no empty third row.
    EXPECT_EQ(clipboard_text::fromTabSeparated(QStringLiteral("a\tb\tc\r\nd\t\tf\r\n")), block);
}

TEST(ClipboardText, CellsWithTabsBreaksOrQuotesAreQuoted)
{
    const QList<QStringList> block{{QStringLiteral("say \"hi\""), QStringLiteral("a\tb"), QStringLiteral("two\nlines")},
                                   {QStringLiteral("plain"), QStringLiteral("O'Brien"), QString()}};
    const QString text = clipboard_text::toTabSeparated(block);
    // An empty last cell leaves the text ending in a tab, and an apostrophe needs no quoting.
    EXPECT_EQ(text, QStringLiteral("\"say \"\"hi\"\"\"\t\"a\tb\"\t\"two\nlines\"\nplain\tO'Brien\t"));
    EXPECT_EQ(clipboard_text::fromTabSeparated(text), block);
}

} // namespace
