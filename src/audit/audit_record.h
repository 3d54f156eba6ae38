#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One audit record: who ran which action or move, from which console, on which rows, with which
// script, and how it ended. Written as one JSON object per line (audit_file.h); every text goes
// through QJsonDocument, so a name with quotes, line breaks or any script reaches the file escaped
// and comes back unchanged.
namespace audit {

// A row the run's read-back reported as not done, from its line "<row>: <reason>".
struct NotDone {
    QString row;
    QString reason;
    bool operator==(const NotDone&) const = default;
};

// What a run printed about its rows: "Done: N of M rows." and the M - N lines after it.
struct RowTally {
    int done = 0;
    int total = 0;
    QList<NotDone> notDone;
    bool operator==(const RowTally&) const = default;
};

// Splits a not-done line. Our reasons hold no ": " of their own, while a row (a display name) may,
// so the split is at the last one.
NotDone notDoneOf(const QString& line);

// Reads a run's output as it arrives in chunks of any size (a line may be split between two) and
// finds the read-back's tally. Action scripts print it once, at the end of their work; nothing is
// found in the output of a run that ended before it (a session that did not open, a crash).
class RunTally {
public:
    void feed(const QString& chunk);
    // Takes the last line, which may lack its line break.
    void finish();
    const std::optional<RowTally>& tally() const { return m_tally; }

private:
    void line(QString text);

    QString m_partial;
    std::optional<RowTally> m_tally;
    int m_awaited = 0; // not-done lines still to come
};

struct Record {
    QDateTime time;   // UTC
    QString user;     // the signed-in user's principal name
    QString computer; // the computer the console ran on; one roaming folder may hold several's records
    QString server;   // the server the session went to
    // The action as the menu showed it ("Dismount databases", "Delete mailboxes", ...); the move is
    // "Move mailboxes".
    QString action;
    // The stable name of the menu item behind it (M2, E1, S2, M1, D1, E2, D2, R1), whatever caption
    // the item's mode gave it.
    QString item;
    // The rows' identities: each of the script's arrays with the values it held, in row order
    // ({"$mailbases": ["DB01", "DB02"]}); the move's {"guids": [...], "names": [...]}.
    QJsonObject rows;
    int rowCount = 0;
    QByteArray scriptSha256; // hex, of the script file's bytes; empty when none was written
    bool test = false;       // a test run (-WhatIf): its "done" rows are the rows it would change
    // How the run ended: succeeded, ended with errors, not started, failed, refused.
    QString status;
    int exitCode = -1;
    QString error;                 // the run's reason for any status but succeeded
    std::optional<RowTally> tally; // none when the run printed none (the move has no read-back)

    bool operator==(const Record&) const = default;
};

// The record as one line of compact JSON, with its line break.
QByteArray toJsonLine(const Record& record);
// A line of the file back into a record; nothing when it is not a whole record (a line cut short
// by a crash, or not ours).
std::optional<Record> fromJsonLine(QByteArrayView line);

// The texts the history shows.
QString timeText(const Record& record);    // local time, yyyy-MM-dd HH:mm:ss
QString rowsText(const Record& record);    // "2 of 3" with a tally, else the row count
QString outcomeText(const Record& record); // "Succeeded", "Ended with errors (exit 1), 1 not done", ...
// The identities and the not-done rows on one line, for the filter and the copied text.
QString detailsText(const Record& record);
// The computer this console runs on, as the record names it.
QString thisComputer();

// How many values of each array the details show; a million-row record would otherwise be tens of
// megabytes of text.
inline constexpr int DetailValues = 200;
// The record field by field, then each array's first `values` values one per line with "… and N
// more" after them, then the rows not done, for the history's details pane.
QString recordDetails(const Record& record, int values = DetailValues);

} // namespace audit
