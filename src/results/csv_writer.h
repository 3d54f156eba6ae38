#pragma once

#include <QDate>
#include <QString>

#include <optional>

class QIODevice;
class ResultsModel;

// The rows a results model shows (its filters and sort applied), every column, in Export-Csv's
// form: a header line of the column names, every field in double quotes with inner quotes doubled,
// UTF-8 after a byte-order mark, CR LF after every record. Excel and Import-Csv read it back. A line
// break inside a cell stays inside its quotes as the cell holds it. Cells are copied as the bytes the
// store holds, through a fixed buffer, so a million rows are never held a second time.
namespace csv {

// Writes to an open device; false when a write failed.
bool writeShownRows(const ResultsModel& model, QIODevice& out);

// Writes the file through QSaveFile: beside it first, renamed over the target only when every byte
// was written, so a failed save leaves no file cut short (and an earlier file of that name as it
// was). The reason when it failed.
std::optional<QString> saveShownRows(const ResultsModel& model, const QString& path);

// The file name the save proposes: "<query name> <yyyy-MM-dd>.csv", with every character a file
// name cannot hold on either system (\ / : * ? " < > | and control characters) replaced by "_".
QString proposedFileName(const QString& queryName, const QDate& date);

} // namespace csv
