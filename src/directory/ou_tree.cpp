#include "ou_tree.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace ou {

int PosFrom(const QString& subStr, const QString& s, int direction, int offset)
{
    const qsizetype n = subStr.size();
    if (n == 0)
        return 0;
    if (direction >= 0) {
        const qsizetype from = std::max<qsizetype>(offset, 1) - 1;
        const qsizetype at = s.indexOf(subStr, from, Qt::CaseSensitive);
        return at < 0 ? 0 : int(at + 1);
    }
    for (qsizetype end = std::min<qsizetype>(offset, s.size()); end >= n; --end) {
        if (QStringView(s).mid(end - n, n) == subStr)
            return int(end);
    }
    return 0;
}

QString pathFromDistinguishedName(const QString& dn)
{
    const qsizetype ouAt = dn.indexOf(u"OU=", 0, Qt::CaseSensitive);
    if (ouAt < 0)
        return {};
    const QString fromOu = dn.mid(ouAt);
    const qsizetype dcAt = fromOu.indexOf(u"DC=", 0, Qt::CaseSensitive);
    // Up to the character before "DC=" (the comma), after the leading "OU=".
    const qsizetype length = dcAt - 1 - 3;
    if (dcAt < 0 || length <= 0)
        return {};
    QString innermostFirst = fromOu.mid(3, length);
    innermostFirst.replace(QStringLiteral(",OU="), PathSeparator.toString());

    const QString sep = PathSeparator.toString();
    QStringList names;
    QString rest = innermostFirst;
    for (;;) {
        const int end = PosFrom(sep, rest, -1, int(rest.size()));
        if (end == 0) {
            names << rest;
            break;
        }
        names << rest.mid(end);
        rest.truncate(end - sep.size());
    }
    return names.join(sep);
}

QStringList pathsFromEntries(const QStringList& entries)
{
    QStringList paths;
    paths.reserve(entries.size());
    for (const QString& entry : entries) {
        QString path = pathFromDistinguishedName(entry);
        if (!path.isEmpty())
            paths << std::move(path);
    }
    return paths;
}

void sortPaths(QStringList& paths, const QCollator& collator)
{
    QCollator ci = collator;
    ci.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(paths.begin(), paths.end(),
                     [&ci](const QString& a, const QString& b) { return ci.compare(a, b) < 0; });
}

void sortPaths(QStringList& paths)
{
    sortPaths(paths, QCollator(QLocale::system()));
}

std::vector<Node> buildTree(const QStringList& sortedPaths)
{
    std::vector<Node> roots;
    QStringList previous;
    // Nodes of the previous path, level by level. Only the deepest vector is appended to, and every
    // pointer at or below that level is replaced right away, so none is used after invalidation.
    std::vector<Node*> previousNodes;
    const QString sep = PathSeparator.toString();
    for (const QString& path : sortedPaths) {
        if (path.isEmpty())
            continue;
        const QStringList names = path.split(sep);
        qsizetype shared = 0;
        while (shared < names.size() && shared < previous.size() && names[shared] == previous[shared])
            ++shared;
        if (shared == names.size())
            continue; // equal to (or a prefix of) the previous path
        previousNodes.resize(size_t(shared));
        for (qsizetype level = shared; level < names.size(); ++level) {
            std::vector<Node>& siblings = level == 0 ? roots : previousNodes.back()->children;
            siblings.push_back(Node{names[level], {}});
            previousNodes.push_back(&siblings.back());
        }
        previous = names;
    }
    return roots;
}

std::vector<Node> treeFromEntries(const QStringList& entries)
{
    QStringList paths = pathsFromEntries(entries);
    sortPaths(paths);
    return buildTree(paths);
}

int firstEntryStartingWith(const QStringList& entries, const QString& path)
{
    if (path.isEmpty())
        return -1;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].startsWith(path, Qt::CaseSensitive))
            return int(i);
    return -1;
}

} // namespace ou
