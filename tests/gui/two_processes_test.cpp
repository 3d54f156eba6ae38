// Two console processes on the same settings store and OU folder, closed at the same instant, round
// after round: whatever the order of their writes, the stored server list and the OU file are each
// one whole list of one of the two.
#include "test_env.h"
#include "window_lists.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

namespace {

struct Side {
    QString name;
    int count;
    QString servers; // as stored
    QByteArray ous;  // the file's bytes
};

Side side(const QString& name, int count)
{
    const QStringList ous = windowlists::ous(name, count);
    return {name, count, windowlists::servers(name, count).join(u';'),
            (ous.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()};
}

TEST(TwoProcesses, ClosingAtTheSameInstantLeavesOneWholeListOfEither)
{
    QTemporaryDir home;
    const QString settingsDir = home.filePath(QStringLiteral("settings"));
    const QString ouFolder = home.filePath(QStringLiteral("data"));
    const std::array<Side, 2> sides = {side(QStringLiteral("alpha"), 400), side(QStringLiteral("beta"), 250)};
    int serverWins[2] = {0, 0}, ouWins[2] = {0, 0};
#ifdef Q_OS_WIN
    // Windows keeps the list in the registry, not in the settings folder; the user's value is put back.
    QSettings registry(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Corbinth"), QSettings::NativeFormat);
    const QVariant before = registry.value(QStringLiteral("ExchangeServers"));
    const auto restore = qScopeGuard([&] {
        if (before.isValid())
            registry.setValue(QStringLiteral("ExchangeServers"), before);
        else
            registry.remove(QStringLiteral("ExchangeServers"));
    });
    const auto storedServers = [&] {
        registry.sync();
        return registry.value(QStringLiteral("ExchangeServers")).toString();
    };
#else
    const auto storedServers = [&] {
        return QSettings(QDir(settingsDir).filePath(QStringLiteral("Corbinth.conf")), QSettings::IniFormat)
            .value(QStringLiteral("ExchangeServers"))
            .toString();
    };
#endif

    constexpr int Rounds = 50;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        std::array<QProcess, 2> processes;
        for (size_t i = 0; i < 2; ++i)
            processes[i].start(QStringLiteral(WINDOW_PROCESS),
                               {settingsDir, ouFolder, sides[i].name, QString::number(sides[i].count)});
        for (QProcess& p : processes) {
            ASSERT_TRUE(p.waitForStarted(10000)) << p.errorString().toStdString();
            while (!p.canReadLine() && p.state() == QProcess::Running)
                p.waitForReadyRead(100);
            // Windows' C runtime ends the line with CR LF.
            ASSERT_EQ(p.readLine().trimmed(), "ready") << p.readAllStandardError().toStdString();
        }
        // Both are told at once, one write after the other; the order alternates between rounds.
        const size_t first = size_t(round % 2);
        for (size_t i : {first, 1 - first}) {
            processes[i].write("close\n");
            processes[i].waitForBytesWritten(1000);
        }
        for (QProcess& p : processes) {
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        }

        const QString servers = storedServers();
        const QByteArray ous = testenv::readAll(QDir(ouFolder).filePath(QStringLiteral("items_ou.dat")));
        const bool serversWhole = servers == sides[0].servers || servers == sides[1].servers;
        const bool ousWhole = ous == sides[0].ous || ous == sides[1].ous;
        EXPECT_TRUE(serversWhole) << "server list of " << servers.size()
                                  << " characters: " << servers.left(80).toStdString() << " ... "
                                  << servers.right(80).toStdString();
        EXPECT_TRUE(ousWhole) << "OU file of " << ous.size() << " bytes: " << ous.left(80).toStdString() << " ... "
                              << ous.right(80).toStdString();
        EXPECT_EQ(QDir(ouFolder).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("items_ou.dat")}))
            << "nothing left beside the file";
        if (!serversWhole || !ousWhole)
            break;
        ++serverWins[servers == sides[0].servers ? 0 : 1];
        ++ouWins[ous == sides[0].ous ? 0 : 1];
    }
    std::printf("last to write the server list: alpha %d, beta %d; the OU file: alpha %d, beta %d\n", serverWins[0],
                serverWins[1], ouWins[0], ouWins[1]);
}

} // namespace
