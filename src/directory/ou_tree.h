#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QCollator;

// OU paths and the OU tree, as plain functions so they can be tested without widgets.
namespace ou {

// Separator of the names in an OU path: two backslash characters.
inline constexpr QStringView PathSeparator = u"\\\\";

// 1-based substring search. Direction >= 0: position of the first occurrence of subStr starting at
// or after offset. Direction < 0: end positions run from offset down to subStr's length; the first
// one at which subStr ends is returned (the position of the occurrence's last character). 0 when
// there is none.
int PosFrom(const QString& subStr, const QString& s, int direction, int offset);

// The OU path of one distinguished name: its OU names from the outermost to the OU itself, joined
// by PathSeparator, each keeping its escapes. Empty when the text holds no "OU=" or no "DC=".
QString pathFromDistinguishedName(const QString& dn);

// The paths of the given entries in entry order, entries that give no path left out.
QStringList pathsFromEntries(const QStringList& entries);

// Sorts paths case-insensitively with the given collation (stable, so equal keys keep their order).
void sortPaths(QStringList& paths, const QCollator& collator);
// The same with the user's locale.
void sortPaths(QStringList& paths);

struct Node {
    QString text;
    std::vector<Node> children;
    friend bool operator==(const Node&, const Node&) = default;
};

// Builds the forest from sorted paths: the names a path shares (exact case) with the previous path
// reuse its nodes; every later name becomes a new last child. Equal and empty paths add nothing.
std::vector<Node> buildTree(const QStringList& sortedPaths);

// The whole chain: entries -> paths -> sorted -> forest.
std::vector<Node> treeFromEntries(const QStringList& entries);

// The first entry that begins with path (exact case), or -1. An empty path chooses nothing.
int firstEntryStartingWith(const QStringList& entries, const QString& path);

} // namespace ou
