#include "quoting.h"

namespace quoting {

namespace {
bool isDoubleQuoteSpecial(QChar c)
{
    switch (c.unicode()) {
    case u'`':
    case u'$':
    case u'"':
    case 0x201C:
    case 0x201D:
    case 0x201E:
        return true;
    default:
        return false;
    }
}

bool isSingleQuote(QChar c)
{
    switch (c.unicode()) {
    case u'\'':
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
        return true;
    default:
        return false;
    }
}
} // namespace

QString escapeDoubleQuoted(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (isDoubleQuoteSpecial(c))
            out += u'`';
        out += c;
    }
    return out;
}

QString doubleQuoted(const QString& value) { return u'"' + escapeDoubleQuoted(value) + u'"'; }

QString escapeSingleQuoted(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (isSingleQuote(c))
            out += c;
        out += c;
    }
    return out;
}

bool isHostName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'-' || u == u'_' || u == u'.';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace quoting
