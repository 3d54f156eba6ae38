// The action history's model: newest first, the filter over any of a record's texts, the copied text.
#include "history_model.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

audit::Record record(int minute, const QString& action, const QString& identity, bool test = false)
{
    audit::Record r;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(9, minute), Qt::UTC);
    r.user = QStringLiteral("jsmith@corp.example.com");
    r.server = QStringLiteral("EXSRV01");
    r.action = action;
    r.rows.insert(QStringLiteral("$mailbases"), QJsonArray{identity});
    r.rowCount = 1;
    r.test = test;
    r.status = QStringLiteral("succeeded");
    r.exitCode = 0;
    r.tally = audit::RowTally{1, 1, {}};
    return r;
}

QStringList actions(const audit::HistoryModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, audit::HistoryModel::Action)).toString();
    return out;
}

TEST(HistoryModel, FiltersByAnyTextIgnoringCase)
{
    audit::HistoryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    audit::Record failed = record(3, QStringLiteral("Start components"), QStringLiteral("EXSRV02"));
    failed.status = QStringLiteral("ended with errors");
    failed.exitCode = 1;
    failed.tally =
        audit::RowTally{0, 1, {{QStringLiteral("EXSRV02 ImapProxy"), QStringLiteral("held by Maintenance")}}};
    model.setRecords({failed, record(2, QStringLiteral("Mount databases"), QStringLiteral("DB01"), true),
                      record(1, QStringLiteral("Dismount databases"), QStringLiteral("Zoë's DB"))});
    EXPECT_EQ(actions(model), QStringList({QStringLiteral("Start components"), QStringLiteral("Mount databases"),
                                           QStringLiteral("Dismount databases")}));
    EXPECT_EQ(model.data(model.index(1, audit::HistoryModel::RealOrTest)).toString(), QStringLiteral("Test"));
    EXPECT_EQ(model.data(model.index(0, audit::HistoryModel::Rows)).toString(), QStringLiteral("0 of 1"));
    EXPECT_EQ(model.data(model.index(0, audit::HistoryModel::Outcome)).toString(),
              QStringLiteral("Ended with errors (exit 1), 1 not done"));

    const struct {
        const char16_t* filter;
        QStringList shown;
    } cases[] = {
        {u"MOUNT", {QStringLiteral("Mount databases"), QStringLiteral("Dismount databases")}},
        {u"zoË", {QStringLiteral("Dismount databases")}},       // an identity, case folded
        {u"maintenance", {QStringLiteral("Start components")}}, // a reason of a row not done
        {u"test", {QStringLiteral("Mount databases")}},         // the real/test column
        {u"nothing like it", {}},
        {u"",
         {QStringLiteral("Start components"), QStringLiteral("Mount databases"), QStringLiteral("Dismount databases")}},
    };
    for (const auto& c : cases) {
        model.setFilterText(QString::fromUtf16(c.filter));
        EXPECT_EQ(actions(model), c.shown) << QString::fromUtf16(c.filter).toStdString();
    }
}

TEST(HistoryModel, CopiesTheChosenRowsOrAllShownAsOneLineEach)
{
    audit::HistoryModel model;
    model.setRecords({record(2, QStringLiteral("Mount databases"), QStringLiteral("DB\n01")),
                      record(1, QStringLiteral("Dismount databases"), QStringLiteral("DB02"))});
    const QStringList all = model.copyText({}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(all.size(), 3);
    EXPECT_TRUE(all[0].startsWith(QStringLiteral("Time\tUser\tServer\tAction\tReal/test\tRows\tOutcome")));
    EXPECT_TRUE(all[1].contains(QStringLiteral("Mount databases\tReal\t1 of 1\tSucceeded")));
    EXPECT_TRUE(all[1].contains(QStringLiteral("$mailbases: DB 01"))) << all[1].toStdString();
    const QStringList one = model.copyText({1}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(one.size(), 2);
    EXPECT_TRUE(one[1].contains(QStringLiteral("Dismount databases")));
}

// Columns sort by their values (rows and time as numbers and instants), equal rows keep their order,
// and the order holds over a filter and a reload; Copy takes rows in the order given.
TEST(HistoryModel, SortsByValueAndKeepsTheOrderOverFiltersAndReloads)
{
    audit::HistoryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto withRows = [](int minute, const QString& action, int total) {
        audit::Record r = record(minute, action, QStringLiteral("DB%1").arg(minute));
        r.tally = audit::RowTally{total, total, {}};
        return r;
    };
    const QList<audit::Record> records = {withRows(5, QStringLiteral("b"), 2), withRows(4, QStringLiteral("C"), 10),
                                          withRows(3, QStringLiteral("a"), 1), withRows(2, QStringLiteral("b"), 10)};
    model.setRecords(records);
    const QPersistentModelIndex chosen = model.index(1, 0); // "C"

    const struct {
        int column;
        Qt::SortOrder order;
        QStringList shown;
    } cases[] = {
        {audit::HistoryModel::Rows,
         Qt::AscendingOrder,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("b")}},
        {audit::HistoryModel::Rows,
         Qt::DescendingOrder,
         {QStringLiteral("C"), QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("a")}},
        {audit::HistoryModel::Action,
         Qt::AscendingOrder,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("C")}},
        {audit::HistoryModel::Time,
         Qt::AscendingOrder,
         {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("C"), QStringLiteral("b")}},
    };
    for (const auto& c : cases) {
        model.sort(c.column, c.order);
        EXPECT_EQ(actions(model), c.shown) << c.column;
        EXPECT_EQ(model.record(chosen.row()).action, QStringLiteral("C")) << "the chosen row follows its record";
    }
    // Equal rows keep the file's order, newest first, however they were sorted before.
    model.sort(audit::HistoryModel::Action, Qt::AscendingOrder);
    EXPECT_EQ(model.record(1).time.time().minute(), 5);
    EXPECT_EQ(model.record(2).time.time().minute(), 2);

    model.sort(audit::HistoryModel::Rows, Qt::DescendingOrder);
    model.setFilterText(QStringLiteral("10 of 10"));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.record(0).action, QStringLiteral("C"));
    EXPECT_EQ(model.record(1).time.time().minute(), 2);
    model.setFilterText({});
    model.setRecords(records + QList<audit::Record>{withRows(6, QStringLiteral("d"), 5)});
    EXPECT_EQ(actions(model), QStringList({QStringLiteral("C"), QStringLiteral("b"), QStringLiteral("d"),
                                           QStringLiteral("b"), QStringLiteral("a")}));

    const QStringList copied = model.copyText({4, 0}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 3);
    EXPECT_TRUE(copied[1].contains(QStringLiteral("\ta\t"))) << copied[1].toStdString();
    EXPECT_TRUE(copied[2].contains(QStringLiteral("\tC\t"))) << copied[2].toStdString();
}

} // namespace
