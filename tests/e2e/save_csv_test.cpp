// Save as CSV end to end: a query fills the grid from the simulated organisation, the grid is sorted
// and filtered, the rows shown are saved, and the real PowerShell engine's Import-Csv reads the file
// back to exactly what the grid shows.
#include "query_catalogue.h"
#include "sim_window_test.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SaveCsv : public SimWindowTest {
protected:
    // The file as Import-Csv reads it, one JSON object per record.
    QJsonArray importCsv(const QString& path)
    {
        QProcess pwsh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
        pwsh.setProcessEnvironment(env);
        QString literal = path;
        literal.replace(u'\'', QStringLiteral("''"));
        pwsh.start(QStringLiteral("pwsh"),
                   {QStringLiteral("-NonInteractive"), QStringLiteral("-Command"),
                    QStringLiteral("ConvertTo-Json -Compress -Depth 3 -InputObject @(Import-Csv -LiteralPath '%1')")
                        .arg(literal)});
        EXPECT_TRUE(pwsh.waitForFinished(120000));
        const QByteArray out = pwsh.readAllStandardOutput();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError)
            << out.toStdString() << pwsh.readAllStandardError().toStdString();
        return doc.array();
    }

    // The rows as the grid shows them: display order, every column, by header name.
    QJsonArray shownRows()
    {
        const ResultsModel& model = *grid().resultsModel();
        QJsonArray rows;
        for (int r = 0; r < model.rowCount(); ++r) {
            QJsonObject row;
            for (int c = 0; c < model.columnCount(); ++c)
                row.insert(model.headerText(c), model.cellText(model.sourceRow(r), c));
            rows.append(row);
        }
        return rows;
    }

    QTemporaryDir out;
};

TEST_F(SaveCsv, SortedAndFilteredRowsReadBackByImportCsvAsTheGridShowsThem)
{
    query(queries::UserMailboxes, true);
    // Columns of the "User Mailboxes" result.
    const int name = 0, database = 2;
    // A cell holding what CSV must quote, as a paste leaves it.
    const QString awkward = QStringLiteral("O'Brien, \"Jim\"\r\nsecond line – Zoë 東京");
    ASSERT_TRUE(grid().resultsModel()->setCellText(rowWhere(database, grid().cellText(0, database)), name, awkward));
    grid().sortByHeaderClick(name);
    grid().sortByHeaderClick(name); // descending
    grid().applyFilter(database, grid().cellText(0, database));
    const int shown = grid().resultsModel()->rowCount();
    ASSERT_GT(shown, 1);
    ASSERT_LT(shown, grid().dataRowCount()) << "the filter hides rows";

    const QString path = out.filePath(QStringLiteral("it's saved.csv"));
    dialogs().answerSave(path);
    // Ctrl+S in the main window.
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs().texts(QStringLiteral("save")).size(), 1);
    EXPECT_TRUE(dialogs().texts(QStringLiteral("save"))[0].endsWith(
        QStringLiteral("/User Mailboxes %1.csv").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))))
        << dialogs().texts(QStringLiteral("save"))[0].toStdString();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(dialogs().texts(QStringLiteral("error")).isEmpty());

    const QJsonArray imported = importCsv(path);
    const QJsonArray expected = shownRows();
    ASSERT_EQ(imported.size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r)
        EXPECT_EQ(imported[r].toObject(), expected[r].toObject()) << "row " << r;
    bool awkwardSaved = false;
    for (const auto& row : imported)
        awkwardSaved |= row.toObject()[grid().headerText(name)].toString() == awkward;
    EXPECT_TRUE(awkwardSaved);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"")) << "UTF-8 mark, then the header's first quote";
    EXPECT_TRUE(bytes.endsWith("\"\r\n"));
}

// The two items close the grid's menu, after a separator; the save says when it fails, and a
// filter that hides every row saves the header alone.
TEST_F(SaveCsv, MenuItemsCancelFailureAndNoRowsShown)
{
    const QList<QAction*> items = form->PopupMenu1->actions();
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items[items.size() - 2]->text(), QStringLiteral("Save as &CSV…"));
    EXPECT_EQ(items[items.size() - 1]->text(), QStringLiteral("Action &history…"));
    EXPECT_TRUE(items[items.size() - 3]->isSeparator());
    EXPECT_EQ(items[items.size() - 4], form->S1);

    // Nothing loaded yet: nothing to save, no box.
    form->S3->trigger();
    EXPECT_TRUE(dialogs().shown().isEmpty());

    query(queries::MailboxDatabases);
    form->S3->trigger(); // no answer scripted: the box is cancelled
    EXPECT_EQ(dialogs().texts(QStringLiteral("save")).size(), 1);
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    // A path that is a folder.
    const QString folder = out.filePath(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    dialogs().answerSave(folder);
    form->S3->trigger();
    ASSERT_EQ(dialogs().texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(dialogs().texts(QStringLiteral("error"))[0].startsWith(
        QStringLiteral("The file could not be saved to %1:\n").arg(folder)))
        << dialogs().texts(QStringLiteral("error"))[0].toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({QStringLiteral("folder.csv")}))
        << "no partial file beside it";

    grid().applyFilter(0, QStringLiteral("no such database"));
    ASSERT_EQ(grid().resultsModel()->rowCount(), 0);
    const QString empty = out.filePath(QStringLiteral("empty.csv"));
    dialogs().answerSave(empty);
    form->S3->trigger();
    EXPECT_TRUE(importCsv(empty).isEmpty());
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.size(), 2) << "the header and nothing after it";
    EXPECT_TRUE(lines[0].startsWith("\xEF\xBB\xBF\"Identity\"")) << lines[0].toStdString();
}

} // namespace
