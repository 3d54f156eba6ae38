#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Translation of a directory query in the ADSI SQL dialect into an LDAP search:
//   select col[, col...] from 'LDAP://[server/]base' | 'LDAP://server'
//   [where attr='value' [and attr='value'...]] [order by col [asc|desc]]
// Keywords are matched without regard to case; a quote inside a value is written twice.
namespace directory {

struct LdapSearch {
    QStringList columns;    // the select list as written
    QString server;         // host named by the path; empty when the path names none
    QString base;           // base DN; empty when only a server is named (root DSE decides)
    QString filter;         // RFC 4515, every value escaped
    QStringList attributes; // what to ask the server for; empty means no attributes
    QString orderBy;        // a column to sort the rows by, or empty
    bool descending = false;
};

struct Translation {
    std::optional<LdapSearch> search;
    QString error; // why the text was not understood
};

Translation translate(const QString& queryText);

// RFC 4515 escaping of an assertion value: \2a for *, \28 and \29 for the parentheses, \5c for the
// backslash and \00 for NUL. Every other character passes as is (UTF-8 on the wire).
QString escapeFilterValue(const QString& value);

} // namespace directory
