// The console's Windows command line and script file against the simulated organisation's
// powershell.exe, which takes its arguments and reads a script without a byte-order mark as Windows
// PowerShell 5.1 does. tests/windows checks under Wine that CommandLineToArgvW splits the command
// line as windows_argv.h does here, and that the Windows layer writes script text exactly as
// windowsScriptBytes below: a UTF-8 byte-order mark, then UTF-8.
#include "bulk_actions.h"
#include "move_scripts.h"
#include "powershell.h"
#include "print_qstring.h"
#include "script_envelope.h"
#include "sim_org.h"
#include "windows_argv.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString output;
};

Outcome runPowerShellExe(const QStringList& arguments, const QString& ansiCodePage = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    if (!ansiCodePage.isEmpty())
        environment.insert(QStringLiteral("EXCHANGE_SIM_ANSI_CODEPAGE"), ansiCodePage);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("powershell.exe"), arguments);
    if (!process.waitForFinished(300000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

QByteArray windowsScriptBytes(const QString& server, const QStringList& body, bool byteOrderMark = true)
{
    QByteArray bytes = byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString& line : envelope::sessionPreamble(server) + body)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

QString writeFile(const QString& folder, const QByteArray& bytes)
{
    const QString path = folder + QStringLiteral("commands3.ps1");
    testenv::writeAll(path, bytes);
    return path;
}

QJsonObject parameters(const QJsonArray& calls, int i)
{
    return calls.at(i).toObject().value(QStringLiteral("parameters")).toObject();
}

constexpr auto Server = "EXSRV01.corp.example.com";

TEST(WindowsPowerShell, TheCommandLineRunsTheScriptFromAnyFolder)
{
    const QString folders[] = {
        QStringLiteral("Jo Ann"),       QStringLiteral("o'brien"),
        QStringLiteral("R&D"),          QStringLiteral("Temp (x86)"),
        QStringLiteral("$env:PATH $x"), QStringLiteral("{braces}"),
        QStringLiteral("#hash"),        QStringLiteral("\u00c5sa \u65e5\u672c"),
        QStringLiteral("trailing\\"),   QStringLiteral("a;b'c (d) & $e{}#"),
    };
    for (const QString& name : folders) {
        SCOPED_TRACE(name.toStdString());
        SimOrg org;
        const QString tmp = org.tmpPath() + u'/' + name;
        ASSERT_TRUE(QDir().mkpath(tmp));
        testenv::ScopedEnv env("TMP", tmp);
        envelope::RunFolder folder;
        ASSERT_TRUE(folder.path().contains(name));
        folder.writeScript(envelope::ActionScript, QString::fromLatin1(Server),
                           {QStringLiteral("Dismount-Database -Identity DB02 -Confirm:$False")});

        const QString commandLine =
            QStringLiteral("powershell.exe ") + platform::windowsScriptArguments(folder.path(), envelope::ActionScript);
        QStringList argv;
        for (const std::wstring& argument : testenv::splitWindowsCommandLine(commandLine.toStdWString()))
            argv.append(QString::fromStdWString(argument));
        EXPECT_EQ(argv, (QStringList{QStringLiteral("powershell.exe"), QStringLiteral("-NoProfile"),
                                     QStringLiteral("-NonInteractive"), QStringLiteral("-File"),
                                     folder.filePath(envelope::ActionScript)}))
            << commandLine.toStdString();

        const Outcome run = runPowerShellExe(argv.mid(1));
        EXPECT_EQ(run.exitCode, 0) << commandLine.toStdString() << "\n" << run.output.toStdString();
        EXPECT_EQ(org.calls(QStringLiteral("Dismount-Database")).size(), 1) << commandLine.toStdString() << "\n"
                                                                            << run.output.toStdString();
    }
}

// A script of the values as Get-Mailbox identities; each must reach the cmdlet as it was.
TEST(WindowsPowerShell, ScriptTextLosesNoCharacter)
{
    const QString values[] = {
        QStringLiteral("\u0414\u043c\u0438\u0442\u0440\u0438\u0439 \u0418\u0432\u0430\u043d\u043e\u0432"),
        QStringLiteral("\u738b\u4f1f"),
        QStringLiteral("Team \u2013 North"),
        QStringLiteral("\u2018single\u2019 \u201cdouble\u201d"),
        QStringLiteral("mail \U0001F4E7 box"),
    };
    QStringList body;
    for (const QString& value : values) {
        QString escaped = value;
        escaped.replace(QStringLiteral("\u201c"), QStringLiteral("`\u201c"));
        escaped.replace(QStringLiteral("\u201d"), QStringLiteral("`\u201d"));
        body.append(QStringLiteral("Get-Mailbox -Identity \"%1\" -ErrorAction SilentlyContinue").arg(escaped));
    }
    for (const QString& codePage : {QStringLiteral("1252"), QStringLiteral("932")}) {
        SCOPED_TRACE(codePage.toStdString());
        SimOrg org;
        const QString path = writeFile(org.tmpPath() + u'/', windowsScriptBytes(QString::fromLatin1(Server), body));
        const Outcome run = runPowerShellExe({QStringLiteral("-File"), path}, codePage);
        const QJsonArray calls = org.calls(QStringLiteral("Get-Mailbox"));
        ASSERT_EQ(calls.size(), int(std::size(values))) << run.output.toStdString();
        for (int i = 0; i < calls.size(); ++i)
            EXPECT_EQ(parameters(calls, i).value(QStringLiteral("Identity")).toString(), values[i]);

        // Without the mark the same bytes are read in the ANSI code page, as Windows PowerShell reads
        // them, and no value arrives as it was.
        org.clearJournal();
        writeFile(org.tmpPath() + u'/', windowsScriptBytes(QString::fromLatin1(Server), body, false));
        const Outcome unmarked = runPowerShellExe({QStringLiteral("-File"), path}, codePage);
        for (const QJsonValue& call : org.calls(QStringLiteral("Get-Mailbox")))
            for (const QString& value : values)
                EXPECT_NE(
                    call.toObject()[QStringLiteral("parameters")].toObject()[QStringLiteral("Identity")].toString(),
                    value)
                    << unmarked.output.toStdString();
    }
}

TEST(WindowsPowerShell, ADelegationOnAChineseMailboxIsRemoved)
{
    SimOrg org;
    const QString identity = QStringLiteral("corp.example.com/Europe/Sales/Paris/Team 1/\u738b\u4f1f");
    const QString user = QStringLiteral("CORP\\Helpdesk");
    actions::ActionInput input;
    input.action = actions::BulkAction::R1;
    input.rows.count = 1;
    input.rows.cell = [&](int, int column) { return column == 0 ? user : column == 1 ? identity : QString(); };
    const actions::ActionPlan plan = actions::planAction(input);
    ASSERT_EQ(plan.kind, actions::ActionPlan::Kind::Run);

    const QString path =
        writeFile(org.tmpPath() + u'/', windowsScriptBytes(QString::fromLatin1(Server), plan.scriptBody().text()));
    const Outcome run = runPowerShellExe({QStringLiteral("-File"), path});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QJsonArray calls = org.calls(QStringLiteral("Remove-MailboxPermission"));
    ASSERT_EQ(calls.size(), 1) << run.output.toStdString();
    EXPECT_EQ(parameters(calls, 0).value(QStringLiteral("Identity")).toString(), identity);
    EXPECT_EQ(parameters(calls, 0).value(QStringLiteral("User")).toString(), user);
}

TEST(WindowsPowerShell, AMoveUnderCodePage932)
{
    SimOrg org;
    moves::MoveInput input;
    input.primaryServer = QStringLiteral("EXSRV02");
    input.primaryDatabase = QStringLiteral("DB04");
    input.archiveExcluded = true;
    input.guids = {QStringLiteral("aschmidt")};
    const moves::MovePlan plan = moves::planMove(input);
    ASSERT_TRUE(plan.bodyLines.join(u'\n').contains(QStringLiteral("\u2013baditemlimit")));

    const QString path =
        writeFile(org.tmpPath() + u'/', windowsScriptBytes(QString::fromLatin1(Server), plan.scriptBody()));
    const Outcome run = runPowerShellExe({QStringLiteral("-File"), path}, QStringLiteral("932"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QJsonArray calls = org.calls(QStringLiteral("New-MoveRequest"));
    ASSERT_EQ(calls.size(), 1) << run.output.toStdString();
    EXPECT_EQ(parameters(calls, 0).value(QStringLiteral("TargetDatabase")).toString(), QStringLiteral("DB04"));
    EXPECT_EQ(parameters(calls, 0).value(QStringLiteral("BadItemLimit")).toInt(), 100);
}

} // namespace
