#include "action_audit.h"

#include <QJsonArray>

namespace actions {

MenuItem menuItemOf(BulkAction action)
{
    switch (action) {
    case BulkAction::M2:
        return MenuItem::M2;
    case BulkAction::E1:
        return MenuItem::E1;
    case BulkAction::S2:
        return MenuItem::S2;
    case BulkAction::D1:
        return MenuItem::D1;
    case BulkAction::E2:
        return MenuItem::E2;
    case BulkAction::D2:
        return MenuItem::D2;
    case BulkAction::R1:
        return MenuItem::R1;
    }
    return MenuItem::M2;
}

QString itemName(BulkAction action)
{
    static const char* const names[] = {"M2", "E1", "S2", "M1", "D1", "E2", "D2", "R1"};
    return QString::fromLatin1(names[static_cast<int>(menuItemOf(action))]);
}

audit::Record auditRecord(const ActionInput& input, const MenuState& menu, const RunFacts& facts)
{
    audit::Record record;
    record.time = facts.time.toUTC();
    record.user = facts.user;
    record.server = facts.server;
    record.action = menu.caption(menuItemOf(input.action));
    record.item = itemName(input.action);
    for (const ListSpec& list : actionLists(input.action)) {
        QJsonArray values;
        for (int r = 0; r < input.rows.count; ++r)
            values.append(input.rows.cell(r, list.column));
        record.rows.insert(list.variable, values);
    }
    record.rowCount = input.rows.count;
    record.test = facts.mode == runs::RunMode::Test;
    return record;
}

} // namespace actions
