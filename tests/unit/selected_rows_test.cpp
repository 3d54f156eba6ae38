// What the main window hands the actions and the move dialog: the grid's selected rows as cells and
// bytes, and the mailboxes to move with their GUIDs.
#include "csv_reader.h"
#include "move_scripts.h"
#include "print_qstring.h"
#include "quoted_lists.h"
#include "results_model.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Pairs = QList<QPair<QString, QString>>;

quoting::SelectedRows rowsOf(const QList<QStringList>& table)
{
    return {int(table.size()), [table](int row, int column) { return table[row].value(column); }};
}

TEST(SelectedRows, AModelsRowsInTheGivenOrderWithMissingColumnsEmpty)
{
    ResultsModel model;
    // With the mark Export-Csv writes, so the bytes are UTF-8 whatever the locale's encoding.
    model.setStore(csv::parse(QByteArray("\xEF\xBB\xBFName,MailboxGuid\n a ,g1\nb,\"g$2\"\n\xC3\xA9,g3\n")));
    // Source rows in display order, as the grid gives them; row 1 is not selected.
    const quoting::SelectedRows rows = quoting::rowsOfModel(model, {2, 0});
    ASSERT_EQ(rows.count, 2);
    const struct {
        int row, column;
        QString cell;
        std::string_view bytes;
    } cases[] = {
        {0, 0, QStringLiteral("\u00E9"), "\xC3\xA9"},
        {0, 1, QStringLiteral("g3"), "g3"},
        {1, 0, QStringLiteral(" a "), " a "},
        {1, 1, QStringLiteral("g1"), "g1"},
        {0, 2, QString(), {}}, // a result with fewer columns than its kind
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        EXPECT_EQ(rows.cell(c.row, c.column), c.cell);
        EXPECT_EQ(rows.bytes(c.row, c.column), c.bytes);
        rows.prefetch(c.row, c.column, true);
    }
    // The lists over them take the cells as they are; the bytes only spare the decoding.
    EXPECT_EQ(quoting::quotedList(rows, 0, quoting::QuoteKind::Double), QStringLiteral("\"\u00E9\",\" a \""));
    EXPECT_EQ(quoting::quotedList(rows, 1, quoting::QuoteKind::Apostrophe), QStringLiteral("'g3','g1'"));
}

TEST(MailboxesToMove, NamesAndGuidsFromTheFirstGuidColumnTrimmed)
{
    const QList<QStringList> table = {{QStringLiteral("  Alice\t"), QStringLiteral("DB01"), QStringLiteral(" g-1 ")},
                                      {QStringLiteral("Bob"), QStringLiteral("DB02"), QStringLiteral("g-2\r\n")}};
    const struct {
        const char* name;
        QStringList headers;
        QList<QStringList> rows;
        std::optional<Pairs> expected;
    } cases[] = {
        {"GUID column", {"DisplayName", "Database", "MailboxGuid"}, table, Pairs{{"Alice", "g-1"}, {"Bob", "g-2"}}},
        {"first of two",
         {"DisplayName", "MailboxGuid", "MailboxGuid"},
         table,
         Pairs{{"Alice", "DB01"}, {"Bob", "DB02"}}},
        {"no GUID column", {"DisplayName", "Database", "Guid"}, table, std::nullopt},
        {"header compared exactly", {"DisplayName", "Database", "mailboxguid"}, table, std::nullopt},
        {"no rows", {"DisplayName", "MailboxGuid"}, {}, Pairs{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(moves::mailboxesToMove(c.headers, rowsOf(c.rows)), c.expected);
    }
}

} // namespace
