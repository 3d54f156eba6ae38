// The audit record of a bulk action, composed beside its plan.
#include "action_audit.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

quoting::SelectedRows table(const QList<QStringList>& rows)
{
    return {int(rows.size()), [rows](int r, int c) { return c < rows[r].size() ? rows[r][c] : QString(); }};
}

// Each array the script builds is recorded with its values in the order the rows were shown, under
// the caption the menu gave the item, not the item's first caption.
TEST(ActionAudit, RecordsTheMenusCaptionAndEachArrayInRowOrder)
{
    QList<QStringList> rows;
    for (const QString& n : {QStringLiteral("Zoë"), QStringLiteral("Adams, \"Al\""), QStringLiteral("")}) {
        QStringList row(12);
        row[2] = QStringLiteral("DB-") + n;
        row[10] = n.isEmpty() ? QStringLiteral("Disabled") : QString();
        row[11] = QStringLiteral("guid-") + n;
        rows << row;
    }
    actions::ActionInput input;
    input.action = actions::BulkAction::D1;
    input.rows = table(rows);
    actions::MenuState menu = actions::MenuState::initial();
    menu.captions[int(actions::MenuItem::D1)] = QStringLiteral("Delete mailbox");
    const QDateTime start(QDate(2026, 12, 13), QTime(9, 0), QTimeZone(3600));

    const audit::Record r = actions::auditRecord(
        input, menu,
        {start, QStringLiteral("jsmith@corp.example.com"), QStringLiteral("EXSRV01"), runs::RunMode::Test});
    EXPECT_EQ(r.time, start);
    EXPECT_EQ(r.time.timeSpec(), Qt::UTC);
    EXPECT_EQ(r.user, QStringLiteral("jsmith@corp.example.com"));
    EXPECT_EQ(r.server, QStringLiteral("EXSRV01"));
    EXPECT_EQ(r.action, QStringLiteral("Delete mailbox"));
    EXPECT_EQ(r.item, QStringLiteral("D1"));
    EXPECT_TRUE(r.test);
    EXPECT_EQ(r.rowCount, 3);
    EXPECT_EQ(
        r.rows,
        QJsonObject({
            {QStringLiteral("$mailboxes"),
             QJsonArray{QStringLiteral("guid-Zoë"), QStringLiteral("guid-Adams, \"Al\""), QStringLiteral("guid-")}},
            {QStringLiteral("$mailbases"),
             QJsonArray{QStringLiteral("DB-Zoë"), QStringLiteral("DB-Adams, \"Al\""), QStringLiteral("DB-")}},
            {QStringLiteral("$statuses"), QJsonArray{QString(), QString(), QStringLiteral("Disabled")}},
        }));
    // The outcome is the run's to fill in.
    EXPECT_TRUE(r.status.isEmpty());
    EXPECT_TRUE(r.scriptSha256.isEmpty());
}

// Every bulk action names the menu item behind it, M1 (the move) being none of them.
TEST(ActionAudit, EveryActionNamesItsOwnItem)
{
    const std::pair<actions::BulkAction, const char*> cases[] = {
        {actions::BulkAction::M2, "M2"}, {actions::BulkAction::E1, "E1"}, {actions::BulkAction::S2, "S2"},
        {actions::BulkAction::D1, "D1"}, {actions::BulkAction::E2, "E2"}, {actions::BulkAction::D2, "D2"},
        {actions::BulkAction::R1, "R1"}};
    for (const auto& [action, name] : cases) {
        EXPECT_EQ(actions::itemName(action), QString::fromLatin1(name));
        EXPECT_EQ(actions::bulkActionFor(actions::menuItemOf(action)), action) << name;
        actions::ActionInput input;
        input.action = action;
        input.rows = table({QStringList(12, QStringLiteral("x"))});
        const audit::Record r = actions::auditRecord(input, actions::MenuState::initial(), {});
        EXPECT_EQ(r.action, actions::MenuState::initial().caption(actions::menuItemOf(action))) << name;
        EXPECT_FALSE(r.test);
    }
}

} // namespace
