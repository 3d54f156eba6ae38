// The run service over a PowerShell stand-in: what each way a run can end gives as outcome, whether
// the result was loaded, the order in which the callers' hooks are called, and that the run's
// private folder is gone afterwards.
#include "fake_powershell.h"
#include "run_service.h"
#include "test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using runs::Outcome;
using Status = Outcome::Status;
using testenv::ScopedEnv;

// What the stand-in does: "$4" is the script, so the run's folder is "$(dirname "$4")".
const QByteArray WritesResult = "printf 'Name\\r\\nDB01\\r\\n' > \"$(dirname \"$4\")/results.csv\"\n";

struct Case {
    const char* name;
    std::optional<QByteArray> script; // the stand-in's body; nothing: no pwsh anywhere on the path
    bool loaderThrows = false;
    bool nestedStart = false; // the log callback asks for a second run
    Status status;
    int exitCode;
    bool loaded;
    QStringList hooks;
    bool stopOnLog = false; // the log callback asks for the Stop
};

const QStringList Prepared = {"body", "beforePolicyCall", "afterPolicyCall", "beforeCapture"};

const Case Cases[] = {
    {"exit 0", "echo working\n" + WritesResult + "exit 0", false, false, Status::Succeeded, 0, true,
     Prepared + QStringList{"log", "load"}},
    {"exit 1", "echo failing\n" + WritesResult + "exit 1", false, false, Status::EndedWithErrors, 1, true,
     Prepared + QStringList{"log", "load"}},
    // A killed PowerShell may have left its export half written: that is no result.
    {"killed", "echo working\n" + WritesResult + "kill -KILL $$", false, false, Status::EndedWithErrors, -1, false,
     Prepared + QStringList{"log"}},
    {"missing program", std::nullopt, false, false, Status::NotStarted, -1, false, Prepared},
    {"result loader fails", "echo working\n" + WritesResult, true, false, Status::Failed, 0, true,
     Prepared + QStringList{"log", "load"}},
    {"start from the log callback", "echo working\n" + WritesResult, false, true, Status::Succeeded, 0, true,
     Prepared + QStringList{"log", "refused", "load"}},
    // Stopped as Ctrl+C stops pwsh: it cleans up and ends by itself, with status 0, but what it
    // exported is only part of the result and is not loaded.
    {"stopped", "trap 'echo cleaning up; kill $!; exit 0' INT\n" + WritesResult + "echo working\nsleep 30 & wait",
     false, false, Status::EndedWithErrors, 0, false, Prepared + QStringList{"log"}, true},
};

TEST(RunService, EachWayARunEndsGivesItsOutcomeAndLeavesNoFolder)
{
    SKIP_WITHOUT_FAKE_POWERSHELL();
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        ScopedEnv tmpEnv("TMP", tmp.path());
        std::optional<FakePowerShell> pwsh;
        std::optional<ScopedEnv> noPrograms;
        if (c.script)
            pwsh.emplace(*c.script);
        else
            noPrograms.emplace("PATH", tmp.filePath(QStringLiteral("no-programs-here")));

        runs::RunService service;
        QStringList hooks;
        QString folder;
        QByteArray loadedBytes;
        std::optional<Outcome> nested;
        // Consecutive chunks count as one "log": how the output is cut is the runner's business.
        const auto record = [&hooks](const QString& hook) {
            if (hook != u"log" || hooks.isEmpty() || hooks.constLast() != u"log")
                hooks << hook;
        };

        runs::Request request;
        request.scriptName = QStringLiteral("commands.ps1");
        request.server = QStringLiteral("EXSRV01.corp.example.com");
        request.body = [&](const QString& runFolder) {
            record(QStringLiteral("body"));
            folder = runFolder;
            return QStringList{QStringLiteral("Get-Mailbox")};
        };
        request.resultName = QStringLiteral("results.csv");
        request.loadResult = [&](const QString& path) {
            record(QStringLiteral("load"));
            loadedBytes = testenv::readAll(path);
            if (c.loaderThrows)
                throw std::runtime_error("the result could not be read");
        };
        request.beforePolicyCall = [&] { record(QStringLiteral("beforePolicyCall")); };
        request.afterPolicyCall = [&] { record(QStringLiteral("afterPolicyCall")); };
        request.beforeCapture = [&] { record(QStringLiteral("beforeCapture")); };
        QString output;
        request.log = [&](const QString& chunk) {
            record(QStringLiteral("log"));
            output += chunk;
            if (c.stopOnLog)
                service.requestStop();
            if (c.nestedStart && !nested) {
                runs::Request second = request;
                second.body = [&](const QString&) {
                    record(QStringLiteral("second body"));
                    return QStringList();
                };
                nested = service.run(second);
                record(QStringLiteral("refused"));
            }
        };

        const Outcome outcome = service.run(request);

        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.program, QStringLiteral("pwsh"));
        EXPECT_EQ(outcome.error.isEmpty(), c.status == Status::Succeeded) << outcome.error.toStdString();
        EXPECT_EQ(hooks, c.hooks);
        // The loader reads the file while the run's files still exist.
        EXPECT_EQ(loadedBytes, c.loaded ? QByteArray("Name\r\nDB01\r\n") : QByteArray());
        if (c.status == Status::EndedWithErrors && c.exitCode == 1) {
            EXPECT_EQ(outcome.error, QStringLiteral("PowerShell ended with exit status 1."));
        }
        if (c.loaderThrows) {
            EXPECT_EQ(outcome.error, QStringLiteral("the result could not be read"));
        }
        EXPECT_EQ(outcome.stopped, c.stopOnLog);
        if (c.stopOnLog) {
            EXPECT_EQ(outcome.error, QStringLiteral("The run was stopped."));
            EXPECT_TRUE(output.contains(QStringLiteral("cleaning up")))
                << "stopped, not killed: " << output.toStdString();
        }
        if (c.nestedStart) {
            ASSERT_TRUE(nested.has_value());
            EXPECT_EQ(nested->status, Status::Refused);
        }
        EXPECT_FALSE(service.isRunning());

        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(QDir(folder).absolutePath().startsWith(QDir(tmp.path()).absolutePath())) << folder.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
        EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
}

} // namespace
