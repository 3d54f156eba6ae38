#include "directory_client.h"

namespace platform {

QString adEscapeDnValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 4);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const bool first = i == 0;
        const bool last = i == value.size() - 1;
        if (c == u',' || c == u'+' || c == u'"' || c == u'\\' || c == u'<' || c == u'>' || c == u';' || c == u'=' ||
            (first && c == u'#') || ((first || last) && c == u' ')) {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            out += QStringLiteral("\\%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

QString adDistinguishedName(const QList<DnRdn>& rdns)
{
    QString out;
    for (const DnRdn& rdn : rdns) {
        if (!out.isEmpty())
            out += u',';
        bool firstAva = true;
        for (const DnAva& ava : rdn) {
            if (!firstAva)
                out += u'+';
            firstAva = false;
            out += ava.type.toUpper() + u'=' + adEscapeDnValue(ava.value);
        }
    }
    return out;
}

} // namespace platform
