#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

// Runs a directory query text: translation to an LDAP search, the search through the platform's
// client, and the rows as named text columns.
namespace directory {

struct Row {
    // Column values keyed by the column's name in lower case; a column the entry lacks is absent.
    QHash<QString, QString> columns;
    // The value of a column of the select list, matched without regard to case.
    std::optional<QString> text(const QString& column) const;
};

struct Result {
    // Rows in the order the directory returned them, or sorted when the query orders them.
    std::vector<Row> rows;
    // Empty on success. When set, rows holds what was read before the failure.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// userDomain decides where a path that names no server goes, and which server name means "the
// user's own domain".
Result runQuery(const QString& queryText, const QString& userDomain);

} // namespace directory
