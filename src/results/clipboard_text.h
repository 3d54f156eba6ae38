#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Tab-separated text as spreadsheets copy and paste it: cells separated by tabs, rows by line
// breaks, and a cell holding a tab, a line break or a double quote put in double quotes with its
// quotes doubled.
namespace clipboard_text {

QString toTabSeparated(const QList<QStringList>& rows);

// The reverse; CR LF and LF both end a row, and a final line break adds no empty row.
QList<QStringList> fromTabSeparated(const QString& text);

} // namespace clipboard_text
