#pragma once

// The lists one window process puts in its boxes before it closes: many long entries, so writing
// them takes long enough for two processes' writes to overlap. Named after the process, so every
// entry tells whose list it belongs to.
#include <QString>
#include <QStringList>

namespace windowlists {

inline QStringList servers(const QString& name, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("%1-mailbox-server-%2.corp.example.com").arg(name).arg(i, 4, 10, QLatin1Char('0'));
    return out;
}

inline QStringList ous(const QString& name, int count)
{
    QStringList out;
    for (int i = 0; i < count * 5; ++i)
        out << QStringLiteral("OU=%1 team %2,OU=Departments,OU=Head Office,DC=corp,DC=example,DC=com")
                   .arg(name)
                   .arg(i, 5, 10, QLatin1Char('0'));
    return out;
}

} // namespace windowlists
