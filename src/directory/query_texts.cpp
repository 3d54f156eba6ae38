#include "query_texts.h"

#include <QStringList>

namespace directory {

QString serverSearchQuery(const QString& userDomain)
{
    return QStringLiteral("select msExchCapabilityIdentifiers, Name from 'LDAP://") + userDomain +
           QStringLiteral("' where msExchCapabilityIdentifiers='1' and objectClass='computer'");
}

namespace {
// Splits at the first dot: left is the text before it, right the text after it. Without a dot,
// left is empty and right is the whole text.
void splitAtDot(const QString& text, QString& left, QString& right)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0) {
        left.clear();
        right = text;
    } else {
        left = text.left(dot);
        right = text.mid(dot + 1);
    }
}
} // namespace

QString ouListQuery(const QString& userDomain)
{
    if (!userDomain.contains(u'.'))
        return {};
    const qsizetype firstDot = userDomain.indexOf(u'.');
    const QString l1 = userDomain.left(firstDot);
    const QString r1 = userDomain.mid(firstDot + 1);
    QString l2, r2, l3, r3;
    splitAtDot(r1, l2, r2);
    splitAtDot(r2, l3, r3);

    const QString from = QStringLiteral(" from 'LDAP://");
    const QString dc = QStringLiteral(",dc=");
    QString fromPart;
    if (l2.isEmpty())
        fromPart = from + QStringLiteral("dc=") + l1 + dc + r2;
    if (!l2.isEmpty() && l3.isEmpty())
        fromPart = from + userDomain + QStringLiteral("/dc=") + l1 + dc + l2 + dc + r2;
    if (!l3.isEmpty()) {
        if (!r3.contains(u'.')) {
            fromPart = from + userDomain + QStringLiteral("/dc=") + l1 + dc + l2 + dc + l3 + dc + r3;
        } else {
            // Five or more labels: the three splits would leave "d.e" in one component, which names
            // no naming context. Like the four-label form, the domain is the server and every label
            // becomes its own dc= component.
            fromPart = from + userDomain + QStringLiteral("/dc=") + userDomain.split(u'.').join(dc);
        }
    }
    return QStringLiteral("select Name, distinguishedName") + fromPart +
           QStringLiteral("' where objectCategory='organizationalUnit' order by name");
}

} // namespace directory
