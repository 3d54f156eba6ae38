#pragma once

#include <QStringList>
#include <QTreeWidget>

// The node reached by following names from the top level down, or null when a name is missing.
inline QTreeWidgetItem* findPath(const QTreeWidget* tree, const QStringList& names)
{
    QTreeWidgetItem* item = nullptr;
    for (const QString& name : names) {
        QTreeWidgetItem* next = nullptr;
        const int count = item ? item->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* candidate = item ? item->child(i) : tree->topLevelItem(i);
            if (candidate->text(0) == name)
                next = candidate;
        }
        if (!next)
            return nullptr;
        item = next;
    }
    return item;
}
