// Save as CSV: the rows a results model shows, in Export-Csv's form, written whole or not at all.
#include "csv_reader.h"
#include "csv_writer.h"
#include "results_model.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

QByteArray written(const ResultsModel& model, const csv::Form& form = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(csv::writeShownRows(model, buffer, form));
    return buffer.data();
}

// A line break, quotes, a comma, non-Latin text and an empty cell, each inside its quotes as held.
TEST(CsvWriter, QuotesEveryFieldAndKeepsWhatCellsHold)
{
    ResultsModel model;
    // Marked, as Export-Csv writes it: unmarked bytes are read in the locale's encoding.
    model.setStore(csv::parse(QByteArray("\xEF\xBB\xBF\"Name\",\"Note\",\"Size\"\r\n"
                                         "\"Ann \"\"the\"\" Admin\",\"line one\r\nline two\",\"\"\r\n"
                                         "\"Zoë, Ørsted\",\"東京 \xF0\x9F\x93\xA7\",\"12\"\r\n")));
    EXPECT_EQ(written(model), QByteArray("\xEF\xBB\xBF\"Name\",\"Note\",\"Size\"\r\n"
                                         "\"Ann \"\"the\"\" Admin\",\"line one\r\nline two\",\"\"\r\n"
                                         "\"Zoë, Ørsted\",\"東京 \xF0\x9F\x93\xA7\",\"12\"\r\n"));
}

// The file is read back to the same cells, and the rows come in the order and number shown.
TEST(CsvWriter, WritesTheShownRowsInDisplayOrder)
{
    ResultsModel model;
    model.setStore(csv::parse(QByteArray("Name,Database,Items\n"
                                         "b,DB1,10\n"
                                         "a,DB2,9\n"
                                         "c,DB1,100\n"
                                         "d,DB1,\n")));
    model.sort(2, Qt::DescendingOrder); // numbers, not text: 100 before 10 before 9
    model.setColumnFilter(1, QStringLiteral("DB1"));
    const CellStore back = csv::parse(written(model));
    ASSERT_EQ(back.dataRowCount(), 3);
    ASSERT_EQ(back.columnCount(), 3);
    QStringList rows;
    for (int r = 0; r < back.dataRowCount(); ++r)
        rows << back.text(r + 1, 0) + u'|' + back.text(r + 1, 1) + u'|' + back.text(r + 1, 2);
    EXPECT_EQ(rows, QStringList({QStringLiteral("c|DB1|100"), QStringLiteral("b|DB1|10"), QStringLiteral("d|DB1|")}));
    EXPECT_EQ(back.headerText(2), QStringLiteral("Items"));

    // A filter that hides every row leaves the header alone.
    model.setColumnFilter(1, QStringLiteral("DB9"));
    EXPECT_EQ(written(model), QByteArray("\xEF\xBB\xBF\"Name\",\"Database\",\"Items\"\r\n"));
}

// A pasted cell lives outside the column's arena; the save must take the cell as the grid shows it.
TEST(CsvWriter, WritesEditedCells)
{
    ResultsModel model;
    model.setStore(csv::parse(QByteArray("A,B\n1,2\n3,4\n")));
    ASSERT_TRUE(model.setCellText(1, 0, QStringLiteral("x\"y")));
    EXPECT_EQ(written(model), QByteArray("\xEF\xBB\xBF\"A\",\"B\"\r\n\"1\",\"2\"\r\n\"x\"\"y\",\"4\"\r\n"));
}

// More than the writer's buffer: records cross its boundary and none is lost or doubled.
TEST(CsvWriter, LargeResultCrossesTheBuffer)
{
    QByteArray text("Guid,Name\n");
    for (int i = 0; i < 60000; ++i)
        text += QByteArray::number(i) + ",\"name " + QByteArray::number(i) + " with a longer tail\"\n";
    ResultsModel model;
    model.setStore(csv::parse(text));
    const CellStore back = csv::parse(written(model));
    ASSERT_EQ(back.dataRowCount(), 60000);
    EXPECT_EQ(back.text(1, 0), QStringLiteral("0"));
    EXPECT_EQ(back.text(60000, 1), QStringLiteral("name 59999 with a longer tail"));

    // Sorted: the rows go through blocks out of file order, and come out in display order.
    model.sort(0, Qt::DescendingOrder);
    const CellStore sorted = csv::parse(written(model));
    ASSERT_EQ(sorted.dataRowCount(), 60000);
    for (int r = 0; r < 60000; ++r)
        if (sorted.text(r + 1, 0) != QString::number(59999 - r) ||
            sorted.text(r + 1, 1) != QStringLiteral("name %1 with a longer tail").arg(59999 - r)) {
            ADD_FAILURE() << "row " << r << ": " << sorted.text(r + 1, 0).toStdString();
            break;
        }
}

// The bytes of the shown rows in the given form, one cell at a time in display order.
QByteArray expectedFile(const ResultsModel& model, const csv::Form& form = {})
{
    QByteArray out("\xEF\xBB\xBF");
    const QByteArray separator = form.separator.toUtf8();
    auto field = [&out, &form](std::string_view cell) {
        out += '"';
        if (form.guardFormulas && !cell.empty() && QByteArrayView("=+-@\t\r").contains(cell.front()))
            out += '\'';
        for (const char c : cell) {
            out += c;
            if (c == '"')
                out += '"';
        }
        out += '"';
    };
    for (int c = 0; c < model.columnCount(); ++c) {
        if (c > 0)
            out += separator;
        field(model.store().cell(0, c));
    }
    out += "\r\n";
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c) {
            if (c > 0)
                out += separator;
            field(model.cellBytes(model.sourceRow(r), c));
        }
        out += "\r\n";
    }
    return out;
}

// Sorted rows are gathered in blocks and written from pieces of each block: every row lands where
// it is shown, across piece and block boundaries, pasted cells (held apart from the arenas) and
// quotes included, with and without a filter.
TEST(CsvWriter, SortedRowsAcrossBlocksKeepTheirCellsAndEdits)
{
    QByteArray text("Name,Database,Note\n");
    constexpr int rows = 140000;
    for (int i = 0; i < rows; ++i)
        text += "\"user " + QByteArray::number((i * 7919) % rows) + "\",DB" + QByteArray::number(i % 3) +
                (i % 1000 == 0 ? ",\"say \"\"hi\"\"\"" : ",") + "\n";
    ResultsModel model;
    model.setStore(csv::parse(text));
    for (const int row : {0, 511, 512, 65535, 65536, 70000, rows - 1})
        ASSERT_TRUE(model.setCellText(row, 2, QStringLiteral("pasted \"%1\" é").arg(row)));
    ASSERT_TRUE(model.setCellText(3, 0, QString()));

    model.sort(0, Qt::DescendingOrder);
    const QByteArray sorted = written(model);
    EXPECT_EQ(sorted.size(), expectedFile(model).size());
    EXPECT_TRUE(sorted == expectedFile(model));

    model.setColumnFilter(1, QStringLiteral("DB1"));
    ASSERT_LT(model.rowCount(), rows);
    EXPECT_TRUE(written(model) == expectedFile(model));

    // Excel's form through the same blocks: every field apart by its separator, formulas guarded.
    ASSERT_TRUE(model.setCellText(1, 2, QStringLiteral("=HYPERLINK(\"x\")")));
    const csv::Form excel = csv::excelForm(QStringLiteral(";"));
    EXPECT_TRUE(written(model, excel) == expectedFile(model, excel));
    EXPECT_TRUE(written(model, excel).contains(";\"'=HYPERLINK(\"\"x\"\")\""));
}

// Excel's form: the separator between fields, and an apostrophe before a cell a spreadsheet would
// evaluate (header cells too); Export-Csv's form keeps every cell as it is, so Import-Csv reads it back.
TEST(CsvWriter, ExcelFormSeparatesByTheListSeparatorAndGuardsFormulas)
{
    ResultsModel model;
    model.setStore(csv::parse(QByteArray("\xEF\xBB\xBF\"=Name\",\"Note\"\r\n"
                                         "\"=1+2\",\"+41 22\"\r\n"
                                         "\"-5\",\"@SUM(A1)\"\r\n"
                                         "\"\tx\",\"\rx\"\r\n"
                                         "\"a=b; c\",\"\"\r\n"
                                         "\"'=kept\",\"\"\"=quoted\"\"\"\r\n")));
    EXPECT_EQ(written(model, csv::excelForm(QStringLiteral(";"))), QByteArray("\xEF\xBB\xBF\"'=Name\";\"Note\"\r\n"
                                                                              "\"'=1+2\";\"'+41 22\"\r\n"
                                                                              "\"'-5\";\"'@SUM(A1)\"\r\n"
                                                                              "\"'\tx\";\"'\rx\"\r\n"
                                                                              "\"a=b; c\";\"\"\r\n"
                                                                              "\"'=kept\";\"\"\"=quoted\"\"\"\r\n"));
    const QByteArray exportCsv = written(model);
    EXPECT_TRUE(exportCsv.startsWith("\xEF\xBB\xBF\"=Name\",\"Note\"\r\n\"=1+2\",\"+41 22\"\r\n"))
        << exportCsv.toStdString();

    // A separator of more than one byte is written whole; one that would break the records is not used.
    const struct {
        const char16_t* separator;
        const char* header;
    } separators[] = {
        {u"\u060C", "\"'=Name\"\xD8\x8C\"Note\""}, // the Arabic comma
        {u"", "\"'=Name\",\"Note\""},
        {u"\"", "\"'=Name\",\"Note\""},
        {u";\r\n", "\"'=Name\",\"Note\""},
    };
    for (const auto& c : separators)
        EXPECT_TRUE(written(model, csv::excelForm(QString::fromUtf16(c.separator)))
                        .startsWith(QByteArray("\xEF\xBB\xBF") + c.header))
            << c.header;
}

// The file type chosen in the save box picks the form.
TEST(CsvWriter, FormForType)
{
    const QStringList types = csv::saveTypes().split(QStringLiteral(";;"));
    ASSERT_EQ(types, QStringList({csv::ExportCsvType, csv::ExcelCsvType}));
    const csv::Form excel = csv::formForType(types[1], QStringLiteral(";"));
    EXPECT_EQ(excel.separator, QStringLiteral(";"));
    EXPECT_TRUE(excel.guardFormulas);
    for (const QString& other : {types[0], QString(), QStringLiteral("All files (*)")}) {
        const csv::Form form = csv::formForType(other, QStringLiteral(";"));
        EXPECT_EQ(form.separator, QStringLiteral(","));
        EXPECT_FALSE(form.guardFormulas);
    }
}

TEST(CsvWriter, FailedSaveLeavesNoFileAndKeepsTheOldOne)
{
    ResultsModel model;
    model.setStore(csv::parse(QByteArray("A\n1\n")));
    QTemporaryDir dir;

    // A path that is a folder.
    const QString folder = dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(csv::saveShownRows(model, folder).has_value());
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A folder that does not exist.
    const QString missing = dir.filePath(QStringLiteral("no/such/out.csv"));
    EXPECT_TRUE(csv::saveShownRows(model, missing).has_value());
    EXPECT_FALSE(QFile::exists(missing));

    // A folder that cannot be written: the earlier file stays as it was, and nothing new appears.
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString old = locked + QStringLiteral("/out.csv");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
#ifdef Q_OS_WIN
    const bool lockHolds = false; // a folder's read-only flag does not stop files being written in it
#else
    const bool lockHolds = ::geteuid() != 0; // root writes anywhere
#endif
    if (lockHolds) {
        EXPECT_TRUE(csv::saveShownRows(model, old).has_value());
        EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("out.csv")}));
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old"));
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // And a good path is written whole.
    const QString good = dir.filePath(QStringLiteral("good.csv"));
    EXPECT_FALSE(csv::saveShownRows(model, good).has_value());
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF\"A\"\r\n\"1\"\r\n"));
}

TEST(CsvWriter, ProposedFileName)
{
    const QDate day(2026, 3, 7);
    const struct {
        const char16_t* query;
        const char16_t* file;
    } cases[] = {
        {u"User Mailboxes", u"User Mailboxes 2026-03-07.csv"},
        {u"Databases: size/free", u"Databases_ size_free 2026-03-07.csv"},
        {u"a\\b*c?d\"e<f>g|h", u"a_b_c_d_e_f_g_h 2026-03-07.csv"},
        {u"tab\there\nnew", u"tab_here_new 2026-03-07.csv"},
        {u"Boîtes aux lettres", u"Boîtes aux lettres 2026-03-07.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csv::proposedFileName(QString::fromUtf16(c.query), day), QString::fromUtf16(c.file));
}

} // namespace
