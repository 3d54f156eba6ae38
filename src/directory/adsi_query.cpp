#include "adsi_query.h"

namespace directory {

QString escapeFilterValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'*':
            out += QStringLiteral("\\2a");
            break;
        case u'(':
            out += QStringLiteral("\\28");
            break;
        case u')':
            out += QStringLiteral("\\29");
            break;
        case u'\\':
            out += QStringLiteral("\\5c");
            break;
        case 0:
            out += QStringLiteral("\\00");
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

class Scanner {
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }
    // A keyword followed by a space or the end, without regard to case.
    bool keyword(QStringView word)
    {
        skipSpace();
        if (QStringView(m_text).mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype after = m_pos + word.size();
        if (after < m_text.size() && !m_text[after].isSpace() && m_text[after] != u'\'')
            return false;
        m_pos = after;
        return true;
    }
    bool symbol(QChar c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // An attribute name: a letter then letters, digits and hyphens, or a numeric OID.
    std::optional<QString> name()
    {
        skipSpace();
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() && isAsciiLetter(m_text[m_pos])) {
            while (m_pos < m_text.size() &&
                   (isAsciiLetter(m_text[m_pos]) || isAsciiDigit(m_text[m_pos]) || m_text[m_pos] == u'-'))
                ++m_pos;
        } else {
            while (m_pos < m_text.size() && (isAsciiDigit(m_text[m_pos]) || m_text[m_pos] == u'.'))
                ++m_pos;
        }
        if (m_pos == start)
            return std::nullopt;
        return m_text.mid(start, m_pos - start);
    }
    // A value in apostrophes; two apostrophes inside stand for one.
    std::optional<QString> quoted()
    {
        skipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != u'\'')
            return std::nullopt;
        QString out;
        for (qsizetype i = m_pos + 1; i < m_text.size(); ++i) {
            if (m_text[i] != u'\'') {
                out += m_text[i];
                continue;
            }
            if (i + 1 < m_text.size() && m_text[i + 1] == u'\'') {
                out += u'\'';
                ++i;
                continue;
            }
            m_pos = i + 1;
            return out;
        }
        return std::nullopt;
    }
    qsizetype position() const { return m_pos; }

private:
    static bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    static bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    const QString& m_text;
    qsizetype m_pos = 0;
};

Translation fail(const QString& why)
{
    return Translation{std::nullopt, why};
}

bool sameName(const QString& a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// 'LDAP://server/base', 'LDAP://base' or 'LDAP://server'. A server name never holds "=", a DN
// always does; "\/" in a base stands for "/" as in ADSI paths.
bool splitPath(const QString& path, QString& server, QString& base)
{
    const QString prefix = QStringLiteral("LDAP://");
    if (!path.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    const QString rest = path.mid(prefix.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0 && !rest.left(slash).contains(u'=')) {
        server = rest.left(slash);
        base = rest.mid(slash + 1);
    } else if (rest.contains(u'=')) {
        server.clear();
        base = rest;
    } else {
        server = rest;
        base.clear();
    }
    base.replace(QStringLiteral("\\/"), QStringLiteral("/"));
    server = server.trimmed();
    base = base.trimmed();
    return !(server.isEmpty() && base.isEmpty());
}

QString term(const QString& attribute, const QString& value)
{
    // Active Directory matches a category's short name against the category of every class with
    // that name; a directory without that translation matches the class itself. For a class
    // without subclasses (organizationalUnit, computer) both give the same entries.
    if (sameName(attribute, u"objectCategory") && !value.contains(u'='))
        return QStringLiteral("(|(objectCategory=%1)(objectClass=%1))").arg(escapeFilterValue(value));
    return u'(' + attribute + u'=' + escapeFilterValue(value) + u')';
}

} // namespace

Translation translate(const QString& queryText)
{
    Scanner in(queryText);
    LdapSearch search;

    if (!in.keyword(u"select"))
        return fail(QStringLiteral("the query does not begin with select"));
    do {
        const auto column = in.name();
        if (!column)
            return fail(QStringLiteral("a column name is expected at position %1").arg(in.position() + 1));
        search.columns << *column;
    } while (in.symbol(u','));

    if (!in.keyword(u"from"))
        return fail(QStringLiteral("from is expected at position %1").arg(in.position() + 1));
    const auto path = in.quoted();
    if (!path || !splitPath(*path, search.server, search.base))
        return fail(QStringLiteral("the path is not a quoted 'LDAP://server/base' path"));

    QStringList terms;
    if (in.keyword(u"where")) {
        do {
            const auto attribute = in.name();
            if (!attribute)
                return fail(QStringLiteral("an attribute name is expected at position %1").arg(in.position() + 1));
            if (!in.symbol(u'='))
                return fail(QStringLiteral("= is expected at position %1").arg(in.position() + 1));
            const auto value = in.quoted();
            if (!value)
                return fail(QStringLiteral("a quoted value is expected at position %1").arg(in.position() + 1));
            terms << term(*attribute, *value);
        } while (in.keyword(u"and"));
    }

    if (in.keyword(u"order")) {
        if (!in.keyword(u"by"))
            return fail(QStringLiteral("by is expected after order"));
        const auto column = in.name();
        if (!column)
            return fail(QStringLiteral("a column name is expected after order by"));
        search.orderBy = *column;
        if (in.keyword(u"desc"))
            search.descending = true;
        else
            in.keyword(u"asc");
    }
    if (!in.atEnd())
        return fail(QStringLiteral("unexpected text at position %1").arg(in.position() + 1));

    if (terms.isEmpty())
        search.filter = QStringLiteral("(objectClass=*)");
    else if (terms.size() == 1)
        search.filter = terms.first();
    else
        search.filter = QStringLiteral("(&") + terms.join(QString()) + u')';

    // The entry's DN answers distinguishedName, so it is not asked for as an attribute.
    auto ask = [&search](const QString& column) {
        if (sameName(column, u"distinguishedName"))
            return;
        for (const QString& a : std::as_const(search.attributes))
            if (sameName(a, column))
                return;
        search.attributes << column;
    };
    for (const QString& column : std::as_const(search.columns))
        ask(column);
    if (!search.orderBy.isEmpty())
        ask(search.orderBy);
    return Translation{std::move(search), QString()};
}

} // namespace directory
