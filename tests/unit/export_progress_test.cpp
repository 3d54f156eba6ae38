#include "export_progress.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Export-Csv's file read while it grows: records end at line breaks outside quotes, wherever the
// writes happen to cut the text, and the header is not a row.
TEST(ExportProgress, CountsTheRecordsWrittenSoFar)
{
    const QByteArray csv = "\"Name\",\"Note\"\r\n"
                           "\"Anna\",\"one\"\r\n"
                           "\"Bob \"\"B\"\"\",\"two\r\nlines\"\r\n"
                           "\"Chen\",\"\"\r\n";
    // Where the header and each record end; the line break inside Bob's quoted note ends nothing.
    const int ends[] = {15, 29, 55, 66};
    for (int piece : {1, 2, 7, 1000}) {
        SCOPED_TRACE(piece);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("results.csv"));
        runs::ExportRowCounter counter(path);
        EXPECT_EQ(counter.update(), 0) << "no file yet";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        int written = 0, next = 0;
        while (written < csv.size()) {
            const int n = std::min<int>(piece, static_cast<int>(csv.size()) - written);
            file.write(csv.constData() + written, n);
            file.flush();
            written += n;
            const qint64 rows = counter.update();
            while (next < 4 && ends[next] <= written)
                ++next;
            EXPECT_EQ(rows, std::max(0, next - 1)) << "after " << written << " bytes";
        }
        EXPECT_EQ(counter.bytesRead(), csv.size());
    }
}

TEST(ExportProgress, WaitBarTexts)
{
    const QString wait = QStringLiteral("Executing your query...");
    struct Case {
        qint64 ms;
        qint64 rows;
        const char* text;
    };
    for (const Case c : {Case{0, -1, "Executing your query... 0:00"}, Case{999, -1, "Executing your query... 0:00"},
                         Case{7200, 0, "Executing your query... 0:07, 0 rows so far"},
                         Case{723000, 12345, "Executing your query... 12:03, 12,345 rows so far"},
                         Case{3729000, 1234567, "Executing your query... 1:02:09, 1,234,567 rows so far"}})
        EXPECT_EQ(runs::progressText(wait, c.ms, c.rows), QString::fromUtf8(c.text));
}

} // namespace
