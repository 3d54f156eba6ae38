// What the main window hands the actions and the move dialog: the grid's selected rows as cells and
// bytes, and the mailboxes to move with their GUIDs.
#include "bulk_actions.h"
#include "csv_reader.h"
#include "move_scripts.h"
#include "print_qstring.h"
#include "quoted_lists.h"
#include "results_model.h"

#include <gtest/gtest.h>

#include <memory>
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

// Lists over a model are read block by block from the stored bytes; over more rows than a block, in
// a scattered order, with values to escape among plain ones, they equal the lists of the cells.
TEST(SelectedRows, ListsReadByBlocksEqualListsOfTheCells)
{
    const QStringList awkward = {QStringLiteral("O'Brien"),
                                 QString::fromUtf8("\u201Cquoted\u201D"),
                                 QStringLiteral("$(calc)"),
                                 QStringLiteral("a`b"),
                                 QStringLiteral("two\r\nlines"),
                                 QString::fromUtf8("Zo\u00EB \u2019s"),
                                 QString(),
                                 QString::fromUtf8("\U0001F600 emoji")};
    // Marked, as Export-Csv writes it: unmarked bytes are read in the locale's encoding.
    QByteArray csv = "\xEF\xBB\xBFName,Guid\r\n";
    QList<QStringList> table;
    for (int r = 0; r < 300; ++r) {
        const QString name = r % 9 == 0 ? awkward[(r / 9) % awkward.size()] : QStringLiteral("Name %1").arg(r);
        const QString guid = QStringLiteral("3f2a9c1e-0b7d-4e55-9a1c-%1").arg(r, 12, 10, QLatin1Char('0'));
        table.append({name, guid});
        QString quotedName = name;
        quotedName.replace(u'"', QStringLiteral("\"\""));
        csv += ("\"" + quotedName + "\",\"" + guid + "\"\r\n").toUtf8();
    }
    ResultsModel model;
    model.setStore(csv::parse(csv));
    ASSERT_EQ(model.dataRowCount(), 300);
    QList<int> scattered;
    QList<QStringList> scatteredTable;
    for (int i = 0; i < 300; ++i) {
        const int row = (i * 101) % 300;
        scattered.append(row);
        scatteredTable.append(table[row]);
    }
    for (const int count : {1, 64, 65, 300}) {
        SCOPED_TRACE(count);
        const quoting::SelectedRows fromModel = quoting::rowsOfModel(model, scattered.mid(0, count));
        const quoting::SelectedRows fromCells = rowsOf(scatteredTable.mid(0, count));
        for (const auto quote : {quoting::QuoteKind::Double, quoting::QuoteKind::Apostrophe}) {
            // Column 2 is missing from the result: empty values.
            EXPECT_EQ(quoting::quotedLists(fromModel, {1, 0, 2}, quote),
                      quoting::quotedLists(fromCells, {1, 0, 2}, quote));
            const QStringList heads = {QStringLiteral("$a = @("), QStringLiteral("$b = @(")};
            EXPECT_EQ(quoting::quotedArrayLines(fromModel, {0, 1}, quote, heads),
                      quoting::quotedArrayLines(fromCells, {0, 1}, quote, heads));
        }
    }
}

// The deletion reads the archive flags of a model's rows block by block; a connected archive row
// anywhere, the last of a block or the only one past the first block, refuses the whole selection,
// and a connected mailbox anywhere chooses the confirmation that names the directory account.
TEST(SelectedRows, DeletionOverAModelChecksEveryRowOfEveryBlock)
{
    const auto model = [](int rows, int archiveRow, const char* archiveReason, int connectedRow) {
        QByteArray csv = "c0,c1,c2,c3,c4,c5,IsArchive,c7,c8,c9,DisconnectReason,Guid\n";
        for (int r = 0; r < rows; ++r) {
            const bool archive = r == archiveRow;
            const QByteArray reason = archive ? archiveReason : r == connectedRow ? "" : "SoftDeleted";
            csv += "n,s,db,d,1,1," + QByteArray(archive ? "True" : "False") + ",q,q,q," + reason + ",g" +
                   QByteArray::number(r) + "\n";
        }
        auto m = std::make_unique<ResultsModel>();
        m->setStore(csv::parse(csv));
        return m;
    };
    const struct {
        const char* name;
        int rows, archiveRow;
        const char* archiveReason;
        int connectedRow;
        bool refused;
        bool namesAccount;
    } cases[] = {
        {"connected archive, last row of the first block", 130, 63, "", -1, true, true},
        {"connected archive, first row of the third block", 130, 128, "", -1, true, true},
        {"connected archive, the very last row", 130, 129, "", -1, true, true},
        {"disconnected archive", 130, 100, "Disabled", -1, false, false},
        {"no archive, one connected mailbox late", 130, -1, "", 120, false, true},
        {"no archive, every mailbox disconnected", 130, -1, "", -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = model(c.rows, c.archiveRow, c.archiveReason, c.connectedRow);
        QList<int> rows;
        for (int r = c.rows - 1; r >= 0; --r) // the display order need not be the file's
            rows.append(r);
        actions::ActionInput input;
        input.action = actions::BulkAction::D1;
        input.rows = quoting::rowsOfModel(*m, rows);
        const actions::ActionPlan plan = actions::planAction(input);
        EXPECT_EQ(plan.kind, c.refused ? actions::ActionPlan::Kind::Refused : actions::ActionPlan::Kind::Run);
        if (!c.refused) {
            ASSERT_TRUE(plan.confirmation);
            EXPECT_EQ(plan.confirmation->contains(QStringLiteral("AD account")), c.namesAccount);
        }
    }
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
