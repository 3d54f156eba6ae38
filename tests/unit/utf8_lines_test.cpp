#include "powershell.h"
#include "quoted_lists.h"
#include "script_envelope.h"
#include "script_text_model.h"
#include "test_env.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using quoting::QuoteKind;
using quoting::SelectedRows;
using testenv::ScopedEnv;

namespace {

// A results model as rowsOfModel reads it: every cell kept as the UTF-8 bytes the CSV held.
struct StoredCells {
    std::vector<std::vector<QByteArray>> records; // [record][column]

    int columnCount() const { return records.empty() ? 0 : int(records[0].size()); }
    QString cellText(int record, int column) const
    {
        return column < columnCount() ? QString::fromUtf8(records[size_t(record)][size_t(column)]) : QString();
    }
    std::string_view cellBytes(int record, int column) const
    {
        const QByteArray& b = records[size_t(record)][size_t(column)];
        return {b.constData(), size_t(b.size())};
    }
    void prefetchCell(int, int, bool) const {}
};

// Values that a wrong escape, a lost byte or a value read from the wrong row would change: every quote
// PowerShell honours in either kind (U+201C-U+201E, U+2018-U+201B), $ and the backtick, non-ASCII,
// a surrogate pair, line breaks, empty cells, and specials at either end of an eight-byte word.
const char* const Awkward[] = {
    "",
    "O'Brien",
    "\"quoted\"",
    "a`b",
    "$(calc)",
    "\xE2\x80\x9C"
    "double\xE2\x80\x9D \xE2\x80\x9E",
    "\xE2\x80\x98single\xE2\x80\x99 \xE2\x80\x9A\xE2\x80\x9B",
    "Dmitri\xC3\xAB \xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9 \xE4\xB8\xAD\xE6\x96\x87",
    "pair \xF0\x9F\x98\x80 pair",
    "\xF0\x9F\x98\x80",
    "l1\r\nl2\nl3",
    "1234567$",
    "12345678'",
    "$1234567",
    "`",
    "plain value, with a comma",
};

// Rows in a shuffled display order over more records than one block of the walk (65,536 rows), with
// awkward values among plain GUID-like ones and right at the block's edge.
StoredCells awkwardCells(int records)
{
    StoredCells cells;
    std::mt19937 random(20261213);
    for (int r = 0; r < records; ++r) {
        std::vector<QByteArray> row;
        for (int c = 0; c < 2; ++c) {
            const bool awkward = random() % 3 == 0 || (r >= 65530 && r <= 65540);
            row.push_back(awkward ? QByteArray(Awkward[random() % std::size(Awkward)])
                                  : QByteArray::number(qulonglong(random()), 16) + "-0000-4000-8000-" +
                                        QByteArray::number(r));
        }
        cells.records.push_back(std::move(row));
    }
    return cells;
}

// The old way: every cell's text through the text escaping, the line built as UTF-16.
SelectedRows textOnly(const SelectedRows& rows)
{
    return {rows.count, rows.cell};
}

QList<QByteArray> encoded(const QStringList& lines)
{
    QList<QByteArray> bytes;
    for (const QString& line : lines)
        bytes.append(line.toUtf8());
    return bytes;
}

// The UTF-8 lines built from the stored bytes are byte for byte the text lines encoded, whichever way
// the source hands its bytes over (per cell, per block of 64 rows, per large block in memory order),
// for both quote kinds, with a column the result lacks.
TEST(Utf8ArrayLines, EqualTheTextLinesEncodedForAwkwardValues)
{
    const StoredCells cells = awkwardCells(65536 + 300);
    QList<int> order(int(cells.records.size()));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    const SelectedRows all = quoting::rowsOfModel(cells, order);
    ASSERT_TRUE(all.bytesRows && all.bytesBlock && all.bytes);

    SelectedRows perBlock = all;
    perBlock.bytesRows = nullptr;
    SelectedRows perCell = perBlock;
    perCell.bytesBlock = nullptr;
    const struct {
        const char* name;
        SelectedRows rows;
    } sources[] = {
        {"large blocks", all}, {"blocks of 64", perBlock}, {"cell by cell", perCell}, {"text", textOnly(all)}};

    const QList<int> columns = {1, 0, 5};
    const QStringList heads = {QStringLiteral("$a = @("), QStringLiteral("$b = @("), QStringLiteral("$c = @(")};
    for (const QuoteKind quote : {QuoteKind::Double, QuoteKind::Apostrophe}) {
        const QList<QByteArray> expected = encoded(quoting::quotedArrayLines(textOnly(all), columns, quote, heads));
        ASSERT_EQ(expected.size(), 3);
        for (const auto& source : sources) {
            const QList<QByteArray> lines = quoting::quotedArrayLinesUtf8(source.rows, columns, quote, heads);
            ASSERT_EQ(lines.size(), expected.size()) << source.name;
            for (qsizetype i = 0; i < lines.size(); ++i)
                EXPECT_TRUE(lines[i] == expected[i]) << source.name << ", quote kind " << int(quote) << ", line " << i
                                                     << ": sizes " << lines[i].size() << " and " << expected[i].size();
        }
    }

    // A few rows, and none: the same forms as the text lines.
    for (const int count : {0, 1, 2}) {
        SelectedRows some = quoting::rowsOfModel(cells, order.mid(65530, count));
        for (const QuoteKind quote : {QuoteKind::Double, QuoteKind::Apostrophe})
            EXPECT_EQ(quoting::quotedArrayLinesUtf8(some, {0, 1}, quote, {}),
                      encoded(quoting::quotedArrayLines(textOnly(some), {0, 1}, quote, {})))
                << count << " rows";
    }
}

TEST(Utf8ArrayLines, AscendingOrderSortsAnyRowsStably)
{
    for (const std::vector<int>& rows : std::vector<std::vector<int>>{
             {}, {5}, {3, 1, 2}, {4194303, 0, 2048, 2047, 4194304, 2147483647, 1}, {7, 7, 7}}) {
        const std::vector<uint64_t> order = quoting::ascendingOrder(rows.data(), int(rows.size()));
        ASSERT_EQ(order.size(), rows.size());
        for (size_t k = 0; k < order.size(); ++k) {
            EXPECT_EQ(int(order[k] >> 32), rows[uint32_t(order[k])]);
            if (k > 0) {
                EXPECT_LT(order[k - 1], order[k]) << "ascending by row, then by position";
            }
        }
    }
}

// A script body holding UTF-8 lines writes, previews and hashes exactly as the same lines as text: the
// file's bytes (also with a surrogate pair where the text writer cuts a long line into pieces), the
// confirmation's rows, and the audit's SHA-256, which is the digest of the file as written.
TEST(Utf8ArrayLines, ScriptOfUtf8LinesIsTheScriptOfTheirText)
{
    const qsizetype piece = qsizetype(1) << 18;
    QString acrossPieces(2 * piece + 9, u'g');
    acrossPieces.replace(piece - 1, 2, QString::fromUtf8("\xF0\x9F\x98\x80"));
    const QStringList text = {
        QString::fromUtf8(
            "$m = @(\"O'Brien\",\"\xE2\x80\x9Cq`\xE2\x80\x9D\",\"a\r\nb\",\"\",\"\xD0\x94\xF0\x9F\x98\x80\")"),
        acrossPieces,
        QStringLiteral("$n = @('plain','ascii')"),
        QStringLiteral("Remove-Mailbox -Identity $m[0]"),
    };
    envelope::ScriptBody mixed;
    mixed.appendUtf8(text[0].toUtf8());
    mixed.appendUtf8(text[1].toUtf8());
    mixed.appendUtf8(text[2].toUtf8());
    mixed.append(text[3]);

    const QByteArray expected = envelope::scriptFileBytes(QStringLiteral("EX01"), text);
    EXPECT_TRUE(envelope::scriptFileBytes(QStringLiteral("EX01"), mixed) == expected);
    EXPECT_EQ(envelope::scriptLines(QStringLiteral("EX01"), mixed).text(),
              envelope::scriptLines(QStringLiteral("EX01"), text).text());

    QTemporaryDir base;
    ScopedEnv env("TMP", base.path());
    envelope::RunFolder folder;
    const QByteArray sha = folder.writeScript(envelope::ActionScript, QStringLiteral("EX01"), mixed);
    const QByteArray written = testenv::readAll(folder.filePath(envelope::ActionScript));
    EXPECT_TRUE(written == expected) << "the written file differs from the text lines' bytes";
    EXPECT_EQ(sha, QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex());

    // The confirmation's rows: line breaks inside a line and 160-character pieces fall alike.
    ScriptTextModel fromText, fromUtf8;
    fromText.setLines(envelope::scriptPreview(QStringLiteral("EX01"), text));
    fromUtf8.setLines(envelope::scriptPreview(QStringLiteral("EX01"), mixed));
    ASSERT_EQ(fromUtf8.rowCount(), fromText.rowCount());
    for (int row = 0; row < fromText.rowCount(); ++row) {
        ASSERT_EQ(fromUtf8.data(fromUtf8.index(row)), fromText.data(fromText.index(row))) << "row " << row;
        ASSERT_EQ(fromUtf8.continuesLine(row), fromText.continuesLine(row)) << "row " << row;
    }
}

} // namespace
