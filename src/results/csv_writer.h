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

// How the fields are laid out. The default is Export-Csv's form, which Import-Csv reads back.
struct Form {
    // Between fields. One that is empty or holds a quote or a line break would break the records,
    // so "," is used instead.
    QString separator = QStringLiteral(",");
    // A cell that starts with "=", "+", "-", "@", a tab or a carriage return gets an apostrophe
    // first, so a spreadsheet shows it as text instead of evaluating it as a formula (OWASP's
    // advice against CSV injection). A negative number so becomes text too.
    bool guardFormulas = false;
};

// Excel's form on this computer: the list separator it splits a file it opens on, and formulas
// guarded. Import-Csv reads it only when told the separator, and keeps the apostrophes.
Form excelForm(const QString& listSeparator);

// The file types the save offers, in QFileDialog's form: Export-Csv's first, then Excel's.
inline const QString ExportCsvType = QStringLiteral("CSV (*.csv)");
inline const QString ExcelCsvType = QStringLiteral("CSV for Excel (this computer's list separator) (*.csv)");
QString saveTypes();
// The form of the type chosen; Export-Csv's for any other.
Form formForType(const QString& type, const QString& listSeparator);

// Writes to an open device; false when a write failed.
bool writeShownRows(const ResultsModel& model, QIODevice& out, const Form& form = {});

// Writes the file through QSaveFile: beside it first, renamed over the target only when every byte
// was written, so a failed save leaves no file cut short (and an earlier file of that name as it
// was). The reason when it failed.
std::optional<QString> saveShownRows(const ResultsModel& model, const QString& path, const Form& form = {});

// The file name the save proposes: "<query name> <yyyy-MM-dd>.csv", with every character a file
// name cannot hold on either system (\ / : * ? " < > | and control characters) replaced by "_".
QString proposedFileName(const QString& queryName, const QDate& date);

} // namespace csv
