// The script envelope against the real PowerShell engine: the Windows command line with -File and
// the quoted path, and a run folder whose name holds blanks.
#include "console_runner.h"
#include "query_catalogue.h"
#include "script_envelope.h"
#include "sim_org.h"
#include "windows_argv.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(EnvelopeEndToEnd, WindowsCommandLineRunsTheScriptInAFolderWithBlanks)
{
    SimOrg org;
    const QString tmp = org.tmpPath() + QStringLiteral("/Temp Dir With Blanks");
    ASSERT_TRUE(QDir().mkpath(tmp));
    testenv::ScopedEnv env("TMP", tmp);

    envelope::RunFolder folder;
    queries::QueryInputs in;
    in.kind = queries::MailboxDatabases;
    in.tmpDir = folder.path();
    folder.writeScript(envelope::QueryScript, QStringLiteral("EXSRV01.corp.example.com"), {queries::composeQuery(in)});

    // powershell.exe gets one command line and splits it by the Windows rules; the quotes keep the
    // blanks inside the path.
    const QString arguments = platform::windowsScriptArguments(folder.path(), envelope::QueryScript);
    QStringList argv;
    for (const std::wstring& argument : testenv::splitWindowsCommandLine(L"powershell.exe " + arguments.toStdWString()))
        argv.append(QString::fromStdWString(argument));
    ASSERT_EQ(argv.size(), 5);
    EXPECT_EQ(argv.mid(1, 3),
              QStringList({QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-File")}));
    ASSERT_TRUE(argv[4].contains(QStringLiteral("Temp Dir With Blanks")));
    QString log;
    ConsoleRunner runner;
    runner.CaptureConsoleOutput(QStringLiteral("powershell.exe"), argv.mid(1), [&](const QString& c) { log += c; });

    const QString results = folder.filePath(envelope::QueryResult);
    EXPECT_GT(envelope::FileSizeOf(results), 10) << log.toStdString();
    EXPECT_EQ(org.calls(QStringLiteral("Get-MailboxDatabase")).size(), 1) << log.toStdString();
}

TEST(EnvelopeEndToEnd, PwshCommandLineRunsTheSameScript)
{
    SimOrg org;
    envelope::RunFolder folder;
    queries::QueryInputs in;
    in.kind = queries::MoveRequests;
    in.tmpDir = folder.path();
    folder.writeScript(envelope::QueryScript, QStringLiteral("EXSRV02.corp.example.com"), {queries::composeQuery(in)});
    QString log;
    ConsoleRunner runner;
    runner.CaptureConsoleOutput(folder.command(envelope::QueryScript), [&](const QString& c) { log += c; });
    EXPECT_GT(envelope::FileSizeOf(folder.filePath(envelope::QueryResult)), 10) << log.toStdString();
    const QJsonArray sessions = org.calls(QStringLiteral("New-PSSession"));
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0]
                  .toObject()[QStringLiteral("parameters")]
                  .toObject()[QStringLiteral("ConnectionUri")]
                  .toArray()
                  .first()
                  .toString(),
              QStringLiteral("http://EXSRV02.corp.example.com/powershell"));
}

} // namespace
