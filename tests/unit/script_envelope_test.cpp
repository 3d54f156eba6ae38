#include "powershell.h"
#include "script_envelope.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using testenv::ScopedEnv;

namespace {

TEST(Envelope, PreambleOpensTheExchangeSessionOnTheServer)
{
    EXPECT_EQ(
        envelope::sessionPreamble(QStringLiteral("EXSRV01.corp.example.com")),
        QStringList(
            {QStringLiteral(
                 "$session=New-PSSession -ConfigurationName Microsoft.Exchange -ConnectionUri "
                 "http://EXSRV01.corp.example.com/powershell -SessionOption "
                 "([System.Management.Automation.Remoting.PSSessionOption]@{Culture='en-US'; UICulture='en-US'})"),
             QStringLiteral("Import-PSSession $Session")}));
    for (const char* bad : {"", "EX 01", "EX01/evil", "EX01;Remove-Mailbox"})
        EXPECT_THROW(envelope::sessionPreamble(QString::fromLatin1(bad)), envelope::ScriptError) << bad;
}

TEST(Envelope, ScriptFileIsPreambleAndBodyWithCrLfAndNoByteOrderMark)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "on Windows the script is UTF-8 after a byte-order mark, checked by wincore_test";
#endif
    const QByteArray bytes = envelope::scriptFileBytes(
        QStringLiteral("EX01"), {QStringLiteral("$a = 1\r\n$b = \"Zoë\""), QStringLiteral("$c = 3")});
    EXPECT_EQ(
        bytes,
        QByteArray("$session=New-PSSession -ConfigurationName Microsoft.Exchange -ConnectionUri "
                   "http://EX01/powershell -SessionOption "
                   "([System.Management.Automation.Remoting.PSSessionOption]@{Culture='en-US'; UICulture='en-US'})\r\n"
                   "Import-PSSession $Session\r\n"
                   "if ($null -eq $session) { exit 3 }\r\n"
                   "$Error.Clear()\r\n"
                   "try {\r\n"
                   "$a = 1\r\n$b = \"Zo\xC3\xAB\"\r\n"
                   "$c = 3\r\n"
                   "} catch { $_; exit 4 } finally { Remove-PSSession $session }\r\n"));
    EXPECT_THROW(envelope::scriptFileBytes(QStringLiteral("a b"), {}), envelope::ScriptError);
}

// A script is written as it is encoded, a long line in pieces. The file must hold exactly the bytes
// of each line encoded whole, also where a piece ends next to a surrogate pair or a lone surrogate,
// and with apostrophes, typographic quotes, line breaks and other non-ASCII text in the lines.
TEST(Envelope, ScriptFileWrittenInPiecesHasTheBytesOfWholeLines)
{
    const auto longLine = [](qsizetype length, const QString& at, qsizetype where) {
        QString line(length, u'g');
        line.replace(where, at.size(), at);
        return line;
    };
    const QString pair = QString::fromUtf8("\U0001F600");
    const QChar highAlone(0xD83D), lowAlone(0xDE00);
    const qsizetype piece = qsizetype(1) << 18;
    const QStringList body = {
        QString::fromUtf8("$mailboxes = @(\"O'Brien\",\"\u201Cq\u201D\",\"Zo\u00EB \u2019s\",\"a\r\nb\",\"x\ny\")"),
        longLine(3 * piece + 11, pair, piece - 1), // the pair across the first piece's end
        longLine(2 * piece + 5, pair, piece),      // the pair right after it
        longLine(2 * piece, QString(highAlone) + QString(highAlone) + pair, piece - 2),
        longLine(piece + 1, QString(lowAlone), piece),
        longLine(piece + 3, QString(highAlone), piece - 1),
        QString(piece * 2 + 1, highAlone), // no place to cut at all
        QString::fromUtf8("$names = @('D\u00E9j\u00E0 vu','It''s','\u2018x\u2019')"),
        QString(),
    };
    QByteArray expected = platform::scriptTextStart();
    for (const QString& line : envelope::sessionPreamble(QStringLiteral("EX01")) + envelope::sessionOpening() + body +
                                   envelope::sessionEnding())
        expected += platform::encodeScriptText(line) + "\r\n";
    EXPECT_EQ(envelope::scriptFileBytes(QStringLiteral("EX01"), body), expected);
    QTemporaryDir base;
    ScopedEnv env("TMP", base.path());
    envelope::RunFolder folder;
    folder.writeScript(envelope::ActionScript, QStringLiteral("EX01"), body);
    const QByteArray written = testenv::readAll(folder.filePath(envelope::ActionScript));
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the written file differs from the lines encoded whole";
}

TEST(Envelope, RunFolderIsPrivateAndInsideTmpEvenWithBlanks)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "checks the Unix forms: '/' separators, POSIX permission bits and pwsh's arguments; on "
                    "Windows the owner-only access list is checked by wincore_test and the command line by "
                    "windows_command_line_test";
#endif
    QTemporaryDir base;
    const QString tmp = base.path() + QStringLiteral("/Temp Folder With Blanks");
    ASSERT_TRUE(QDir().mkpath(tmp));
    ScopedEnv env("TMP", tmp);
    EXPECT_EQ(envelope::GetTmpDir(), tmp + u'/');

    QString folderPath;
    {
        envelope::RunFolder folder;
        folderPath = folder.path();
        EXPECT_TRUE(folderPath.startsWith(tmp + u'/'));
        EXPECT_TRUE(folderPath.endsWith(u'/'));
        const QFileInfo info(folderPath);
        EXPECT_TRUE(info.isDir());
        EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                        QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                  QFileDevice::Permissions());

        folder.writeScript(envelope::QueryScript, QStringLiteral("EX01"), {QStringLiteral("Get-Mailbox")});
        const QString script = folder.filePath(QStringLiteral("commands.ps1"));
        EXPECT_EQ(envelope::FileSizeOf(script), testenv::readAll(script).size());
        EXPECT_TRUE(testenv::readAll(script).endsWith(
            "Get-Mailbox\r\n} catch { $_; exit 4 } finally { Remove-PSSession $session }\r\n"));

        const auto command = folder.command(envelope::QueryScript);
        EXPECT_EQ(command.program, QStringLiteral("pwsh"));
        EXPECT_EQ(command.arguments, QStringList({QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                                  QStringLiteral("-File"), script}));

        // An unwritable server name never reaches a file.
        EXPECT_THROW(folder.writeScript(envelope::ActionScript, QStringLiteral("EX01 -x"), {}), envelope::ScriptError);
        EXPECT_FALSE(QFile::exists(folder.filePath(envelope::ActionScript)));
    }
    EXPECT_FALSE(QFileInfo::exists(folderPath)) << "the run's files are removed afterwards";
}

TEST(Envelope, TwoRunsGetDifferentFolders)
{
    envelope::RunFolder a;
    envelope::RunFolder b;
    EXPECT_NE(a.path(), b.path());
}

TEST(Envelope, UnusableTmpIsAnErrorNotACrash)
{
    QTemporaryDir base;
    {
        ScopedEnv env("TMP", base.path() + QStringLiteral("/does-not-exist"));
        EXPECT_THROW(envelope::RunFolder(), envelope::ScriptError);
    }
#ifdef Q_OS_UNIX          // Windows' read-only attribute does not lock a folder; its access list would
    if (geteuid() != 0) { // root writes anywhere
        const QString locked = base.path() + QStringLiteral("/locked");
        QDir().mkpath(locked);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        ScopedEnv env("TMP", locked);
        EXPECT_THROW(envelope::RunFolder(), envelope::ScriptError);
    }
#endif
}

TEST(Envelope, WithoutTmpTheTemporaryFolderIsThePlatformsNeverTheRoot)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "without TMP Unix falls back to TMPDIR and /tmp, which this checks; Windows to GetTempPath";
#endif
    ScopedEnv tmp("TMP", std::nullopt);
    {
        ScopedEnv tmpdir("TMPDIR", std::nullopt);
        EXPECT_EQ(envelope::GetTmpDir(), QStringLiteral("/tmp/"));
    }
    ScopedEnv empty("TMP", QString());
    EXPECT_NE(envelope::GetTmpDir(), QStringLiteral("/"));
    envelope::RunFolder folder;
    EXPECT_FALSE(folder.path().startsWith(QStringLiteral("/velmaro")));
}

TEST(Envelope, FileSizeOf)
{
    QTemporaryDir dir;
    EXPECT_EQ(envelope::FileSizeOf(dir.filePath(QStringLiteral("missing.csv"))), -1);
    for (int size : {0, 10, 11}) {
        const QString path = dir.filePath(QStringLiteral("f%1").arg(size));
        testenv::writeAll(path, QByteArray(size, 'x'));
        EXPECT_EQ(envelope::FileSizeOf(path), size);
    }
}

TEST(Envelope, WindowsCommandLinePassesTheScriptWithFile)
{
    EXPECT_EQ(
        platform::windowsScriptArguments(QStringLiteral("C:\\Users\\Jo Ann\\AppData\\Local\\Temp\\velmaro-a1\\"),
                                         QStringLiteral("commands3.ps1")),
        QStringLiteral(
            "-NoProfile -NonInteractive -File \"C:\\Users\\Jo Ann\\AppData\\Local\\Temp\\velmaro-a1\\commands3.ps1\""));
}

} // namespace
