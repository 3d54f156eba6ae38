// PST exports through the window on the real engine, against file servers that keep what earlier
// runs wrote: a file that is there is never exported into (Exchange would merge two people's mail
// in it), each request has a name of its own, and a request Exchange failed is not done.
#include "sim_window_test.h"

#include "test_env.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const QString Share = QStringLiteral("\\\\fs01\\pst");

class PstExports : public SimWindowTest {
protected:
    static constexpr int Guid = 11;

    void editState(const std::function<void(QJsonObject&)>& edit)
    {
        QJsonObject state = org.state();
        edit(state);
        testenv::writeAll(org.statePath(), QJsonDocument(state).toJson());
    }

    QString sharePath(const QString& file = {}) const
    {
        return org.sharesPath() + QStringLiteral("/fs01/pst") + (file.isEmpty() ? QString() : u'/' + file);
    }

    // Exports the rows to \\fs01\pst as the user does; the journal and the boxes start afresh.
    void exportRows(const QList<int>& rows)
    {
        org.clearJournal();
        dialogs().clear();
        pick(rows);
        dialogs().answerInput(Share + u'\\');
        choose(form->E2);
    }

    QJsonObject exportCall(int i = 0) const
    {
        return org.calls(QStringLiteral("New-MailboxExportRequest"))[i]
            .toObject()[QStringLiteral("parameters")]
            .toObject();
    }

    QStringList merges() const
    {
        QStringList out;
        for (const auto& e : org.journal())
            if (e.toObject().value(QStringLiteral("event")).toString() == u"MailboxExportMerged")
                out << e.toObject()
                           .value(QStringLiteral("details"))
                           .toObject()
                           .value(QStringLiteral("FilePath"))
                           .toString();
        return out;
    }

    QString log() const { return form->Memo1->toPlainText(); }

    void expectSuccess()
    {
        EXPECT_EQ(dialogs().texts(QStringLiteral("information")),
                  QStringList({QStringLiteral("Selected mailboxes were successfully added to export query!\nSee the "
                                              "target folder for PST files being created.")}))
            << log().toStdString();
        EXPECT_TRUE(dialogs().texts(QStringLiteral("warning")).isEmpty());
    }

    void expectEndedWithErrors()
    {
        EXPECT_TRUE(dialogs().texts(QStringLiteral("information")).isEmpty()) << log().toStdString();
        EXPECT_EQ(dialogs().texts(QStringLiteral("warning")),
                  QStringList({QStringLiteral("The job ended with errors.\nPlease, see the powershell log for more "
                                              "information.")}));
    }

    void markShare(const char* word) { testenv::writeAll(sharePath() + QStringLiteral(".access"), word); }
};

TEST_F(PstExports, ALaterRunsNamesakeGetsTheNextNumberAndNoFileIsMergedInto)
{
    // Two people called Anna Schmidt.
    editState([](QJsonObject& state) {
        QJsonArray mailboxes = state[QStringLiteral("mailboxes")].toArray();
        for (qsizetype i = 0; i < mailboxes.size(); ++i) {
            QJsonObject m = mailboxes[i].toObject();
            if (m[QStringLiteral("alias")].toString() == u"leriksen")
                m[QStringLiteral("displayName")] = QStringLiteral("Anna Schmidt");
            mailboxes[i] = m;
        }
        state[QStringLiteral("mailboxes")] = mailboxes;
    });
    // A file of an earlier export whose name differs only in case is the same file on the server.
    testenv::writeAll(sharePath(QStringLiteral("ANNA SCHMIDT (2).pst")), "someone else\n");
    query(2, true);
    QList<int> annas;
    for (int r = 0; r < grid().dataRowCount(); ++r)
        if (grid().cellText(r, 0) == u"Anna Schmidt")
            annas << r;
    ASSERT_EQ(annas.size(), 2);
    const QString firstGuid = grid().cellText(annas[0], Guid);
    const QString secondGuid = grid().cellText(annas[1], Guid);

    exportRows({annas[0]});
    EXPECT_EQ(exportCall()[QStringLiteral("FilePath")].toString(), Share + QStringLiteral("\\Anna Schmidt.pst"));
    expectSuccess();

    exportRows({annas[1]});
    EXPECT_EQ(exportCall()[QStringLiteral("FilePath")].toString(), Share + QStringLiteral("\\Anna Schmidt (3).pst"))
        << log().toStdString();
    expectSuccess();
    EXPECT_TRUE(merges().isEmpty()) << merges().join(u' ').toStdString();
    // Each file holds one person's mail.
    EXPECT_EQ(testenv::readAll(sharePath(QStringLiteral("ANNA SCHMIDT (2).pst"))), QByteArray("someone else\n"));
    const QByteArray first = testenv::readAll(sharePath(QStringLiteral("Anna Schmidt.pst")));
    EXPECT_TRUE(first.contains(firstGuid.toUtf8()));
    EXPECT_FALSE(first.contains(secondGuid.toUtf8()));
    EXPECT_TRUE(testenv::readAll(sharePath(QStringLiteral("Anna Schmidt (3).pst"))).contains(secondGuid.toUtf8()));
}

TEST_F(PstExports, AnEleventhExportOfOneMailboxWithinThirtyDaysIsMade)
{
    // Ten exports of Anna Schmidt completed within the last 30 days hold Exchange's ten default names.
    editState([](QJsonObject& state) {
        QString guid;
        for (const auto& m : state[QStringLiteral("mailboxes")].toArray())
            if (m.toObject()[QStringLiteral("alias")].toString() == u"aschmidt")
                guid = m.toObject()[QStringLiteral("guid")].toString();
        QJsonArray requests = state[QStringLiteral("exportRequests")].toArray();
        const QString when = QDateTime::currentDateTime().addDays(-2).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        for (int i = 0; i < 10; ++i)
            requests.append(QJsonObject{
                {QStringLiteral("name"),
                 i == 0 ? QStringLiteral("MailboxExport") : QStringLiteral("MailboxExport%1").arg(i)},
                {QStringLiteral("mailbox"), guid},
                {QStringLiteral("filePath"), QStringLiteral("\\\\fs01\\pst\\Anna Schmidt %1.pst").arg(i)},
                {QStringLiteral("status"), QStringLiteral("Completed")},
                {QStringLiteral("requestGuid"), QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(i)},
                {QStringLiteral("created"), when},
                {QStringLiteral("completed"), when}});
        state[QStringLiteral("exportRequests")] = requests;
    });
    query(2, true);
    exportRows({rowWhere(0, QStringLiteral("Anna Schmidt"))});
    ASSERT_EQ(org.calls(QStringLiteral("New-MailboxExportRequest")).size(), 1);
    const QString name = exportCall()[QStringLiteral("Name")].toString();
    EXPECT_TRUE(name.startsWith(QStringLiteral("Velmaro "))) << name.toStdString();
    expectSuccess();
    EXPECT_TRUE(log().contains(QStringLiteral("Done: 1 of 1 rows."))) << log().toStdString();
    int made = 0;
    for (const auto& e : org.state()[QStringLiteral("exportRequests")].toArray())
        made += e.toObject()[QStringLiteral("name")].toString() == name;
    EXPECT_EQ(made, 1);
}

TEST_F(PstExports, ARequestExchangeFailedIsNotDone)
{
    // The Exchange servers may not write to the share; Legal Hold 2019 also has an old completed
    // request, which says nothing about this run.
    markShare("exchange-cannot-write\n");
    query(2, true);
    exportRows({rowWhere(0, QStringLiteral("Anna Schmidt")), rowWhere(0, QStringLiteral("Legal Hold 2019"))});
    ASSERT_EQ(org.calls(QStringLiteral("New-MailboxExportRequest")).size(), 2);
    expectEndedWithErrors();
    EXPECT_TRUE(log().contains(QStringLiteral("Done: 0 of 2 rows."))) << log().toStdString();
    const QString name = exportCall(1)[QStringLiteral("Name")].toString();
    const QString legalHold = grid().cellText(rowWhere(0, QStringLiteral("Legal Hold 2019")), Guid);
    EXPECT_TRUE(log().contains(QStringLiteral("Legal Hold 2019 (%1): export request '%2' failed").arg(legalHold, name)))
        << log().toStdString();
    EXPECT_TRUE(QDir(sharePath()).isEmpty());
}

TEST_F(PstExports, AShareThisComputerCannotReadIsToldAndTheNamesAreKept)
{
    // Exchange may write there, so the export is made; whether a file of that name was there the
    // console cannot tell, and says so.
    markShare("workstation-cannot-read\n");
    query(2, true);
    exportRows({rowWhere(0, QStringLiteral("Anna Schmidt")), rowWhere(0, QStringLiteral("Lars Eriksen"))});
    ASSERT_EQ(org.calls(QStringLiteral("New-MailboxExportRequest")).size(), 2);
    EXPECT_EQ(exportCall(0)[QStringLiteral("FilePath")].toString(), Share + QStringLiteral("\\Anna Schmidt.pst"));
    EXPECT_EQ(exportCall(1)[QStringLiteral("FilePath")].toString(), Share + QStringLiteral("\\Lars Eriksen.pst"));
    const QStringList told = log().split(u'\n').filter(QStringLiteral("cannot be read from this computer"));
    ASSERT_EQ(told.size(), 1) << log().toStdString();
    EXPECT_EQ(told[0].trimmed(),
              QStringLiteral("The folder \\\\fs01\\pst cannot be read from this computer, so the PST "
                             "file names were not checked against the files already in it: Access "
                             "to the path '\\\\fs01\\pst' is denied."));
    expectSuccess();
}

} // namespace
