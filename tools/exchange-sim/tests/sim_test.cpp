// The simulated Exchange organisation, driven the way the console drives it: a script file with the
// session preamble and a body, run by the pwsh (or powershell.exe) stand-in from tools/exchange-sim/bin,
// then the CSV it exported, the organisation's state and the journal of cmdlet calls are checked.
#include "result_columns.h"
#include "sim_org.h"
#include "sim_run.h"
#include "test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringConverter>
#include <QThread>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <vector>

namespace {

const QString Preamble = QStringLiteral("$session=New-PSSession -ConfigurationName Microsoft.Exchange -ConnectionUri "
                                        "http://EXSRV01.corp.example.com/powershell\r\n"
                                        "Import-PSSession $Session\r\n");

// Error text as one line: the engine wraps messages and puts "|" before each continued line.
QString flat(const QString& err)
{
    QStringList parts;
    for (QString line : err.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'|'))
            line = line.mid(1).trimmed();
        parts << line;
    }
    return parts.join(u' ').simplified();
}

// Double-quoted piece: a backtick before the backtick, $ and every double-quote character.
QString dq(const QString& v)
{
    QString out;
    for (QChar c : v) {
        if (c == u'`' || c == u'$' || c == u'"' || c == QChar(0x201C) || c == QChar(0x201D) || c == QChar(0x201E))
            out += u'`';
        out += c;
    }
    return out;
}

// Apostrophe-quoted piece: every single-quote character doubled.
QString sq(const QString& v)
{
    QString out;
    for (QChar c : v) {
        out += c;
        if (c == u'\'' || c == QChar(0x2018) || c == QChar(0x2019) || c == QChar(0x201A) || c == QChar(0x201B))
            out += c;
    }
    return out;
}

// Export-Csv output: fields in double quotes (or empty), "" inside a field, records may span lines.
QList<QStringList> parseCsv(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

class Sim : public ::testing::Test {
protected:
    SimOrg org;

    QString scriptPath(const QString& folder = {}) const
    {
        const QString dir = folder.isEmpty() ? org.tmpPath() : folder;
        QDir().mkpath(dir);
        return dir + QStringLiteral("/commands.ps1");
    }

    // The script file as the console writes it on Linux: preamble lines, then the body unchanged
    // (its own line breaks are CR LF), UTF-8 without BOM.
    static void writeScript(const QString& path, const QString& body, const QString& preamble = Preamble)
    {
        QString text = preamble + body;
        if (!text.endsWith(QStringLiteral("\r\n")))
            text += QStringLiteral("\r\n");
        testenv::writeAll(path, text.toUtf8());
    }

    RunResult pwsh(const QString& body, const QString& preamble = Preamble)
    {
        const QString path = scriptPath();
        writeScript(path, body, preamble);
        return runProgram(QStringLiteral("pwsh"), {QStringLiteral("-NonInteractive"), QStringLiteral("-File"), path});
    }

    // The export tail of a query: the temporary folder with its trailing delimiter, then "\results.csv".
    QString exportTail() const
    {
        return org.tmpPath() + QStringLiteral("/\\results.csv\" -NoTypeInformation -Encoding UTF8");
    }

    QList<QStringList> results() const
    {
        // PowerShell 7 writes "-Encoding UTF8" without a byte-order mark (Windows PowerShell adds one).
        return parseCsv(QString::fromUtf8(testenv::readAll(org.tmpPath() + QStringLiteral("/results.csv"))));
    }

    QJsonArray list(const char* name) const { return org.state().value(QString::fromLatin1(name)).toArray(); }

    QJsonObject find(const char* listName, const char* key, const QString& value) const
    {
        for (const auto& v : list(listName))
            if (v.toObject().value(QString::fromLatin1(key)).toString() == value)
                return v.toObject();
        return {};
    }

    // Rewrites the organisation file, e.g. to give a mailbox a size a case needs.
    void editState(const std::function<void(QJsonObject&)>& edit) const
    {
        QJsonObject state = org.state();
        edit(state);
        testenv::writeAll(org.statePath(), QJsonDocument(state).toJson());
    }

    static void setField(QJsonObject& state, const char* listName, const char* key, const QString& value,
                         const char* field, const QJsonValue& to)
    {
        QJsonArray items = state.value(QString::fromLatin1(listName)).toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            QJsonObject item = items[i].toObject();
            if (item.value(QString::fromLatin1(key)).toString() == value) {
                item.insert(QString::fromLatin1(field), to);
                items[i] = item;
            }
        }
        state.insert(QString::fromLatin1(listName), items);
    }

    // "SERVER/Component" -> state, as Get-ServerComponentState reports them for every server.
    QMap<QString, QString> componentStates()
    {
        const RunResult r =
            pwsh(QStringLiteral("foreach ($s in 'EXSRV01','EXSRV02','EXSRV03') { Get-ServerComponentState $s | % { "
                                "'state|' + $_.Identity + '/' + $_.Component + '|' + $_.State } }"));
        QMap<QString, QString> out;
        for (const QString& line : r.out.split(u'\n')) {
            const QStringList parts = line.trimmed().split(u'|');
            if (parts.size() == 3 && parts[0] == QStringLiteral("state"))
                out.insert(parts[1], parts[2]);
        }
        return out;
    }

    QJsonObject params(const QString& cmdlet, int index = 0) const
    {
        const QJsonArray calls = org.calls(cmdlet);
        if (index >= calls.size())
            return {};
        return calls[index].toObject().value(QStringLiteral("parameters")).toObject();
    }
};

// The store holds a mailbox once it was logged on to or delivered to.
bool inStore(const QJsonObject& m)
{
    return m.contains(QStringLiteral("lastLogon")) || m.value(QStringLiteral("itemCount")).toDouble() > 0 ||
           m.value(QStringLiteral("size")).toDouble() > 0;
}

QStringList column(const QList<QStringList>& rows, int c)
{
    QStringList out;
    for (qsizetype r = 1; r < rows.size(); ++r)
        out << rows[r].value(c);
    return out;
}

const QString SizePiece = QStringLiteral(
    " @{name=\"MailboxSize (GB)\"; expression={[math]::Round(($_.totalitemsize.ToString().Split(\"(\")[1].Split(\" "
    "\")[0].Replace(\",\",\"\")/1GB),2)}},");
const QString MailboxTail =
    QStringLiteral(" isarchivemailbox,databaseissuewarningquota, databaseprohibitsendquota, "
                   "databaseprohibitsendreceivequota, disconnectreason,mailboxguid | export-csv -Path \"");
const QString MailboxSelect = QStringLiteral(" | select @{Name=\"UserDisplayName\";Expression={$_.DisplayName}}, "
                                             "servername, databasename, lastlogontime, itemcount,");
double gigabytes(double bytes)
{
    return std::round(bytes / (1024.0 * 1024 * 1024) * 100) / 100;
}

TEST_F(Sim, MailboxDatabasesQueryExportsExchangesColumnsAndSizes)
{
    const QString body =
        QStringLiteral("Get-MailboxDatabase -status | select Identity, ServerName, @{name=\"DatabaseSize (GB)\"; "
                       "expression={[math]::Round(($_.DatabaseSize.ToString().Split(\"(\")[1].Split(\" "
                       "\")[0].Replace(\",\",\"\")/1GB),2)}}, @{name=\"AvailableNewMailboxSpace (GB)\"; "
                       "expression={[math]::Round(($_.AvailableNewMailboxSpace.ToString().Split(\"(\")[1].Split(\" "
                       "\")[0].Replace(\",\",\"\")/1GB),2)}}, ExchangeVersion, WhenCreated, EdbFilePath, "
                       "CircularLoggingEnabled, Mounted, MountAtStartup, RpcClientAccessServer, DeletedItemRetention, "
                       "LastFullBackup, LastIncrementalBackup, LastDifferentialBackup  | export-csv -Path \"") +
        exportTail();
    const RunResult r = pwsh(body);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto rows = results();
    ASSERT_EQ(rows.size(), 7) << r.err.toStdString();
    EXPECT_EQ(rows[0], DatabaseColumns);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QJsonObject db = find("databases", "name", rows[i][0]);
        ASSERT_FALSE(db.isEmpty()) << rows[i][0].toStdString();
        EXPECT_EQ(rows[i][1], db.value(QStringLiteral("server")).toString());
        // The store reports sizes and backup times; a dismounted database has none.
        const bool mounted = db.value(QStringLiteral("mounted")).toBool();
        if (mounted) {
            EXPECT_DOUBLE_EQ(rows[i][2].toDouble(), gigabytes(db.value(QStringLiteral("databaseSize")).toDouble()));
            EXPECT_DOUBLE_EQ(rows[i][3].toDouble(),
                             gigabytes(db.value(QStringLiteral("availableNewMailboxSpace")).toDouble()));
        } else {
            EXPECT_EQ(rows[i][2], QString());
            EXPECT_EQ(rows[i][3], QString());
        }
        EXPECT_EQ(rows[i][7], db.value(QStringLiteral("circularLoggingEnabled")).toBool() ? QStringLiteral("True")
                                                                                          : QStringLiteral("False"));
        EXPECT_EQ(rows[i][8],
                  db.value(QStringLiteral("mounted")).toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        EXPECT_EQ(rows[i][11], QStringLiteral("14.00:00:00"));
        EXPECT_EQ(rows[i][12].isEmpty(), !mounted || !db.contains(QStringLiteral("lastFullBackup")));
    }
    EXPECT_EQ(column(rows, 8).count(QStringLiteral("False")), 1) << "one database is dismounted";
    EXPECT_EQ(column(rows, 10).filter(QStringLiteral("exsrv03.resource.example.net")).size(), 2);
}

TEST_F(Sim, ServerComponentQueriesForOneServerAndForTheDomain)
{
    const RunResult one = pwsh(QStringLiteral("Get-ServerComponentState -identity \"EXSRV01.corp.example.com\" | "
                                              "select ServerFqdn, component, state | export-csv -Path \"") +
                               exportTail());
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    auto rows = results();
    EXPECT_EQ(rows.value(0),
              QStringList({QStringLiteral("ServerFqdn"), QStringLiteral("Component"), QStringLiteral("State")}));
    const int perServer = list("servers")[0].toObject().value(QStringLiteral("components")).toArray().size();
    ASSERT_EQ(rows.size(), perServer + 1);
    const QStringList fqdns = column(rows, 0);
    EXPECT_EQ(QSet<QString>(fqdns.begin(), fqdns.end()), QSet<QString>({QStringLiteral("exsrv01.corp.example.com")}));

    org.clearJournal();
    const RunResult all =
        pwsh(QStringLiteral("$ExchangeServers = Get-ExchangeServer -Domain \"corp.example.com\"\r\n"
                            "$Output = ForEach ($ExchangeServer In $ExchangeServers) { Get-ServerComponentState "
                            "-identity $ExchangeServer.name | select ServerFqdn, component, state}\r\n"
                            "$Output | export-csv -Path \"") +
             exportTail());
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    rows = results();
    ASSERT_EQ(rows.size(), 3 * perServer + 1);
    EXPECT_TRUE(column(rows, 0).contains(QStringLiteral("exsrv03.resource.example.net")));
    EXPECT_TRUE(rows.contains(QStringList(
        {QStringLiteral("exsrv02.corp.example.com"), QStringLiteral("HubTransport"), QStringLiteral("Inactive")})));
    EXPECT_EQ(params(QStringLiteral("Get-ServerComponentState"), 2).value(QStringLiteral("Identity")).toString(),
              QStringLiteral("EXSRV03"))
        << "each server's name as Get-ExchangeServer gave it";

    EXPECT_TRUE(flat(pwsh(QStringLiteral("Get-ExchangeServer -Domain \"\"")).err)
                    .contains(QStringLiteral("The argument is null or empty")))
        << "an empty domain is refused by the engine's binder";
}

TEST_F(Sim, UserMailboxQueriesByOuByDatabaseAndByServer)
{
    struct Case {
        const char* name;
        QString body;
        QStringList mustContain;
        QStringList mustNotContain;
    };
    const QString sales = QStringLiteral("OU=Sales,OU=Europe,DC=corp,DC=example,DC=com");
    const QString hostile = QStringLiteral("OU=O'Brien \\\"Quoted\\\" $Team,OU=Americas,DC=corp,DC=example,DC=com");
    const Case cases[] = {
        {"OU subtree, DN in other letter case",
         QStringLiteral("get-mailbox -OrganizationalUnit \"") + dq(sales.toLower()) +
             QStringLiteral("\" | Get-MailboxStatistics") + MailboxSelect + SizePiece + MailboxTail + exportTail(),
         {QStringLiteral("Seán O'Neil"), QStringLiteral("Zoë Müller"), QStringLiteral("王伟")},
         {QStringLiteral("Anna Schmidt"), QStringLiteral("In-Place Archive - Ingrid Larsen"),
          QStringLiteral("Noah Newcomer")}},
        {"OU with quotes, dollar and apostrophe",
         QStringLiteral("get-mailbox -OrganizationalUnit \"") + dq(hostile) +
             QStringLiteral("\" | Get-MailboxStatistics") + MailboxSelect + SizePiece + MailboxTail + exportTail(),
         {QStringLiteral("Liam \"Q\" O'Brien"), QStringLiteral("Team $Lead")},
         {}},
        {"canonical OU name",
         QStringLiteral("get-mailbox -OrganizationalUnit \"corp.example.com/Americas/Smith, Jones and Partners\" | "
                        "Get-MailboxStatistics") +
             MailboxSelect + SizePiece + MailboxTail + exportTail(),
         {QStringLiteral("Alice Smith"), QStringLiteral("Bob Jones")},
         {QStringLiteral("John Smith")}},
        {"all databases",
         QStringLiteral(
             "$Databases = Get-MailboxDatabase\r\n$Output = ForEach ($Database In $Databases) { Get-MailboxStatistics "
             "-Database $Database.name | select @{Name=\"UserDisplayName\";Expression={$_.DisplayName}}, servername, "
             "databasename, lastlogontime, itemcount,@{name=\"MailboxSize (GB)\"; "
             "expression={[math]::Round(($_.totalitemsize.ToString().Split(\"(\")[1].Split(\" "
             "\")[0].Replace(\",\",\"\")/1GB),2)}},isarchivemailbox,databaseissuewarningquota, "
             "databaseprohibitsendquota, databaseprohibitsendreceivequota, disconnectreason, mailboxguid }\r\n$Output "
             "| export-csv -Path \"") +
             exportTail(),
         {QStringLiteral("In-Place Archive - John Smith"), QStringLiteral("Karl Meyer"),
          QStringLiteral("Дмитрий Иванов"), QStringLiteral("HealthMailbox-EXSRV02-DB04"),
          QStringLiteral("Microsoft Exchange Approval Assistant"), QStringLiteral("Discovery Search Mailbox")},
         {QStringLiteral("Noah Newcomer"), QStringLiteral("HealthMailbox-EXSRV03-DB06")}},
        {"one server, name unquoted",
         QStringLiteral("Get-MailboxStatistics -server EXSRV01.corp.example.com") + MailboxSelect + SizePiece +
             MailboxTail + exportTail(),
         {QStringLiteral("Anna Schmidt"), QStringLiteral("HealthMailbox-EXSRV01-DB02")},
         {QStringLiteral("Lars Eriksen")}},
    };
    const QJsonArray mailboxes = list("mailboxes");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(org.tmpPath() + QStringLiteral("/results.csv"));
        const RunResult r = pwsh(c.body);
        EXPECT_EQ(r.exitCode, 0);
        const auto rows = results();
        ASSERT_FALSE(rows.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(rows[0], MailboxColumns);
        const QStringList names = column(rows, 0);
        for (const auto& n : c.mustContain)
            EXPECT_TRUE(names.contains(n)) << n.toStdString();
        for (const auto& n : c.mustNotContain)
            EXPECT_FALSE(names.contains(n)) << n.toStdString();
        for (const auto& row : rows.mid(1)) {
            ASSERT_EQ(row.size(), 12);
            EXPECT_TRUE(row[6] == QStringLiteral("True") || row[6] == QStringLiteral("False"));
            EXPECT_EQ(row[11].size(), 36) << "a GUID";
        }
    }

    // Counts, from the organisation itself: the OU query covers the subtree and connected mailboxes
    // only; all databases add archives, disconnected and system mailboxes, except those of the
    // dismounted database. A mailbox never logged on to and never delivered to is not in the store.
    QStringList mounted;
    for (const auto& d : list("databases"))
        if (d.toObject().value(QStringLiteral("mounted")).toBool())
            mounted << d.toObject().value(QStringLiteral("name")).toString();
    int inSales = 0, everywhere = 0;
    for (const auto& v : mailboxes) {
        const QJsonObject m = v.toObject();
        const QString ou = m.value(QStringLiteral("ou")).toString();
        if (!inStore(m))
            continue;
        inSales += ou == sales || ou.endsWith(u',' + sales);
        everywhere += mounted.contains(m.value(QStringLiteral("database")).toString());
        everywhere += mounted.contains(
            m.value(QStringLiteral("archive")).toObject().value(QStringLiteral("database")).toString());
    }
    for (const char* other : {"disconnectedMailboxes", "systemMailboxes"})
        for (const auto& d : list(other))
            everywhere += mounted.contains(d.toObject().value(QStringLiteral("database")).toString());
    pwsh(cases[0].body);
    EXPECT_EQ(results().size() - 1, inSales);
    const RunResult all = pwsh(cases[3].body);
    EXPECT_EQ(results().size() - 1, everywhere);
    EXPECT_TRUE(flat(all.err).contains(QStringLiteral("DB06")))
        << "the dismounted database reports an error: " << all.err.toStdString();
}

TEST_F(Sim, MailboxRowValuesAsExchangeFormatsThem)
{
    const RunResult r = pwsh(QStringLiteral("Get-MailboxStatistics -server EXSRV02.corp.example.com") + MailboxSelect +
                             SizePiece + MailboxTail + exportTail());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto rows = results();
    auto row = [&](const QString& name, const QString& reason = QString()) {
        for (const auto& x : rows)
            if (x.value(0) == name && x.value(10) == reason)
                return x;
        return QStringList();
    };
    EXPECT_TRUE(row(QStringLiteral("Noah Newcomer")).isEmpty()) << "never logged on: not in the store";
    const QStringList scanner = row(QStringLiteral("Scan To Mail"));
    ASSERT_EQ(scanner.size(), 12);
    EXPECT_EQ(scanner[5], QStringLiteral("0")) << "512 KB rounds to 0 GB";
    EXPECT_EQ(scanner[10], QString());
    EXPECT_EQ(scanner[7], QStringLiteral("1.899 GB (2,039,480,320 bytes)"));
    EXPECT_EQ(scanner[9], QStringLiteral("2.3 GB (2,469,396,480 bytes)"));
    const QStringList health = row(QStringLiteral("HealthMailbox-EXSRV02-DB03"));
    ASSERT_EQ(health.size(), 12) << "the store's own mailboxes are listed too";
    EXPECT_EQ(health[6], QStringLiteral("False"));
    const QStringList soft = row(QStringLiteral("Emily Johnson"), QStringLiteral("SoftDeleted"));
    EXPECT_EQ(soft.value(10), QStringLiteral("SoftDeleted")) << "the copy a finished move left behind";
    EXPECT_EQ(soft.value(11), org.mailboxGuid(QStringLiteral("ejohnson")));
    const QStringList archive = row(QStringLiteral("In-Place Archive - Camille Bernard"));
    EXPECT_EQ(archive.value(6), QStringLiteral("True"));
    EXPECT_EQ(archive.value(11), find("mailboxes", "alias", QStringLiteral("cbernard"))[QStringLiteral("archive")]
                                     .toObject()[QStringLiteral("guid")]
                                     .toString());

    const RunResult never = pwsh(QStringLiteral("'rows|' + (Get-MailboxStatistics nnewcomer | Measure-Object).Count"));
    EXPECT_TRUE(never.out.contains(QStringLiteral("rows|0"))) << never.out.toStdString();
    EXPECT_TRUE(flat(never.out).contains(
        QStringLiteral(
            "WARNING: The user hasn't logged on to mailbox 'corp.example.com/Europe/Sales/Paris/Team 1/Interns/Noah "
            "Newcomer' "
            "('%1'), so there is no data to return. After the user logs on, this warning will no longer appear.")
            .arg(org.mailboxGuid(QStringLiteral("nnewcomer")))))
        << never.out.toStdString();
    EXPECT_TRUE(never.err.isEmpty()) << never.err.toStdString();
}

TEST_F(Sim, ObjectsArriveDeserializedWithExchangesSizeTexts)
{
    const struct {
        const char* alias;
        double bytes;
        QString text;
    } sizes[] = {
        {"aschmidt", 594718752768.0, QStringLiteral("553.9 GB (594,718,752,768 bytes)")},
        {"leriksen", 159449088.0, QStringLiteral("152.1 MB (159,449,088 bytes)")},
        {"mkowalska", 53094.0, QStringLiteral("51.85 KB (53,094 bytes)")},
        {"pdevries", 524288.0, QStringLiteral("512 KB (524,288 bytes)")},
        {"erossi", 1023.0, QStringLiteral("1023 B (1,023 bytes)")},
        {"cdubois", 0.0, QStringLiteral("0 B (0 bytes)")},
    };
    editState([&](QJsonObject& state) {
        for (const auto& s : sizes)
            setField(state, "mailboxes", "alias", QString::fromLatin1(s.alias), "size", s.bytes);
    });
    QString body;
    for (const auto& s : sizes)
        body += QStringLiteral("'size|' + (Get-MailboxStatistics %1).TotalItemSize.ToString()\r\n")
                    .arg(QString::fromLatin1(s.alias));
    body += QStringLiteral(
        "$s = Get-MailboxStatistics aschmidt\r\n'type|' + $s.pstypenames[0]\r\n"
        "'database|' + $s.Database.GetType().Name + '|' + $s.Database.Name\r\n"
        "'date|' + $s.LastLogonTime.GetType().Name\r\n"
        "$s.TotalItemSize.Value.ToMB()\r\n(Get-MailboxDatabase DB01 -Status).DatabaseSize.ToBytes()\r\n");
    const RunResult r = pwsh(body);
    QStringList got;
    for (const QString& line : r.out.split(u'\n'))
        if (line.startsWith(QStringLiteral("size|")))
            got << line.mid(5).trimmed();
    ASSERT_EQ(got.size(), int(std::size(sizes))) << r.out.toStdString() << r.err.toStdString();
    for (size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(got[int(i)], sizes[i].text);
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("type|Deserialized.Microsoft.Exchange.Management.MapiTasks.Presentation.MailboxStatistics")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("database|String|\n")) ||
                r.out.contains(QStringLiteral("database|String|\r\n")))
        << "identities arrive as text: " << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("date|DateTime"))) << "dates keep their type";
    EXPECT_TRUE(flat(r.err).contains(QStringLiteral("You cannot call a method on a null-valued expression.")))
        << "no live size object behind the text: " << r.err.toStdString();
    EXPECT_TRUE(flat(r.err).contains(QStringLiteral("[System.String] does not contain a method named 'ToBytes'.")))
        << r.err.toStdString();
}

TEST_F(Sim, MoveRequestAndDelegationQueries)
{
    RunResult r = pwsh(
        QStringLiteral(
            "Get-MoveRequest | Get-MoveRequestStatistics | select DisplayName, Alias, Status, @{name=\"MailboxSize "
            "(GB)\"; expression={[math]::Round(($_.totalmailboxsize.ToString().Split(\"(\")[1].Split(\" "
            "\")[0].Replace(\",\",\"\")/1GB),2)}}, PercentComplete, SourceServer, SourceDatabase, TargetServer, "
            "TargetDatabase, SourceArchiveServer, SourceArchiveDatabase, TargetArchiveServer, TargetArchiveDatabase, "
            "StartTimestamp, CompletionTimestamp | export-csv -Path \"") +
        exportTail());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto rows = results();
    ASSERT_EQ(rows.size(), list("moveRequests").size() + 1);
    EXPECT_EQ(rows[0].mid(0, 5),
              QStringList({QStringLiteral("DisplayName"), QStringLiteral("Alias"), QStringLiteral("Status"),
                           QStringLiteral("MailboxSize (GB)"), QStringLiteral("PercentComplete")}));
    auto byAlias = [&](const QString& alias) {
        for (const auto& x : rows)
            if (x.value(1) == alias)
                return x;
        return QStringList();
    };
    const QStringList done = byAlias(QStringLiteral("jmartin"));
    EXPECT_EQ(done.value(2), QStringLiteral("Completed"));
    EXPECT_EQ(done.value(4), QStringLiteral("100"));
    EXPECT_FALSE(done.value(14).isEmpty());
    const QStringList running = byAlias(QStringLiteral("ilarsen"));
    EXPECT_EQ(running.value(2), QStringLiteral("InProgress"));
    EXPECT_EQ(running.value(4), QStringLiteral("45"));
    EXPECT_EQ(running.value(5), QStringLiteral("exsrv02.corp.example.com"));
    EXPECT_EQ(running.value(7), QStringLiteral("exsrv01.corp.example.com"));
    EXPECT_EQ(running.value(14), QString()) << "a running move has no completion time";
    EXPECT_EQ(byAlias(QStringLiteral("dthomas")).value(13), QString()) << "a queued move has not started";
    EXPECT_EQ(byAlias(QStringLiteral("hbecker")).value(2), QStringLiteral("Failed"));

    r = pwsh(QStringLiteral("Get-Mailbox | Get-MailboxPermission | where {$_.user.tostring() -ne \"NT "
                            "AUTHORITY\\SELF\" -and $_.IsInherited -eq $false -and $_.Deny -eq $false} | select "
                            "@{Name=\"UserWithFullAccessPermissions\";Expression={$_.User}}, "
                            "@{Name=\"User\";Expression={$_.identity}} | Export-Csv \"") +
             exportTail());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    rows = results();
    EXPECT_EQ(rows.value(0), QStringList({QStringLiteral("UserWithFullAccessPermissions"), QStringLiteral("User")}));
    EXPECT_EQ(rows.size() - 1, 9) << "eight FullAccess entries and the ReadPermission-only one";
    EXPECT_TRUE(rows.contains(
        QStringList({QStringLiteral("CORP\\asmith"), QStringLiteral("corp.example.com/Americas/John Smith")})));
    EXPECT_TRUE(rows.contains(
        QStringList({QStringLiteral("CORP\\teamlead"),
                     QStringLiteral("corp.example.com/Americas/O'Brien \"Quoted\" $Team/Liam \"Q\" O'Brien")})));
    EXPECT_FALSE(column(rows, 0).contains(QStringLiteral("CORP\\jmartin"))) << "a Deny entry is filtered out";
    // Without the filter the SELF entry and inherited entries are there.
    r = pwsh(QStringLiteral(
        "Get-MailboxPermission -Identity jsmith | % { '{0}|{1}|{2}' -f $_.User, $_.IsInherited, $_.Deny }"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("NT AUTHORITY\\SELF|False|False")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("NT AUTHORITY\\SYSTEM|True|False")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("CORP\\Domain Admins|True|True")));
}

TEST_F(Sim, DatabaseAndComponentActionsChangeTheOrganisation)
{
    RunResult r = pwsh(QStringLiteral(
        "$mailbases = @(\"DB01\",\"DB02\")\r\nforeach($mailbase in $mailbases) {Dismount-Database -Identity $mailbase "
        "-Confirm:$False}\r\n"
        "$mailbases = @(\"DB06\")\r\nforeach($mailbase in $mailbases) {Mount-Database -Identity $mailbase "
        "-Confirm:$False}\r\n"
        "$mailbases = @(\"DB01\",\"DB03\")\r\nforeach($mailbase in $mailbases) {Set-MailboxDatabase -Identity "
        "$mailbase -CircularLoggingEnabled $true -Confirm:$False}\r\n"
        "$mailbases = @(\"DB02\")\r\nforeach($mailbase in $mailbases) {Set-MailboxDatabase -Identity $mailbase "
        "-CircularLoggingEnabled $false -Confirm:$False}\r\n"
        "$component_servers = @(\"exsrv03.resource.example.net\",\"exsrv02.corp.example.com\")\r\n"
        "$component_names = @(\"ServerWideOffline\",\"HubTransport\")\r\n$counter = 0\r\n"
        "foreach($component_name in $component_names) {Set-ServerComponentState -Component $component_name -Identity "
        "$component_servers[$counter] -Requester HealthApi -State Active\r\n$counter++}\r\n"
        "(Get-MailboxDatabase DB01 -Status).Mounted; (Get-MailboxDatabase DB06 -Status).Mounted\r\n"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^(True|False)$"))),
              QStringList({QStringLiteral("False"), QStringLiteral("True")}))
        << "a query in the same run sees the change: " << r.out.toStdString();
    const struct {
        const char* db;
        bool mounted;
        bool circular;
    } expected[] = {{"DB01", false, true}, {"DB02", false, false}, {"DB03", true, true}, {"DB06", true, false}};
    for (const auto& e : expected) {
        const QJsonObject db = find("databases", "name", QString::fromLatin1(e.db));
        EXPECT_EQ(db.value(QStringLiteral("mounted")).toBool(), e.mounted) << e.db;
        EXPECT_EQ(db.value(QStringLiteral("circularLoggingEnabled")).toBool(), e.circular) << e.db;
    }
    const QMap<QString, QString> states = componentStates();
    EXPECT_EQ(states.value(QStringLiteral("EXSRV03/ServerWideOffline")), QStringLiteral("Inactive"))
        << "Maintenance still holds it";
    EXPECT_EQ(states.value(QStringLiteral("EXSRV02/HubTransport")), QStringLiteral("Active"))
        << "HealthApi's own hold is lifted";
    EXPECT_EQ(states.value(QStringLiteral("EXSRV02/ImapProxy")), QStringLiteral("Inactive"));

    const QJsonObject set = params(QStringLiteral("Set-ServerComponentState"), 0);
    EXPECT_EQ(set.value(QStringLiteral("Identity")).toString(), QStringLiteral("exsrv03.resource.example.net"));
    EXPECT_EQ(set.value(QStringLiteral("Requester")).toString(), QStringLiteral("HealthApi"));
    EXPECT_EQ(set.value(QStringLiteral("State")).toString(), QStringLiteral("Active"));
    const QJsonObject circular = params(QStringLiteral("Set-MailboxDatabase"), 2);
    EXPECT_EQ(circular.value(QStringLiteral("CircularLoggingEnabled")), QJsonValue(false));
    EXPECT_EQ(circular.value(QStringLiteral("Confirm")), QJsonValue(false));
    EXPECT_EQ(params(QStringLiteral("Dismount-Database"), 1).value(QStringLiteral("Identity")).toString(),
              QStringLiteral("DB02"));
}

TEST_F(Sim, ListsStopAtAThousandUnlessResultSizeSaysOtherwise)
{
    const SimOrg large{SimOrg::LargeOu{}};
    const int moves = large.state().value(QStringLiteral("moveRequests")).toArray().size();
    ASSERT_EQ(moves, SimOrg::LargeOuMoveRequests + 5) << "the fixture's own five and the OU's";
    const QString ou = QStringLiteral("-OrganizationalUnit \"") + SimOrg::LargeOuDn + u'"';
    const struct {
        QString line;
        int count;
        bool warns;
    } cases[] = {
        {QStringLiteral("Get-Mailbox ") + ou, 1000, true},
        {QStringLiteral("Get-Mailbox ") + ou + QStringLiteral(" -ResultSize Unlimited"), SimOrg::LargeOuMailboxes,
         false},
        {QStringLiteral("Get-Mailbox ") + ou + QStringLiteral(" -ResultSize 1200"), 1200, false},
        {QStringLiteral("Get-Mailbox ") + ou + QStringLiteral(" | Get-MailboxStatistics"), 1000, true},
        {QStringLiteral("Get-MoveRequest"), 1000, true},
        {QStringLiteral("Get-MoveRequest -ResultSize Unlimited | Get-MoveRequestStatistics"), moves, false},
        {QStringLiteral("Get-MoveRequest -MoveStatus Queued"), SimOrg::LargeOuMoveRequests / 4 + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const RunResult r =
            pwsh(QStringLiteral("'count|' + (") + c.line + QStringLiteral(" | Measure-Object).Count\r\n"));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("count|%1\n").arg(c.count))) << r.out.toStdString();
        EXPECT_EQ(r.out.contains(QStringLiteral("By default, only the first 1000 items are returned.")), c.warns)
            << r.out.toStdString();
    }
}

TEST_F(Sim, IdentitiesAcceptEveryFormExchangeTakes)
{
    // -OrganizationalUnit: name, canonical name, distinguished name, GUID, the domain.
    int paris = 0;
    for (const auto& m : list("mailboxes"))
        paris += m.toObject()
                     .value(QStringLiteral("ou"))
                     .toString()
                     .endsWith(QStringLiteral("OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com"));
    const int all = list("mailboxes").size();
    const struct {
        QString ou;
        int count;
    } ous[] = {
        {QStringLiteral("'Paris'"), paris},
        {QStringLiteral("'corp.example.com/Europe/Sales/Paris'"), paris},
        {QStringLiteral("'OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com'"), paris},
        {QStringLiteral("(Get-OrganizationalUnit Paris).Guid"), paris},
        {QStringLiteral("(Get-OrganizationalUnit 'corp.example.com/Europe/Sales/Paris').Guid.ToString()"), paris},
        {QStringLiteral("'corp.example.com'"), all},
        {QStringLiteral("'Smith, Jones and Partners'"), 4},
    };
    QString body;
    for (const auto& c : ous)
        body += QStringLiteral("$ou = %1\r\n'ou|' + (Get-Mailbox -OrganizationalUnit $ou -ResultSize Unlimited | "
                               "Measure-Object).Count\r\n")
                    .arg(c.ou);
    body += QStringLiteral("Get-Mailbox -OrganizationalUnit Sales\r\n");
    RunResult r = pwsh(body);
    QStringList counts;
    for (const QString& line : r.out.split(u'\n'))
        if (line.startsWith(QStringLiteral("ou|")))
            counts << line.mid(3).trimmed();
    ASSERT_EQ(counts.size(), int(std::size(ous))) << r.out.toStdString() << r.err.toStdString();
    for (size_t i = 0; i < std::size(ous); ++i)
        EXPECT_EQ(counts[int(i)], QString::number(ous[i].count)) << ous[i].ou.toStdString();
    EXPECT_TRUE(flat(r.err).contains(
        QStringLiteral("The operation couldn't be performed because 'Sales' matches multiple entries.")))
        << r.err.toStdString();

    // -Identity takes the Identity value of the object a cmdlet wrote.
    const struct {
        QString get;
        QString again;
        QString expected;
    } trips[] = {
        {QStringLiteral("Get-Mailbox jsmith"), QStringLiteral("(Get-Mailbox -Identity $x.Identity).Alias"),
         QStringLiteral("jsmith")},
        {QStringLiteral("Get-MailboxStatistics jsmith"),
         QStringLiteral("(Get-MailboxStatistics -Identity $x.Identity).DisplayName"), QStringLiteral("John Smith")},
        {QStringLiteral("Get-MailboxStatistics jsmith -Archive"),
         QStringLiteral("(Get-MailboxStatistics -Identity $x.Identity).DisplayName"),
         QStringLiteral("In-Place Archive - John Smith")},
        {QStringLiteral("Get-MailboxStatistics -Database DB03 | ? MailboxTypeDetail -eq MonitoringMailbox"),
         QStringLiteral("(Get-MailboxStatistics -Identity $x.Identity).DisplayName"),
         QStringLiteral("HealthMailbox-EXSRV02-DB03")},
        {QStringLiteral("Get-MailboxDatabase DB02"), QStringLiteral("(Get-MailboxDatabase -Identity $x.Identity).Name"),
         QStringLiteral("DB02")},
        {QStringLiteral("Get-ExchangeServer EXSRV03"),
         QStringLiteral("(Get-ExchangeServer -Identity $x.Identity).Fqdn"),
         QStringLiteral("exsrv03.resource.example.net")},
        {QStringLiteral("Get-ServerComponentState EXSRV02 -Component HubTransport"),
         QStringLiteral("(Get-ServerComponentState -Identity $x.Identity -Component HubTransport).ServerFqdn"),
         QStringLiteral("exsrv02.corp.example.com")},
        {QStringLiteral("Get-MailboxPermission lobrien | ? { -not $_.IsInherited } | select -Last 1"),
         QStringLiteral("(Get-MailboxPermission -Identity $x.Identity -User $x.User).User"),
         QStringLiteral("CORP\\teamlead")},
        {QStringLiteral("Get-MoveRequest ilarsen"),
         QStringLiteral("(Get-MoveRequestStatistics -Identity $x.Identity).Alias"), QStringLiteral("ilarsen")},
        {QStringLiteral("Get-OrganizationalUnit 'Smith, Jones and Partners'"),
         QStringLiteral("(Get-OrganizationalUnit -Identity $x.Identity).DistinguishedName"),
         QStringLiteral("OU=Smith\\, Jones and Partners,OU=Americas,DC=corp,DC=example,DC=com")},
        {QStringLiteral(
             "New-MailboxExportRequest -Mailbox jsmith -FilePath \\\\FILESRV01\\pst\\js.pst -Confirm:$False"),
         QStringLiteral("(Get-MailboxExportRequest -Identity $x.Identity).FilePath"),
         QStringLiteral("\\\\FILESRV01\\pst\\js.pst")},
    };
    body.clear();
    for (const auto& t : trips)
        body += QStringLiteral("$x = ") + t.get + QStringLiteral("\r\n'trip|' + ") + t.again + QStringLiteral("\r\n");
    r = pwsh(body);
    QStringList got;
    for (const QString& line : r.out.split(u'\n'))
        if (line.startsWith(QStringLiteral("trip|")))
            got << line.mid(5).trimmed();
    ASSERT_EQ(got.size(), int(std::size(trips))) << r.out.toStdString() << r.err.toStdString();
    for (size_t i = 0; i < std::size(trips); ++i)
        EXPECT_EQ(got[int(i)], trips[i].expected) << trips[i].get.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST_F(Sim, SessionRunsOnePipelineAtATime)
{
    const RunResult r = pwsh(QStringLiteral(
        "Get-Mailbox -OrganizationalUnit Paris | ForEach-Object { Get-MailboxStatistics $_.Alias }\r\n"
        "'piped|' + (Get-Mailbox -OrganizationalUnit Paris | Get-MailboxStatistics | Measure-Object).Count\r\n"
        "$list = Get-Mailbox -OrganizationalUnit Paris\r\n"
        "'collected|' + ($list | ForEach-Object { Get-MailboxStatistics $_.Alias -WarningAction SilentlyContinue } | "
        "Measure-Object).Count\r\n"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(flat(r.err).count(QStringLiteral("Pipeline not executed because a pipeline is already executing. "
                                               "Pipelines cannot be executed concurrently.")),
              12)
        << "every call nested in the streaming Get-Mailbox fails, one per mailbox of Paris: " << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("piped|11")))
        << "a cmdlet piped into another shares its pipeline: " << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("collected|11")))
        << "calls after the first pipeline ended: " << r.out.toStdString();
}

TEST_F(Sim, OutputFollowsTheClientsCulture)
{
    const struct {
        const char* locale;
        QString created;
        QString backup;
    } cases[] = {
        {"C.UTF-8", QStringLiteral("4/1/2021 11:00:00 AM"),
         QStringLiteral("11/20/2026 10:00:00 PM")}, // no culture: Windows' default
        {"en_US.UTF-8", QStringLiteral("4/1/2021 11:00:00 AM"), QStringLiteral("11/20/2026 10:00:00 PM")},
        {"de_DE.UTF-8", QStringLiteral("01.04.2021 11:00:00"), QStringLiteral("20.11.2026 22:00:00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const testenv::ScopedEnv locale("LC_ALL", QString::fromLatin1(c.locale));
        const RunResult r = pwsh(
            QStringLiteral(
                "Get-MailboxDatabase DB01 -Status | select Name, WhenCreated, LastFullBackup | export-csv -Path \"") +
            exportTail());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(results().value(1), QStringList({QStringLiteral("DB01"), c.created, c.backup}));
    }
}

TEST_F(Sim, ExportCommandsNeedTheMailboxImportExportRole)
{
    const QString line =
        QStringLiteral(
            "New-MailboxExportRequest -mailbox %1 -FilePath \"\\\\FILESRV01\\PST\\Anna.pst\" -Confirm:$False\r\n")
            .arg(org.mailboxGuid(QStringLiteral("aschmidt")));
    const int before = list("exportRequests").size();
    editState([](QJsonObject& state) {
        state.insert(QStringLiteral("administratorRoles"), QJsonArray({QStringLiteral("Organization Management")}));
    });
    RunResult r = pwsh(line);
    EXPECT_TRUE(flat(r.err).contains(QStringLiteral("The term 'New-MailboxExportRequest' is not recognized as a name "
                                                    "of a cmdlet, function, script file, or executable program.")))
        << r.err.toStdString();
    EXPECT_TRUE(org.calls(QStringLiteral("New-MailboxExportRequest")).isEmpty());
    EXPECT_EQ(list("exportRequests").size(), before);

    editState([](QJsonObject& state) {
        state.insert(QStringLiteral("administratorRoles"),
                     QJsonArray({QStringLiteral("Organization Management"), QStringLiteral("Mailbox Import Export")}));
    });
    r = pwsh(line);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(list("exportRequests").size(), before + 1);
}

TEST_F(Sim, NoWsmanClientFailsTheSessionAsPwshOnLinuxDoes)
{
    const testenv::ScopedEnv noWsman("EXCHANGE_SIM_NO_WSMAN", QStringLiteral("1"));
    const RunResult r = pwsh(QStringLiteral("Get-Mailbox -Identity jsmith\r\n"));
    const QString err = flat(r.err);
    EXPECT_TRUE(err.contains(QStringLiteral("New-PSSession: ")));
    EXPECT_TRUE(err.contains(
        QStringLiteral("This parameter set requires WSMan, and no supported WSMan client library was found. "
                       "WSMan is either not installed or unavailable for this system.")))
        << r.err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Cannot validate argument on parameter 'Session'"))) << r.err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("The term 'Get-Mailbox' is not recognized"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();
}

TEST_F(Sim, BulkActionLinesRunWithExchangesParameters)
{
    const QString jsmith = org.mailboxGuid(QStringLiteral("jsmith"));
    const QString disabled = find("disconnectedMailboxes", "displayName", QStringLiteral("Fernanda García"))
                                 .value(QStringLiteral("guid"))
                                 .toString();
    const QString soft = find("disconnectedMailboxes", "displayName", QStringLiteral("Karl Meyer"))
                             .value(QStringLiteral("guid"))
                             .toString();
    const QString rtaylor = org.mailboxGuid(QStringLiteral("rtaylor"));
    const struct {
        QString line;
        const char* cmdlet;
        QJsonObject parameters;
    } lines[] = {
        {QStringLiteral("Get-MailboxDatabase"), "Get-MailboxDatabase", {}},
        {QStringLiteral("Dismount-Database -Identity DB02 -Confirm:$False"),
         "Dismount-Database",
         {{QStringLiteral("Identity"), QStringLiteral("DB02")}, {QStringLiteral("Confirm"), false}}},
        {QStringLiteral("Mount-Database -Identity DB06 -Confirm:$False"),
         "Mount-Database",
         {{QStringLiteral("Identity"), QStringLiteral("DB06")}, {QStringLiteral("Confirm"), false}}},
        {QStringLiteral("Set-MailboxDatabase -Identity DB01 -CircularLoggingEnabled $true"),
         "Set-MailboxDatabase",
         {{QStringLiteral("Identity"), QStringLiteral("DB01")}, {QStringLiteral("CircularLoggingEnabled"), true}}},
        {QStringLiteral(
             "Set-ServerComponentState -Component HubTransport -Identity EXSRV02 -Requester HealthApi -State Active"),
         "Set-ServerComponentState",
         {{QStringLiteral("Component"), QStringLiteral("HubTransport")},
          {QStringLiteral("Identity"), QStringLiteral("EXSRV02")},
          {QStringLiteral("Requester"), QStringLiteral("HealthApi")},
          {QStringLiteral("State"), QStringLiteral("Active")}}},
        {QStringLiteral("Remove-Mailbox -Identity %1 -Confirm:$False -Permanent:$true").arg(jsmith),
         "Remove-Mailbox",
         {{QStringLiteral("Identity"), jsmith},
          {QStringLiteral("Confirm"), false},
          {QStringLiteral("Permanent"), true}}},
        {QStringLiteral("Remove-StoreMailbox -Database DB02 -Identity %1 -MailboxState Disabled -Confirm:$False")
             .arg(disabled),
         "Remove-StoreMailbox",
         {{QStringLiteral("Database"), QStringLiteral("DB02")},
          {QStringLiteral("Identity"), disabled},
          {QStringLiteral("MailboxState"), QStringLiteral("Disabled")},
          {QStringLiteral("Confirm"), false}}},
        {QStringLiteral("Remove-StoreMailbox -Database DB03 -Identity %1 -MailboxState SoftDeleted -Confirm:$False")
             .arg(soft),
         "Remove-StoreMailbox",
         {{QStringLiteral("Database"), QStringLiteral("DB03")},
          {QStringLiteral("Identity"), soft},
          {QStringLiteral("MailboxState"), QStringLiteral("SoftDeleted")},
          {QStringLiteral("Confirm"), false}}},
        {QStringLiteral("New-MailboxExportRequest -mailbox %1 -FilePath \"\\\\srv\\share\\Robert Taylor.pst\" "
                        "-IsArchive -Confirm:$False")
             .arg(rtaylor),
         "New-MailboxExportRequest",
         {{QStringLiteral("Mailbox"), rtaylor},
          {QStringLiteral("FilePath"), QStringLiteral("\\\\srv\\share\\Robert Taylor.pst")},
          {QStringLiteral("IsArchive"), true},
          {QStringLiteral("Confirm"), false}}},
        {QStringLiteral("Remove-MailboxPermission -Identity lobrien -User CORP\\teamlead -AccessRights FullAccess "
                        "-InheritanceType All -Confirm:$False"),
         "Remove-MailboxPermission",
         {{QStringLiteral("Identity"), QStringLiteral("lobrien")},
          {QStringLiteral("User"), QStringLiteral("CORP\\teamlead")},
          {QStringLiteral("AccessRights"), QJsonArray({QStringLiteral("FullAccess")})},
          {QStringLiteral("InheritanceType"), QStringLiteral("All")},
          {QStringLiteral("Confirm"), false}}},
        {QStringLiteral("Remove-MoveRequest -Identity hbecker -Confirm:$False"),
         "Remove-MoveRequest",
         {{QStringLiteral("Identity"), QStringLiteral("hbecker")}, {QStringLiteral("Confirm"), false}}},
        {QStringLiteral("New-MoveRequest -Identity aschmidt -TargetDatabase DB03 -PrimaryOnly -BadItemLimit 100 "
                        "-AcceptLargeDataLoss | Out-Null"),
         "New-MoveRequest",
         {{QStringLiteral("Identity"), QStringLiteral("aschmidt")},
          {QStringLiteral("TargetDatabase"), QStringLiteral("DB03")},
          {QStringLiteral("PrimaryOnly"), true},
          {QStringLiteral("BadItemLimit"), 100},
          {QStringLiteral("AcceptLargeDataLoss"), true}}},
    };
    QString body;
    for (const auto& l : lines)
        body += l.line + QStringLiteral("\r\n");
    const RunResult r = pwsh(body);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QJsonArray journal = org.journal();
    ASSERT_EQ(journal.size(), int(std::size(lines)) + 2) << "New-PSSession, Import-PSSession, then one line each";
    for (size_t i = 0; i < std::size(lines); ++i) {
        const QJsonObject entry = journal[int(i) + 2].toObject();
        EXPECT_EQ(entry.value(QStringLiteral("cmdlet")).toString(), QString::fromLatin1(lines[i].cmdlet));
        EXPECT_EQ(entry.value(QStringLiteral("parameters")).toObject(), lines[i].parameters)
            << lines[i].line.toStdString();
    }
    EXPECT_FALSE(find("databases", "name", QStringLiteral("DB02")).value(QStringLiteral("mounted")).toBool());
    EXPECT_TRUE(find("databases", "name", QStringLiteral("DB06")).value(QStringLiteral("mounted")).toBool());
    EXPECT_TRUE(find("disconnectedMailboxes", "guid", soft).isEmpty());
    EXPECT_EQ(find("moveRequests", "mailbox", org.mailboxGuid(QStringLiteral("aschmidt")))
                  .value(QStringLiteral("targetDatabase"))
                  .toString(),
              QStringLiteral("DB03"));
}

// -WhatIf on each changing cmdlet the console calls: Exchange's "What if:" sentence on the host, one
// per call, nothing changed, and each call journalled as one that only said what it would do.
TEST_F(Sim, ChangingCmdletsUnderWhatIfSayWhatTheyWouldDoAndChangeNothing)
{
    const QString jsmith = org.mailboxGuid(QStringLiteral("jsmith"));
    const QString disabled = find("disconnectedMailboxes", "displayName", QStringLiteral("Fernanda García"))
                                 .value(QStringLiteral("guid"))
                                 .toString();
    const QString rtaylor = org.mailboxGuid(QStringLiteral("rtaylor"));
    const struct {
        QString line;
        QString whatIf; // the start of its "What if:" line
    } lines[] = {
        {QStringLiteral("Dismount-Database -Identity DB02 -Confirm:$False -WhatIf"),
         QStringLiteral("What if: Dismounting database \"DB02\". This may result in reduced availability")},
        {QStringLiteral("Mount-Database -Identity DB06 -Confirm:$False -WhatIf"),
         QStringLiteral("What if: Mounting database \"DB06\".")},
        {QStringLiteral("Set-MailboxDatabase -Identity DB01 -CircularLoggingEnabled $true -Confirm:$False -WhatIf"),
         QStringLiteral("What if: Setting mailbox database \"DB01\".")},
        {QStringLiteral("Set-ServerComponentState -Component HubTransport -Identity EXSRV02 -Requester HealthApi "
                        "-State Active -WhatIf"),
         QStringLiteral("What if: Setting the state of component \"HubTransport\" on server \"EXSRV02\"")},
        {QStringLiteral("Remove-Mailbox -Identity %1 -Confirm:$False -Permanent:$true -WhatIf").arg(jsmith),
         QStringLiteral("What if: Removing mailbox \"")},
        {QStringLiteral("Remove-StoreMailbox -Database DB02 -Identity %1 -MailboxState Disabled -Confirm:$False "
                        "-WhatIf")
             .arg(disabled),
         QStringLiteral("What if: Removing the Disabled mailbox \"Fernanda García\" from database \"DB02\"")},
        {QStringLiteral("New-MailboxExportRequest -mailbox %1 -FilePath \"\\\\srv\\share\\Robert Taylor.pst\" "
                        "-IsArchive -Confirm:$False -WhatIf")
             .arg(rtaylor),
         QStringLiteral("What if: Creating mailbox export request \"")},
        {QStringLiteral("Remove-MailboxPermission -Identity lobrien -User CORP\\teamlead -AccessRights FullAccess "
                        "-InheritanceType All -Confirm:$False -WhatIf"),
         QStringLiteral("What if: Removing mailbox permission \"")},
        {QStringLiteral("Remove-MoveRequest -Identity hbecker -Confirm:$False -WhatIf"),
         QStringLiteral("What if: Removing completed move request \"")},
        {QStringLiteral("New-MoveRequest -Identity aschmidt -TargetDatabase DB03 -PrimaryOnly \u2013baditemlimit 100 "
                        "-AcceptLargeDataLoss -WhatIf"),
         QStringLiteral("What if: Creating move request \"")},
    };
    const QByteArray before = testenv::readAll(org.statePath());
    QString body;
    for (const auto& l : lines)
        body += l.line + QStringLiteral("\r\n");
    const RunResult r = pwsh(body);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QStringList said = r.out.split(u'\n').filter(QRegularExpression(QStringLiteral("^What if: ")));
    ASSERT_EQ(said.size(), int(std::size(lines))) << r.out.toStdString();
    for (size_t i = 0; i < std::size(lines); ++i)
        EXPECT_TRUE(said[int(i)].startsWith(lines[i].whatIf)) << said[int(i)].toStdString();
    EXPECT_EQ(testenv::readAll(org.statePath()), before) << "nothing changed";
    const QJsonArray journal = org.journal();
    ASSERT_EQ(journal.size(), int(std::size(lines)) + 2);
    for (int i = 0; i < journal.size(); ++i)
        EXPECT_EQ(journal[i].toObject().value(QStringLiteral("whatIf")).toBool(), i >= 2) << i;

    // An identity that does not exist is an error under -WhatIf too, and says nothing.
    org.clearJournal();
    const RunResult missing = pwsh(QStringLiteral("Mount-Database -Identity DB99 -Confirm:$False -WhatIf\r\n"
                                                  "if ($Error.Count -gt 0) { exit 1 }\r\n"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.out.contains(QStringLiteral("What if:")));
    EXPECT_TRUE(flat(missing.err).contains(QStringLiteral("'DB99' couldn't be found"))) << missing.err.toStdString();

    // $WhatIfPreference would also keep the session open: Remove-PSSession honours it as PowerShell's does.
    org.clearJournal();
    const RunResult preference =
        pwsh(QStringLiteral("$WhatIfPreference = $true\r\nMount-Database -Identity DB06 -Confirm:$False\r\n"
                            "Remove-PSSession $session\r\n"));
    ASSERT_EQ(preference.exitCode, 0) << preference.err.toStdString();
    EXPECT_TRUE(preference.out.contains(QStringLiteral("What if: Mounting database \"DB06\".")));
    EXPECT_TRUE(preference.out.contains(QStringLiteral("What if: Performing the operation \"Remove-PSSession\"")))
        << preference.out.toStdString();
    EXPECT_EQ(testenv::readAll(org.statePath()), before);
    const QJsonArray calls = org.calls(QStringLiteral("Remove-PSSession"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].toObject().value(QStringLiteral("whatIf")).toBool());
}

TEST_F(Sim, ComponentStatesAreKeptPerRequester)
{
    // EXSRV03 is in maintenance: ServerWideOffline Inactive and HubTransport Draining, both by Maintenance.
    QMap<QString, QString> states = componentStates();
    ASSERT_FALSE(states.isEmpty());
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (!it.key().startsWith(QStringLiteral("EXSRV03/")))
            continue;
        const bool own = it.key().endsWith(QStringLiteral("/Monitoring")) ||
                         it.key().endsWith(QStringLiteral("/RecoveryActionsEnabled"));
        EXPECT_EQ(it.value(), own ? QStringLiteral("Active") : QStringLiteral("Inactive")) << it.key().toStdString();
    }
    EXPECT_EQ(states.value(QStringLiteral("EXSRV01/HubTransport")), QStringLiteral("Active"));

    const struct {
        const char* server;
        const char* component;
        const char* requester;
        const char* state;
        QMap<QString, QString> expected;
    } steps[] = {
        // HealthApi Active lifts only HealthApi's own hold.
        {"exsrv03.resource.example.net",
         "ServerWideOffline",
         "HealthApi",
         "Active",
         {{QStringLiteral("EXSRV03/ServerWideOffline"), QStringLiteral("Inactive")},
          {QStringLiteral("EXSRV03/OwaProxy"), QStringLiteral("Inactive")}}},
        {"exsrv02.corp.example.com",
         "ImapProxy",
         "HealthApi",
         "Active",
         {{QStringLiteral("EXSRV02/ImapProxy"), QStringLiteral("Inactive")}}},
        {"EXSRV02",
         "HubTransport",
         "HealthApi",
         "Active",
         {{QStringLiteral("EXSRV02/HubTransport"), QStringLiteral("Active")}}},
        // A second requester's hold keeps the component down until both are lifted.
        {"EXSRV01",
         "OwaProxy",
         "Sidelined",
         "Inactive",
         {{QStringLiteral("EXSRV01/OwaProxy"), QStringLiteral("Inactive")}}},
        {"EXSRV01",
         "OwaProxy",
         "Deployment",
         "Inactive",
         {{QStringLiteral("EXSRV01/OwaProxy"), QStringLiteral("Inactive")}}},
        {"EXSRV01",
         "OwaProxy",
         "Sidelined",
         "Active",
         {{QStringLiteral("EXSRV01/OwaProxy"), QStringLiteral("Inactive")}}},
        {"EXSRV01",
         "OwaProxy",
         "Deployment",
         "Active",
         {{QStringLiteral("EXSRV01/OwaProxy"), QStringLiteral("Active")}}},
        // Maintenance ends: the server's components return, HubTransport still draining.
        {"EXSRV03",
         "ServerWideOffline",
         "Maintenance",
         "Active",
         {{QStringLiteral("EXSRV03/ServerWideOffline"), QStringLiteral("Active")},
          {QStringLiteral("EXSRV03/OwaProxy"), QStringLiteral("Active")},
          {QStringLiteral("EXSRV03/HubTransport"), QStringLiteral("Draining")},
          {QStringLiteral("EXSRV03/ForwardSyncDaemon"), QStringLiteral("Inactive")}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.server) + " " + step.component + " " + step.requester + " " + step.state);
        const RunResult r =
            pwsh(QStringLiteral("Set-ServerComponentState -Component %1 -Identity %2 -Requester %3 -State %4\r\n")
                     .arg(QString::fromLatin1(step.component), QString::fromLatin1(step.server),
                          QString::fromLatin1(step.requester), QString::fromLatin1(step.state)));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        states = componentStates();
        for (auto it = step.expected.cbegin(); it != step.expected.cend(); ++it)
            EXPECT_EQ(states.value(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_TRUE(
        flat(pwsh(QStringLiteral(
                      "Set-ServerComponentState -Component OwaProxy -Identity EXSRV01 -Requester Nobody -State Active"))
                 .err)
            .contains(QStringLiteral("Cannot process argument transformation on parameter 'Requester'")));
}

TEST_F(Sim, MailboxActionsDeleteExportAndRemoveDelegations)
{
    const QString jsmith = org.mailboxGuid(QStringLiteral("jsmith"));
    const QString soft = org.mailboxGuid(QStringLiteral("jmartin")); // its soft-deleted copy sits in DB01
    const QString disabled = find("disconnectedMailboxes", "displayName", QStringLiteral("Fernanda García"))
                                 .value(QStringLiteral("guid"))
                                 .toString();
    RunResult r = pwsh(
        QStringLiteral(
            "$mailboxes = @(\"%1\",\"%2\",\"%3\")\r\n$mailbases = @(\"DB02\",\"DB01\",\"DB02\")\r\n"
            "$statuses = @(\"\",\"SoftDeleted\",\"Disabled\")\r\n$counter = 0\r\nforeach($mailbox in $mailboxes) {\r\n"
            "if ($statuses[$counter].length -lt 1) {Remove-Mailbox -Identity $mailbox -Confirm:$False "
            "-Permanent:$true}\r\n"
            "if ($statuses[$counter] -eq \"SoftDeleted\") {Remove-StoreMailbox -Database $mailbases[$counter] "
            "-Identity $mailbox -MailboxState SoftDeleted -Confirm:$False}\r\n"
            "if ($statuses[$counter] -eq \"Disabled\") {Remove-StoreMailbox -Database $mailbases[$counter] -Identity "
            "$mailbox -MailboxState Disabled -Confirm:$False}\r\n"
            "$counter++}\r\n")
            .arg(jsmith, soft, disabled));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(find("mailboxes", "alias", QStringLiteral("jsmith")).isEmpty());
    EXPECT_TRUE(find("disconnectedMailboxes", "guid", jsmith).isEmpty()) << "-Permanent:$true leaves nothing behind";
    EXPECT_TRUE(find("disconnectedMailboxes", "guid", soft).isEmpty());
    EXPECT_FALSE(find("mailboxes", "guid", soft).isEmpty()) << "the moved mailbox itself stays";
    EXPECT_TRUE(find("disconnectedMailboxes", "guid", disabled).isEmpty());
    EXPECT_EQ(params(QStringLiteral("Remove-Mailbox")).value(QStringLiteral("Permanent")), QJsonValue(true));
    EXPECT_EQ(params(QStringLiteral("Remove-StoreMailbox"), 1).value(QStringLiteral("MailboxState")).toString(),
              QStringLiteral("Disabled"));

    // Without -Permanent the mailbox and its archive stay in their databases as disabled ones.
    const QString bjones = org.mailboxGuid(QStringLiteral("bjones"));
    r = pwsh(QStringLiteral("Remove-Mailbox -Identity bjones -Confirm:$False"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(find("disconnectedMailboxes", "guid", bjones).value(QStringLiteral("disconnectReason")).toString(),
              QStringLiteral("Disabled"));

    // Export: a primary and an archive, the folder and the display name inside double quotes.
    const QString archiveGuid = find("mailboxes", "alias", QStringLiteral("rtaylor"))[QStringLiteral("archive")]
                                    .toObject()[QStringLiteral("guid")]
                                    .toString();
    const QString hostileName = QStringLiteral("  Liam \"Q\" O'Brien $(whoami) ");
    r = pwsh(QStringLiteral(
                 "$mailboxes = @(\"%1\",\"In-Place Archive - Robert Taylor\")\r\n$mailboxesid = "
                 "@(\"%2\",\"%3\")\r\n$isarchives = @(\"False\",\"True\")\r\n"
                 "$counter = 0\r\nforeach($mailboxid in $mailboxesid) {\r\n$filename=$mailboxes[$counter].trim()\r\n"
                 "if ($isarchives[$counter] -eq \"False\") {New-MailboxExportRequest -mailbox $mailboxid -FilePath "
                 "\"\\\\FILESRV01\\PST share\\$filename.pst\" -Confirm:$False }\r\n"
                 "if ($isarchives[$counter] -eq \"True\") {New-MailboxExportRequest -mailbox $mailboxid -FilePath "
                 "\"\\\\FILESRV01\\PST share\\$filename.pst\" -IsArchive -Confirm:$False }\r\n"
                 "$counter++}\r\n")
                 .arg(dq(hostileName), org.mailboxGuid(QStringLiteral("lobrien")), archiveGuid));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QJsonObject primary = params(QStringLiteral("New-MailboxExportRequest"), 0);
    EXPECT_EQ(primary.value(QStringLiteral("FilePath")).toString(),
              QStringLiteral("\\\\FILESRV01\\PST share\\Liam \"Q\" O'Brien $(whoami).pst"));
    EXPECT_FALSE(primary.contains(QStringLiteral("IsArchive")));
    EXPECT_EQ(params(QStringLiteral("New-MailboxExportRequest"), 1).value(QStringLiteral("IsArchive")),
              QJsonValue(true));
    const QJsonObject recorded = find("exportRequests", "mailbox", org.mailboxGuid(QStringLiteral("rtaylor")));
    EXPECT_TRUE(recorded.value(QStringLiteral("isArchive")).toBool());
    EXPECT_EQ(recorded.value(QStringLiteral("filePath")).toString(),
              QStringLiteral("\\\\FILESRV01\\PST share\\In-Place Archive - Robert Taylor.pst"));

    // Delegations: the rows' mailbox identity and delegate, as the delegation query printed them.
    const int before = list("permissions").size();
    r = pwsh(QStringLiteral("$mailboxes = @(\"corp.example.com/Americas/John Smith\",\"%1\")\r\n"
                            "$DelegateToUsers = @(\"CORP\\asmith\",\"CORP\\teamlead\")\r\n$counter = "
                            "0\r\nforeach($mailbox in $mailboxes) {\r\n"
                            "Remove-MailboxPermission -Identity $mailboxes[$counter] -User $DelegateToUsers[$counter] "
                            "-AccessRights FullAccess -InheritanceType All -Confirm:$False\r\n$counter++}\r\n")
                 .arg(dq(QStringLiteral("corp.example.com/Americas/O'Brien \"Quoted\" $Team/Liam \"Q\" O'Brien"))));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(flat(r.err).contains(QStringLiteral("couldn't be found on 'DC01.corp.example.com'")))
        << "John Smith was deleted above";
    EXPECT_EQ(list("permissions").size(), before - 1);
    for (const auto& p : list("permissions"))
        EXPECT_NE(p.toObject().value(QStringLiteral("user")).toString(), QStringLiteral("CORP\\teamlead"));
    const QJsonObject remove = params(QStringLiteral("Remove-MailboxPermission"), 1);
    EXPECT_EQ(remove.value(QStringLiteral("AccessRights")).toArray(), QJsonArray({QStringLiteral("FullAccess")}));
    EXPECT_EQ(remove.value(QStringLiteral("InheritanceType")).toString(), QStringLiteral("All"));
    EXPECT_EQ(remove.value(QStringLiteral("Identity")).toString(),
              QStringLiteral("corp.example.com/Americas/O'Brien \"Quoted\" $Team/Liam \"Q\" O'Brien"));
}

TEST_F(Sim, MoveRequestsAreCreatedAndRemoved)
{
    const QString dthomas = org.mailboxGuid(QStringLiteral("dthomas")); // already has a queued request
    const QString lines[] = {
        QStringLiteral("foreach($guid in $guids) {New-MoveRequest -Identity $guid -TargetDatabase \"DB03\" "
                       "-PrimaryOnly \u2013baditemlimit 100 -AcceptLargeDataLoss }"),
        QStringLiteral("foreach($guid in $guids) {New-MoveRequest -Identity $guid -ArchiveOnly -ArchiveTargetDatabase "
                       "\"DB01\" \u2013baditemlimit 100 -AcceptLargeDataLoss }"),
        QStringLiteral("foreach($guid in $guids) {New-MoveRequest -Identity $guid -TargetDatabase \"DB04\" "
                       "-ArchiveTargetDatabase \"DB05\" \u2013baditemlimit 100 -AcceptLargeDataLoss}"),
    };
    const QString guids[] = {QStringLiteral("\"%1\",\"%2\"").arg(org.mailboxGuid(QStringLiteral("aschmidt")), dthomas),
                             QStringLiteral("\"%1\"").arg(org.mailboxGuid(QStringLiteral("divanov"))),
                             QStringLiteral("\"%1\"").arg(org.mailboxGuid(QStringLiteral("bjones")))};
    for (int i = 0; i < 3; ++i) {
        const RunResult r = pwsh(QStringLiteral("$guids = @(") + guids[i] + QStringLiteral(")\r\n") + lines[i]);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        if (i == 0)
            EXPECT_TRUE(flat(r.err).contains(QStringLiteral("already has a move request"))) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    const QJsonObject primary = find("moveRequests", "mailbox", org.mailboxGuid(QStringLiteral("aschmidt")));
    EXPECT_EQ(primary.value(QStringLiteral("status")).toString(), QStringLiteral("Queued"));
    EXPECT_EQ(primary.value(QStringLiteral("sourceDatabase")).toString(), QStringLiteral("DB01"));
    EXPECT_EQ(primary.value(QStringLiteral("targetDatabase")).toString(), QStringLiteral("DB03"));
    const QJsonObject archive = find("moveRequests", "mailbox", org.mailboxGuid(QStringLiteral("divanov")));
    EXPECT_EQ(archive.value(QStringLiteral("sourceArchiveDatabase")).toString(), QStringLiteral("DB04"));
    EXPECT_EQ(archive.value(QStringLiteral("targetArchiveDatabase")).toString(), QStringLiteral("DB01"));
    const QJsonObject both = find("moveRequests", "mailbox", org.mailboxGuid(QStringLiteral("bjones")));
    EXPECT_EQ(both.value(QStringLiteral("targetDatabase")).toString(), QStringLiteral("DB04"));
    EXPECT_EQ(both.value(QStringLiteral("targetArchiveDatabase")).toString(), QStringLiteral("DB05"));
    const QJsonObject call = params(QStringLiteral("New-MoveRequest"), 0);
    EXPECT_EQ(call.value(QStringLiteral("BadItemLimit")), QJsonValue(100)) << "the en dash names the parameter";
    EXPECT_EQ(call.value(QStringLiteral("PrimaryOnly")), QJsonValue(true));
    EXPECT_EQ(call.value(QStringLiteral("Identity")).toString(), org.mailboxGuid(QStringLiteral("aschmidt")));

    // The new requests show in the move-request query; removing by alias deletes finished and running ones.
    RunResult r = pwsh(QStringLiteral(
        "Get-MoveRequest | Get-MoveRequestStatistics | % { $_.Alias + '|' + $_.Status + '|' + $_.PercentComplete }"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("aschmidt|Queued|0"))) << r.out.toStdString();
    r = pwsh(QStringLiteral("$moverequests = @('jmartin','ilarsen','") + sq(QStringLiteral("nobody's")) +
             QStringLiteral("')\r\nforeach($moverequest in $moverequests) {Remove-MoveRequest -Identity $moverequest "
                            "-Confirm:$False}\r\n"));
    EXPECT_TRUE(flat(r.err).contains(QStringLiteral(
        "The operation couldn't be performed because object 'nobody's' couldn't be found on 'DC01.corp.example.com'.")))
        << r.err.toStdString();
    EXPECT_TRUE(find("moveRequests", "mailbox", org.mailboxGuid(QStringLiteral("jmartin"))).isEmpty());
    // A running one is cancelled and goes a moment later (remote_shape_test.cpp).
    EXPECT_FALSE(find("moveRequests", "mailbox", org.mailboxGuid(QStringLiteral("ilarsen")))
                     .value(QStringLiteral("goneAt"))
                     .isUndefined());
    EXPECT_EQ(params(QStringLiteral("Remove-MoveRequest"), 2).value(QStringLiteral("Identity")).toString(),
              QStringLiteral("nobody's"));

    // Removing what the same pipeline lists.
    r = pwsh(QStringLiteral("Get-MoveRequest -MoveStatus Failed | Remove-MoveRequest -Confirm:$False\r\n"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(find("moveRequests", "mailbox", org.mailboxGuid(QStringLiteral("hbecker"))).isEmpty());
    EXPECT_FALSE(find("moveRequests", "mailbox", org.mailboxGuid(QStringLiteral("aschmidt"))).isEmpty());
}

TEST_F(Sim, HostileValuesArriveUnchangedAsOneParameterValue)
{
    const QString values[] = {
        QStringLiteral("plain"),
        QStringLiteral("double \" quote \u201Cfancy\u201D \u201Elow\u201D"),
        QStringLiteral("single ' \u2018a\u2019 \u201Ab\u201B"),
        QStringLiteral("$(Remove-Item -Recurse /) and ${env:PATH} and $null"),
        QStringLiteral("back`tick ` at end`"),
        QStringLiteral("semi; Get-Process; exit 3"),
        QStringLiteral("line\r\nbreak\nand\rmore"),
        QStringLiteral("王伟 Дмитрий Иванов Zoë Müller José Núñez"),
        QStringLiteral("@(1,2) {block} #comment -Confirm:$true | Out-Null"),
        QString(3000, u'x') + QStringLiteral("\u00e9"),
    };
    QString body;
    for (const auto& v : values) {
        body +=
            QStringLiteral("Get-Mailbox -Identity \"") + dq(v) + QStringLiteral("\" -ErrorAction SilentlyContinue\r\n");
        body += QStringLiteral("Remove-MoveRequest -Identity '") + sq(v) +
                QStringLiteral("' -Confirm:$False -ErrorAction SilentlyContinue\r\n");
    }
    body += QStringLiteral("'finished'\r\n");
    const QByteArray stateBefore = testenv::readAll(org.statePath());
    const RunResult r = pwsh(body);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("finished")));
    const QJsonArray gets = org.calls(QStringLiteral("Get-Mailbox"));
    const QJsonArray removes = org.calls(QStringLiteral("Remove-MoveRequest"));
    ASSERT_EQ(gets.size(), std::size(values));
    ASSERT_EQ(removes.size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        const QJsonObject g = gets[int(i)].toObject()[QStringLiteral("parameters")].toObject();
        const QJsonObject m = removes[int(i)].toObject()[QStringLiteral("parameters")].toObject();
        EXPECT_EQ(g.value(QStringLiteral("Identity")).toString(), values[i]) << i;
        EXPECT_EQ(m.value(QStringLiteral("Identity")).toString(), values[i]) << i;
        EXPECT_EQ(g.keys(), QStringList({QStringLiteral("ErrorAction"), QStringLiteral("Identity")})) << i;
    }
    EXPECT_EQ(testenv::readAll(org.statePath()), stateBefore);
}

TEST_F(Sim, ConnectionFailuresAndUnknownIdentities)
{
    const struct {
        const char* name;
        QString preamble;
        QString expected;
    } cases[] = {
        {"unknown server",
         QStringLiteral("$session=New-PSSession -ConfigurationName Microsoft.Exchange -ConnectionUri "
                        "http://NOSUCH01.corp.example.com/powershell\r\nImport-PSSession $Session\r\n"),
         QStringLiteral("[NOSUCH01.corp.example.com] Connecting to remote server NOSUCH01.corp.example.com failed with "
                        "the following error message")},
        {"wrong configuration",
         QStringLiteral("$session=New-PSSession -ConfigurationName Microsoft.PowerShell -ConnectionUri "
                        "http://EXSRV02/powershell\r\nImport-PSSession $Session\r\n"),
         QStringLiteral("Cannot find the Microsoft.PowerShell session configuration")},
        {"wrong path",
         QStringLiteral("$session=New-PSSession -ConfigurationName Microsoft.Exchange -ConnectionUri "
                        "http://EXSRV02/wsman\r\nImport-PSSession $Session\r\n"),
         QStringLiteral("the requested HTTP URL was not available")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = pwsh(QStringLiteral("Get-Mailbox -Identity jsmith\r\n"), c.preamble);
        EXPECT_TRUE(flat(r.err).contains(c.expected)) << r.err.toStdString();
        EXPECT_TRUE(flat(r.err).contains(QStringLiteral("Cannot validate argument on parameter 'Session'")))
            << r.err.toStdString();
        EXPECT_TRUE(flat(r.err).contains(QStringLiteral("The term 'Get-Mailbox' is not recognized")))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();
    }
    // Every accepted spelling of a server: name, name in the domain, own DNS name; variable case differs.
    for (const QString& host : {QStringLiteral("exsrv03"), QStringLiteral("EXSRV03.corp.example.com"),
                                QStringLiteral("exsrv03.resource.example.net")}) {
        const RunResult r =
            pwsh(QStringLiteral("(Get-Mailbox -Identity zmuller).Alias\r\n"),
                 QStringLiteral("$session=New-PSSession -ConfigurationName Microsoft.Exchange -ConnectionUri "
                                "http://%1/powershell\r\nImport-PSSession $Session | Out-Null\r\n")
                     .arg(host));
        EXPECT_EQ(r.out.trimmed(), QStringLiteral("zmuller")) << host.toStdString() << r.err.toStdString();
    }
    const RunResult unknown =
        pwsh(QStringLiteral("Get-MailboxStatistics -Identity \"ghost@corp.example.com\"\r\nDismount-Database -Identity "
                            "DB99 -Confirm:$False\r\n"));
    EXPECT_TRUE(flat(unknown.err)
                    .contains(QStringLiteral("The operation couldn't be performed because object "
                                             "'ghost@corp.example.com' couldn't be found on 'DC01.corp.example.com'.")))
        << unknown.err.toStdString();
    EXPECT_TRUE(
        flat(unknown.err).contains(QStringLiteral("object 'DB99' couldn't be found on 'DC01.corp.example.com'.")))
        << unknown.err.toStdString();
    const RunResult ou =
        pwsh(QStringLiteral("Get-Mailbox -OrganizationalUnit \"OU=Nowhere,DC=corp,DC=example,DC=com\"\r\n"));
    EXPECT_TRUE(flat(ou.err).contains(
        QStringLiteral("The organizational unit \"OU=Nowhere,DC=corp,DC=example,DC=com\" was not found.")))
        << ou.err.toStdString();
}

TEST_F(Sim, BadInputGivesTheEnginesErrorAndLeavesTheStateAlone)
{
    const QByteArray original = testenv::readAll(org.statePath());
    struct Case {
        const char* name;
        QByteArray state; // empty: the fixture
        QString body;
        QString expected;
        bool failsTheRun;
    };
    const Case cases[] = {
        {"syntax error",
         {},
         QStringLiteral("Dismount-Database -Identity DB01 -Confirm:$False\r\nforeach($x in @(1) {\r\n"),
         QStringLiteral("Unexpected token '{' in expression or statement."),
         true},
        {"unknown parameter",
         {},
         QStringLiteral("Dismount-Database -Identity DB01 -Bogus 1 -Confirm:$False\r\n"),
         QStringLiteral("A parameter cannot be found that matches parameter name 'Bogus'."),
         false},
        {"string for a Boolean",
         {},
         QStringLiteral("Set-MailboxDatabase -Identity DB01 -CircularLoggingEnabled \"yes\" -Confirm:$False\r\n"),
         QStringLiteral("Boolean parameters accept only Boolean values and numbers"),
         false},
        {"prompt in a non-interactive run",
         {},
         QStringLiteral("Remove-Mailbox -Identity aschmidt -Permanent:$true\r\n"),
         QStringLiteral("PowerShell is in NonInteractive mode."),
         false},
        {"damaged state", QByteArray("{\"domain\": \"corp.example.com\", \"servers\": ["),
         QStringLiteral("Get-Mailbox\r\n"), QStringLiteral("is damaged"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::writeAll(org.statePath(), c.state.isEmpty() ? original : c.state);
        const RunResult r = pwsh(c.body);
        EXPECT_TRUE(flat(r.err).contains(c.expected)) << r.err.toStdString();
        if (c.failsTheRun)
            EXPECT_NE(r.exitCode, 0);
        else
            EXPECT_EQ(r.exitCode, 0) << "the engine's own exit code for a statement that failed";
        EXPECT_EQ(testenv::readAll(org.statePath()), c.state.isEmpty() ? original : c.state);
    }
    QFile::remove(org.statePath());
    const RunResult missing = pwsh(QStringLiteral("Get-Mailbox\r\n"));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_TRUE(flat(missing.err).contains(QStringLiteral("does not exist"))) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(org.statePath()));
}

TEST_F(Sim, WindowsCommandLineRunsAScriptWhoseFolderHasBlanks)
{
    const QString folder = org.tmpPath() + QStringLiteral("/Temp Folder/with two blanks");
    const QString path = scriptPath(folder);
    writeScript(path, QStringLiteral("$mailbases = @(\"DB02\")\r\nforeach($mailbase in $mailbases) {Dismount-Database "
                                     "-Identity $mailbase -Confirm:$False}\r\n"));
    QString escaped = folder;
    escaped.replace(QStringLiteral(" "), QStringLiteral("` "));
    // The console passes "powershell.exe" and the escaped path as one native command line.
    const RunResult r =
        runProgram(QStringLiteral("powershell.exe"), QProcess::splitCommand(escaped + QStringLiteral("/commands.ps1")));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(find("databases", "name", QStringLiteral("DB02")).value(QStringLiteral("mounted")).toBool());
    EXPECT_EQ(org.calls(QStringLiteral("Dismount-Database")).size(), 1);

    const RunResult unescaped =
        runProgram(QStringLiteral("powershell.exe"), {folder + QStringLiteral("/commands.ps1")});
    EXPECT_NE(unescaped.exitCode, 0) << "without backticks the path splits at the blank";
    EXPECT_TRUE(flat(unescaped.err).contains(QStringLiteral("is not recognized"))) << unescaped.err.toStdString();

    const RunResult policy = runProgram(
        QStringLiteral("powershell.exe"),
        QProcess::splitCommand(QStringLiteral("Set-ExecutionPolicy -Scope CurrentUser -ExecutionPolicy Bypass")));
    EXPECT_EQ(policy.exitCode, 0) << policy.err.toStdString();
    EXPECT_TRUE(policy.err.isEmpty()) << policy.err.toStdString();
}

TEST_F(Sim, WindowsPowerShellWritesUtf8ExportsWithTheByteOrderMark)
{
    const QString body = QStringLiteral("Get-Mailbox | select DisplayName | Export-Csv -Path \"") + org.tmpPath() +
                         QStringLiteral("/\\results.csv\" -NoTypeInformation -Encoding %1\r\n");
    const QByteArray mark("\xEF\xBB\xBF");
    const QString csv = org.tmpPath() + QStringLiteral("/results.csv");
    const struct {
        const char* program;
        const char* encoding;
        bool marked;
    } cases[] = {{"powershell.exe", "UTF8", true}, {"powershell.exe", "utf8", true}, {"pwsh", "UTF8", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " -Encoding " + c.encoding);
        QFile::remove(csv);
        const QString path = scriptPath();
        writeScript(path, body.arg(QLatin1String(c.encoding)));
        const RunResult r = runProgram(QLatin1String(c.program), {QStringLiteral("-File"), path});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray bytes = testenv::readAll(csv);
        EXPECT_EQ(bytes.startsWith(mark), c.marked);
        // One mark, and the names outside ASCII as UTF-8 behind it.
        const QByteArray text = c.marked ? bytes.mid(3) : bytes;
        EXPECT_FALSE(text.startsWith(mark));
        const QString decoded = QString::fromUtf8(text);
        for (const char* name : {"\"Дмитрий Иванов\"", "\"王伟\"", "\"Zoë Müller\""})
            EXPECT_TRUE(decoded.contains(QString::fromUtf8(name))) << name;
    }
}

TEST_F(Sim, ConcurrentRunsKeepEveryChange)
{
    const QString aliases[] = {QStringLiteral("aschmidt"), QStringLiteral("leriksen"), QStringLiteral("mkowalska"),
                               QStringLiteral("pdevries"), QStringLiteral("erossi"),   QStringLiteral("cdubois")};
    std::vector<std::unique_ptr<QProcess>> runs;
    int i = 0;
    for (const auto& alias : aliases) {
        const QString path = org.tmpPath() + QStringLiteral("/c%1/commands.ps1").arg(i++);
        QDir().mkpath(QFileInfo(path).path());
        writeScript(path,
                    QStringLiteral(
                        "New-MoveRequest -Identity %1 -TargetDatabase DB06 -PrimaryOnly -Confirm:$False | Out-Null\r\n")
                        .arg(alias));
        auto p = std::make_unique<QProcess>();
        p->setStandardInputFile(QProcess::nullDevice());
        p->start(QStringLiteral("pwsh"), {QStringLiteral("-NonInteractive"), QStringLiteral("-File"), path});
        runs.push_back(std::move(p));
    }
    for (auto& p : runs) {
        ASSERT_TRUE(p->waitForFinished(600000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    for (const auto& alias : aliases)
        EXPECT_EQ(
            find("moveRequests", "mailbox", org.mailboxGuid(alias)).value(QStringLiteral("targetDatabase")).toString(),
            QStringLiteral("DB06"))
            << alias.toStdString();
    EXPECT_EQ(org.calls(QStringLiteral("New-MoveRequest")).size(), int(std::size(aliases)));
}

// Faults chosen by EXCHANGE_SIM_FAULT. Each is measured against the same script's run without it.
// EXCHANGE_SIM_COSTS: a value the simulator cannot read stops the run before the script; a call's time
// ends as soon as the pipeline is stopped (Ctrl+C, as the console's Stop sends it), and the script's
// finally still removes the session.
TEST_F(Sim, SimulatedTimeIsReadStrictlyAndEndsAtCtrlC)
{
    for (const char* costs : {"fast", "Get-Mailbox", "Get-Mailbox=-5", "Get-Mailbox=5+x", "*xslow"}) {
        SCOPED_TRACE(costs);
        const testenv::ScopedEnv env("EXCHANGE_SIM_COSTS", QString::fromLatin1(costs));
        org.clearJournal();
        const RunResult r = pwsh(QStringLiteral("Get-Mailbox -Identity jsmith\r\n"));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("EXCHANGE_SIM_COSTS: "))) << r.err.toStdString();
        EXPECT_TRUE(org.journal().isEmpty());
    }

    const testenv::ScopedEnv env("EXCHANGE_SIM_COSTS", QStringLiteral("exchange,Get-ExchangeServer=60000"));
    org.clearJournal();
    const QString path = scriptPath();
    writeScript(path,
                QStringLiteral("try { Get-ExchangeServer | Out-Null } finally { Remove-PSSession $session }\r\n"));
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    // A test started in a shell's background inherits SIGINT ignored, which .NET would keep.
    p.setChildProcessModifier([] { ::signal(SIGINT, SIG_DFL); });
    p.start(QStringLiteral("pwsh"), {QStringLiteral("-NonInteractive"), QStringLiteral("-File"), path});
    ASSERT_TRUE(p.waitForStarted());
    for (int i = 0; i < 600 && org.calls(QStringLiteral("Get-ExchangeServer")).isEmpty(); ++i)
        QThread::msleep(50);
    ASSERT_EQ(org.calls(QStringLiteral("Get-ExchangeServer")).size(), 1) << "the call never started";
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    // Far less than the call's minute: the wait ended with the stop.
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(org.calls(QStringLiteral("Remove-PSSession")).size(), 1);
}

class SimFaults : public Sim {
protected:
    struct FaultRun {
        bool crashed = false;
        int exitCode = -1; // the signal when crashed
        QString out;
        QString err;
        qint64 milliseconds = 0;
    };

    FaultRun runWith(const QString& fault, const QString& body)
    {
        const testenv::ScopedEnv env("EXCHANGE_SIM_FAULT", fault.isEmpty() ? std::nullopt : std::optional(fault));
        const QString path = scriptPath();
        writeScript(path, body);
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
        penv.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
        p.setProcessEnvironment(penv);
        QElapsedTimer clock;
        clock.start();
        p.start(QStringLiteral("pwsh"), {QStringLiteral("-NonInteractive"), QStringLiteral("-File"), path});
        FaultRun r;
        if (!p.waitForFinished(600000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("did not end");
            return r;
        }
        r.milliseconds = clock.elapsed();
        r.crashed = p.exitStatus() == QProcess::CrashExit;
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QByteArray resultBytes() const { return testenv::readAll(org.tmpPath() + QStringLiteral("/results.csv")); }
    void removeResult() const { QFile::remove(org.tmpPath() + QStringLiteral("/results.csv")); }

    // Every mailbox's name and alias: non-ASCII names among them, some outside Latin-1.
    QString exportBody() const
    {
        return QStringLiteral("Write-Output 'written before the export'\r\n"
                              "Get-Mailbox -ResultSize Unlimited | select Name, Alias | export-csv -Path \"") +
               exportTail();
    }
};

TEST_F(SimFaults, KillInExportLeavesTheFilesFirstHalfAndWhatWasWrittenBefore)
{
    const FaultRun plain = runWith({}, exportBody());
    ASSERT_FALSE(plain.crashed);
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QByteArray whole = resultBytes();
    ASSERT_GT(whole.size(), 1000);
    removeResult();

    const FaultRun killed = runWith(QStringLiteral("kill-in-export"), exportBody());
    EXPECT_TRUE(killed.crashed);
    EXPECT_EQ(killed.exitCode, SIGKILL);
    EXPECT_TRUE(killed.out.contains(QStringLiteral("written before the export"))) << killed.out.toStdString();
    EXPECT_EQ(resultBytes(), whole.left(whole.size() / 2));
    EXPECT_FALSE(resultBytes().endsWith('\n')) << "cut mid-row";
}

TEST_F(SimFaults, KillAfterCallsKeepsTheChangesOfTheCallsMadeAndRunsNoMore)
{
    const QString body = QStringLiteral("$mailbases = @(\"DB01\",\"DB02\",\"DB03\")\r\n"
                                        "foreach($mailbase in $mailbases) {Dismount-Database -Identity $mailbase "
                                        "-Confirm:$False}\r\n"
                                        "Write-Output 'after the loop'\r\n"
                                        "if ($Error.Count -gt 0) { exit 1 }");
    const FaultRun r = runWith(QStringLiteral("kill-after-calls:2"), body);
    EXPECT_TRUE(r.crashed);
    EXPECT_EQ(r.exitCode, SIGKILL);
    EXPECT_TRUE(r.out.contains(QStringLiteral("tmp_"))) << "the session's import was written: " << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("after the loop")));
    QStringList dismounted;
    for (const auto& call : org.calls(QStringLiteral("Dismount-Database")))
        dismounted << call.toObject()[QStringLiteral("parameters")].toObject()[QStringLiteral("Identity")].toString();
    EXPECT_EQ(dismounted, QStringList({QStringLiteral("DB01"), QStringLiteral("DB02")}));
    EXPECT_FALSE(find("databases", "name", QStringLiteral("DB01")).value(QStringLiteral("mounted")).toBool());
    EXPECT_FALSE(find("databases", "name", QStringLiteral("DB02")).value(QStringLiteral("mounted")).toBool());
    EXPECT_TRUE(find("databases", "name", QStringLiteral("DB03")).value(QStringLiteral("mounted")).toBool());
}

TEST_F(SimFaults, FloodWritesNumberedLinesAtTheFirstExchangeCallAndTheRunGoesOn)
{
    const FaultRun r = runWith(QStringLiteral("flood:2"), exportBody());
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const qsizetype start = r.out.indexOf(QStringLiteral("00000001 "));
    ASSERT_GE(start, 0);
    EXPECT_GT(start, r.out.indexOf(QStringLiteral("written before the export")));
    constexpr int lines = 2 * 1024 * 1024 / 100;
    QString expected;
    for (int i = 1; i <= lines; ++i)
        expected += QStringLiteral("%1 ").arg(i, 8, 10, QChar(u'0')) + QString(90, u'x') + u'\n';
    EXPECT_EQ(QStringView(r.out).mid(start, expected.size()), expected);
    EXPECT_EQ(r.out.count(QString(90, u'x')), lines) << "once only";
    EXPECT_EQ(parseCsv(QString::fromUtf8(resultBytes())).size(), list("mailboxes").size() + 1) << "the export is whole";
}

TEST_F(SimFaults, SilentRunWritesNothingRunsNothingAndExitsZero)
{
    const FaultRun r = runWith(QStringLiteral("silent:2"),
                               QStringLiteral("Dismount-Database -Identity DB01 -Confirm:$False\r\n") + exportBody());
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QString());
    EXPECT_GE(r.milliseconds, 2000);
    EXPECT_TRUE(org.journal().isEmpty());
    EXPECT_TRUE(find("databases", "name", QStringLiteral("DB01")).value(QStringLiteral("mounted")).toBool());
    EXPECT_FALSE(QFile::exists(org.tmpPath() + QStringLiteral("/results.csv")));
}

TEST_F(SimFaults, ExportDamageCutsOrReencodesTheFileAndTheRunEndsNormally)
{
    const FaultRun plain = runWith({}, exportBody());
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QByteArray whole = resultBytes();
    const QString text = QString::fromUtf8(whole);
    ASSERT_TRUE(text.contains(QStringLiteral("Zoë Müller")));
    ASSERT_TRUE(text.contains(QStringLiteral("王伟")));
    // Latin-1 has one byte for "ë", none for "王".
    QByteArray latin1;
    for (QChar c : text)
        latin1 += c.unicode() < 0x100 ? char(c.unicode()) : '?';

    const struct {
        const char* fault;
        QByteArray expected;
    } cases[] = {
        {"export-cut", whole.left(whole.size() / 2)},
        {"export-cut:20", whole.left(20)},
        {"export-cut:0", QByteArray()},
        {"export-latin1", latin1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        removeResult();
        const FaultRun r = runWith(QString::fromLatin1(c.fault), exportBody());
        ASSERT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(resultBytes(), c.expected);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(latin1);
    EXPECT_TRUE(utf8.hasError()) << "the Latin-1 file is no UTF-8";
}

TEST_F(SimFaults, AnUnknownFaultOrAMissingNumberStopsTheRunBeforeTheScript)
{
    for (const char* fault : {"kill", "flood", "flood:x", "silent:-1", "kill-in-export:3", "export-latin1:1"}) {
        SCOPED_TRACE(fault);
        org.clearJournal();
        const FaultRun r = runWith(QString::fromLatin1(fault), exportBody());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("EXCHANGE_SIM_FAULT: "))) << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(org.journal().isEmpty());
    }
}

} // namespace
