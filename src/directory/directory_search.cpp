#include "directory_search.h"

#include "adsi_query.h"
#include "directory_client.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace directory {

std::optional<QString> Row::text(const QString& column) const
{
    const auto it = columns.constFind(column.toLower());
    if (it == columns.constEnd())
        return std::nullopt;
    return *it;
}

namespace {

// The value of the first RDN of an Active Directory string DN, unescaped: what AD calls the
// entry's name.
QString rdnValue(const QString& dn)
{
    QString value;
    bool inValue = false;
    for (qsizetype i = 0; i < dn.size(); ++i) {
        const QChar c = dn[i];
        if (!inValue) {
            if (c == u'=')
                inValue = true;
            continue;
        }
        if (c == u',' || c == u'+')
            break;
        if (c == u'\\' && i + 1 < dn.size()) {
            const QString hex = dn.mid(i + 1, 2);
            bool isHex = false;
            const int code = hex.size() == 2 ? hex.toInt(&isHex, 16) : 0;
            if (isHex) {
                value += QChar(code);
                i += 2;
            } else {
                value += dn[++i];
            }
            continue;
        }
        value += c;
    }
    return value;
}

const platform::DirectoryAttribute* findAttribute(const platform::DirectoryEntry& entry, QStringView name)
{
    for (const auto& a : entry.attributes)
        if (a.name.compare(name, Qt::CaseInsensitive) == 0 && !a.values.isEmpty())
            return &a;
    return nullptr;
}

// AD's name is the value of the entry's RDN. A directory where name is only the supertype of cn and
// ou returns those instead; the value equal to the RDN's is the one AD would give.
std::optional<QString> nameOf(const platform::DirectoryEntry& entry)
{
    if (const auto* name = findAttribute(entry, u"name"))
        return name->values.first();
    const QString rdn = rdnValue(entry.dn);
    std::optional<QString> first;
    for (const auto& a : entry.attributes) {
        if (a.name.compare(u"cn", Qt::CaseInsensitive) != 0 && a.name.compare(u"ou", Qt::CaseInsensitive) != 0)
            continue;
        for (const QString& v : a.values) {
            if (v == rdn)
                return v;
            if (!first)
                first = v;
        }
    }
    return first;
}

Row rowOf(const LdapSearch& search, const platform::DirectoryEntry& entry)
{
    Row row;
    QStringList wanted = search.columns;
    if (!search.orderBy.isEmpty())
        wanted << search.orderBy;
    for (const QString& column : std::as_const(wanted)) {
        const QString key = column.toLower();
        if (row.columns.contains(key))
            continue;
        std::optional<QString> value;
        if (key == u"distinguishedname")
            value = entry.dn;
        else if (key == u"name")
            value = nameOf(entry);
        else if (const auto* a = findAttribute(entry, column))
            value = a->values.first(); // a multi-valued attribute reads as its first value
        if (value)
            row.columns.insert(key, *value);
    }
    return row;
}

} // namespace

Result runQuery(const QString& queryText, const QString& userDomain)
{
    Result result;
    const Translation translation = translate(queryText);
    if (!translation.search) {
        result.error = QStringLiteral("The directory query was not understood: ") + translation.error;
        return result;
    }
    const LdapSearch& search = *translation.search;

    platform::DirectorySearch request;
    request.server = search.server;
    request.useDefaultServer = search.server.isEmpty() ||
                               (!userDomain.isEmpty() && search.server.compare(userDomain, Qt::CaseInsensitive) == 0);
    if (request.server.isEmpty())
        request.server = userDomain; // a serverless path asks the user's own domain
    request.base = search.base;
    request.filter = search.filter;
    request.attributes = search.attributes;

    const platform::DirectoryReply reply = platform::searchDirectory(request);
    result.error = reply.error;
    result.rows.reserve(reply.entries.size());
    for (const auto& entry : reply.entries)
        result.rows.push_back(rowOf(search, entry));

    if (!search.orderBy.isEmpty() && result.ok()) {
        // The directory's ordering of text values: case-insensitive, by the user's locale. Rows
        // without the column come last.
        QCollator collator{QLocale::system()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const QString key = search.orderBy;
        const bool descending = search.descending;
        std::stable_sort(result.rows.begin(), result.rows.end(), [&](const Row& a, const Row& b) {
            const auto va = a.text(key);
            const auto vb = b.text(key);
            if (!va || !vb)
                return va.has_value() && !vb.has_value();
            const int c = collator.compare(*va, *vb);
            return descending ? c > 0 : c < 0;
        });
    }
    return result;
}

} // namespace directory
