// PST file names on the real engine: display names that give the same file (ignoring case, after
// the trim and the "_" replacement) are told apart with " (2)", " (3)" in display order.
#include "sim_window_test.h"

#include "test_env.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

class ExportNames : public SimWindowTest {};

QByteArray csvField(const QString& value)
{
    QString v = value;
    v.replace(u'"', QStringLiteral("\"\""));
    return '"' + v.toUtf8() + '"';
}

TEST_F(ExportNames, NamesThatCollideGetANumberInDisplayOrder)
{
    const struct {
        const char* displayName;
        bool exported; // false: the row's archive flag is empty, so it gets no request
        const char* file;
    } cases[] = {
        {"Bob Jones", true, "Bob Jones.pst"},
        {"bob jones", true, "bob jones (2).pst"},
        {"  Bob Jones ", true, "Bob Jones (3).pst"},
        {"a:b", true, "a_b.pst"},
        {"A*B", true, "A_B (2).pst"},
        {"Carol", false, nullptr},
        {"Carol", true, "Carol.pst"},
        {"Bob Jones (2)", true, "Bob Jones (2) (2).pst"},
        {"Dave", true, "Dave.pst"},
    };
    const int count = int(std::size(cases));

    // Real mailboxes of the organisation, so every request is made; only the names are the table's.
    query(2, true);
    const int flag = 6, guid = 11;
    QList<int> mailboxes;
    for (const char* name : {"Anna Schmidt", "In-Place Archive - Bob Jones", "Lars Eriksen", "Marta Kowalska",
                             "Pieter de Vries", "Elena Rossi", "Claire Dubois", "Hans Becker", "Ingrid Larsen"})
        mailboxes << rowWhere(0, QString::fromUtf8(name));
    ASSERT_EQ(mailboxes.size(), count);
    ASSERT_FALSE(mailboxes.contains(-1));

    QList<QByteArray> fields;
    for (int c = 0; c < grid().columnCount(); ++c)
        fields << csvField(grid().headerText(c));
    QByteArray csv = "\xEF\xBB\xBF" + fields.join(',') + "\r\n";
    QStringList guids, flags;
    for (int i = 0; i < count; ++i) {
        fields.clear();
        for (int c = 0; c < grid().columnCount(); ++c) {
            QString cell = grid().cellText(mailboxes[i], c);
            if (c == 0)
                cell = QString::fromUtf8(cases[i].displayName);
            if (c == flag && !cases[i].exported)
                cell.clear();
            fields << csvField(cell);
        }
        csv += fields.join(',') + "\r\n";
        if (cases[i].exported) {
            guids << grid().cellText(mailboxes[i], guid);
            flags << grid().cellText(mailboxes[i], flag);
        }
    }
    const QString path = org.tmpPath() + QStringLiteral("/../names.csv");
    testenv::writeAll(path, csv);
    grid().resetGrid();
    grid().loadCsvFile(path);
    ASSERT_EQ(grid().dataRowCount(), count);
    pick({0});
    grid().selectAllRows();

    dialogs().answerInput(QStringLiteral("\\\\fs01\\pst\\"));
    ASSERT_TRUE(form->PopupMenu1Popup());
    form->E2->trigger();

    const QJsonArray calls = org.calls(QStringLiteral("New-MailboxExportRequest"));
    ASSERT_EQ(calls.size(), guids.size()) << form->Memo1->toPlainText().toStdString();
    int call = 0;
    for (const auto& c : cases) {
        if (!c.exported)
            continue;
        const QJsonObject parameters = calls[call].toObject()[QStringLiteral("parameters")].toObject();
        EXPECT_EQ(parameters[QStringLiteral("FilePath")].toString(),
                  QStringLiteral("\\\\fs01\\pst\\") + QString::fromUtf8(c.file))
            << c.displayName;
        EXPECT_EQ(parameters[QStringLiteral("Mailbox")].toVariant().toString(), guids[call]);
        EXPECT_EQ(parameters.contains(QStringLiteral("IsArchive")), flags[call] == u"True");
        ++call;
    }
    // The row without an archive flag got no request: the read-back names it, so the run is not
    // told as a success.
    EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_EQ(dialogs().texts(QStringLiteral("warning")),
              QStringList({QStringLiteral("The job ended with errors.\nPlease, see the powershell log for more "
                                          "information.")}));
    const QString log = form->Memo1->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Done: %1 of %2 rows.").arg(guids.size()).arg(count))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("no export asked, IsArchiveMailbox is ''"))) << log.toStdString();
}

} // namespace
