#pragma once

#include <QString>
#include <QtGlobal>

// How far a run has got, read while it runs: the rows an Export-Csv has written so far to its file,
// and how the wait bar words the elapsed time and the figures.
namespace runs {

// Counts the records of a CSV file that another process is writing, reading only what was added
// since the last look. A record ends at a line break outside quotes; the header line is not counted.
// A file not there yet counts 0.
class ExportRowCounter {
public:
    explicit ExportRowCounter(QString path) : m_path(std::move(path)) {}

    // Reads what was added and returns the records ended so far, without the header.
    qint64 update();
    // The same over bytes handed in directly (update reads the file into this).
    void feed(const char* data, qint64 size);
    qint64 rows() const { return m_records > 0 ? m_records - 1 : 0; }
    qint64 bytesRead() const { return m_offset; }

private:
    QString m_path;
    qint64 m_offset = 0;
    qint64 m_records = 0;
    bool m_inQuotes = false;
};

// "0:07", "12:03", "1:02:09": the elapsed time as the wait bar shows it.
QString elapsedText(qint64 milliseconds);

// The wait bar's second line while a run goes: what is being done, the elapsed time, and the rows
// gathered or done so far when known (rows < 0: not known).
// "Executing your query... 0:07, 1,234 rows so far"
QString progressText(const QString& waitText, qint64 elapsedMilliseconds, qint64 rows = -1);

} // namespace runs
