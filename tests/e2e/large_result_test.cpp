// Result files past the 32-bit marks, loaded the way a query loads its result: the stand-in
// PowerShell puts a generated Export-Csv file in the run's folder as results.csv, and Execute loads
// it into the grid. Every cell of the store is found through a 32-bit offset into its column's text,
// so a column of more than 2 GiB crosses the signed limit and one of more than 4 GiB cannot be held.
// Heavy (gigabytes on disk and in memory): labelled "large" as well.
#include "fake_powershell.h"
#include "form_services.h"
#include "results_grid.h"
#include "test_env.h"
#include "tform1.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/resource.h>

namespace {

constexpr qint64 GiB = qint64(1) << 30;
// The Notes cell of every row: the row number, filler, the row number again.
constexpr int NotesLength = 1000;
constexpr int DigitCount = 8;

QString number(qint64 row)
{
    return QStringLiteral("%1").arg(row, DigitCount, 10, QLatin1Char('0'));
}
QString nameOf(qint64 row)
{
    return QStringLiteral("DB") + number(row);
}
QString notesOf(qint64 row)
{
    return number(row) + QString(NotesLength - 2 * DigitCount, u'n') + number(row);
}

// Writes a UTF-8 Export-Csv file with the columns Name and Notes and as many rows as it takes for
// the Notes column to hold more than `notesBytes` bytes. Returns the number of rows.
qint64 writeResult(const QString& path, qint64 notesBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write("\xEF\xBB\xBF\"Name\",\"Notes\"\r\n");
    const QByteArray row = "\"DB" + QByteArray(DigitCount, '0') + "\",\"" + QByteArray(NotesLength, 'n') + "\"\r\n";
    const qsizetype nameAt = 3, notesAt = 3 + DigitCount + 3, notesEndAt = notesAt + NotesLength - DigitCount;
    const qint64 rows = notesBytes / NotesLength + 1;
    QByteArray buffer;
    buffer.reserve(8 << 20);
    char digits[DigitCount + 1];
    for (qint64 r = 0; r < rows; ++r) {
        const qsizetype at = buffer.size();
        buffer.append(row);
        std::snprintf(digits, sizeof digits, "%0*lld", DigitCount, static_cast<long long>(r));
        for (const qsizetype offset : {nameAt, notesAt, notesEndAt})
            std::memcpy(buffer.data() + at + offset, digits, DigitCount);
        if (buffer.size() > (8 << 20) - row.size() || r == rows - 1) {
            if (file.write(buffer) != buffer.size())
                throw std::runtime_error("cannot write " + path.toStdString());
            buffer.clear();
        }
    }
    return rows;
}

long peakMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

class LargeResult : public ::testing::Test {
protected:
    LargeResult() { fs.userPrincipalName.clear(); }

    // Generates the file, lets the stand-in PowerShell link it into the run's folder as its export
    // and runs the query as Execute does. Returns the row count written.
    qint64 query(qint64 notesBytes)
    {
        const QString big = tmp.filePath(QStringLiteral("generated.csv"));
        QElapsedTimer timer;
        timer.start();
        const qint64 rows = writeResult(big, notesBytes);
        const qint64 size = QFileInfo(big).size();
        std::printf("wrote %lld rows, %lld bytes, in %lld ms\n", static_cast<long long>(rows),
                    static_cast<long long>(size), static_cast<long long>(timer.restart()));
        FakePowerShell pwsh("ln \"" + QFile::encodeName(big) + "\" \"$(dirname \"$4\")/results.csv\"");
        form->ComboBox1->addItem(QStringLiteral("EXSRV01.corp.example.com"));
        form->ComboBox1->setCurrentIndex(0);
        form->BtnStartClick();
        std::printf("query and load in %lld ms; peak memory of the process %ld MB\n",
                    static_cast<long long>(timer.elapsed()), peakMegabytes());
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList({QStringLiteral("generated.csv")}));
        QFile::remove(big);
        return rows;
    }

    QTemporaryDir tmp;
    testenv::ScopedEnv tmpEnv{"TMP", tmp.path()};
    FormServices fs;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(fs.services());
};

// Just over 2 GiB, with the Notes column alone past 2^31 bytes: every row is there, and the cells on
// both sides of the signed 32-bit mark and at the end read back exactly.
TEST_F(LargeResult, JustOver2GiBLoadsEveryRow)
{
    const qint64 rows = query(2 * GiB + (16 << 20));
    ResultsGrid& grid = *form->AdvStringGrid1;
    ASSERT_EQ(grid.dataRowCount(), rows) << form->Memo1->toPlainText().toStdString();
    EXPECT_EQ(form->Records_found->text(), QStringLiteral("Items count: %1").arg(rows));
    EXPECT_TRUE(fs.dialogs.shown().isEmpty());
    ASSERT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.headerText(1), QStringLiteral("Notes"));
    const qint64 acrossTheMark = 2 * GiB / NotesLength;
    for (const qint64 row : {qint64(0), acrossTheMark - 1, acrossTheMark, acrossTheMark + 1, rows - 1}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(grid.cellText(int(row), 0), nameOf(row));
        EXPECT_EQ(grid.cellText(int(row), 1), notesOf(row));
    }
}

// A Notes column past 4 GiB cannot be held: the query says so and why, and shows no rows rather than
// rows whose text is missing.
TEST_F(LargeResult, AColumnOver4GiBIsRefusedWithTheReason)
{
    query(4 * GiB + (16 << 20));
    EXPECT_EQ(form->AdvStringGrid1->dataRowCount(), 0);
    EXPECT_EQ(form->Records_found->text(), QStringLiteral("Items count: no results"));
    EXPECT_EQ(fs.dialogs.texts(QStringLiteral("error")),
              QStringList({QStringLiteral("There was an error while executing the query!\nPlease, see the powershell "
                                          "log for more information.")}));
    EXPECT_TRUE(form->Memo1->toPlainText().contains(QStringLiteral("more than 4 GiB")))
        << form->Memo1->toPlainText().right(300).toStdString();
}

} // namespace
