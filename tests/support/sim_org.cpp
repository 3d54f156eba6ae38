#include "sim_org.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <stdexcept>

SimOrg::SimOrg(const QString& organisation)
{
    const QString source = testenv::sourceDir() + QStringLiteral("/tools/exchange-sim/orgs/") + organisation;
    if (!QFile::copy(source, statePath()))
        throw std::runtime_error("cannot copy the simulated organisation");
    QFile::setPermissions(statePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    setUpEnvironment();
}

SimOrg::SimOrg(LargeOu)
{
    useLargeOu();
    setUpEnvironment();
}

void SimOrg::useLargeOu() const
{
    QProcess gen;
    gen.start(testenv::sourceDir() + QStringLiteral("/tools/exchange-sim/gen-org"),
              {QStringLiteral("--large-ou"), statePath()});
    if (!gen.waitForFinished(600000) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
        throw std::runtime_error("gen-org --large-ou failed: " + gen.readAllStandardError().toStdString());
}

SimOrg::SimOrg(Exchange2010)
{
    useExchange2010();
    setUpEnvironment();
}

void SimOrg::useExchange2010() const
{
    QProcess gen;
    gen.start(testenv::sourceDir() + QStringLiteral("/tools/exchange-sim/gen-org"),
              {QStringLiteral("--exchange2010"), statePath()});
    if (!gen.waitForFinished(600000) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
        throw std::runtime_error("gen-org --exchange2010 failed: " + gen.readAllStandardError().toStdString());
}

void SimOrg::setUpEnvironment()
{
    QDir().mkpath(tmpPath());
    QDir().mkpath(sharesPath() + QStringLiteral("/fs01/pst"));
    m_env.push_back(std::make_unique<testenv::ScopedEnv>("EXCHANGE_SIM_SHARES", sharesPath()));
    const QString bin = testenv::sourceDir() + QStringLiteral("/tools/exchange-sim/bin");
    m_env.push_back(std::make_unique<testenv::ScopedEnv>("EXCHANGE_SIM_STATE", statePath()));
    m_env.push_back(std::make_unique<testenv::ScopedEnv>("EXCHANGE_SIM_JOURNAL", journalPath()));
    m_env.push_back(std::make_unique<testenv::ScopedEnv>("TMP", tmpPath()));
    m_env.push_back(std::make_unique<testenv::ScopedEnv>("PATH", bin + u':' + qEnvironmentVariable("PATH")));
    // PowerShell runs the profile of the environment it starts in; the tests' environment has none.
    // Shared by the test programs, so the engine's module cache there is built once.
    const QString home = testenv::binaryDir() + QStringLiteral("/sim-home");
    QDir().mkpath(home);
    m_env.push_back(std::make_unique<testenv::ScopedEnv>("HOME", home));
    m_env.push_back(std::make_unique<testenv::ScopedEnv>("XDG_CONFIG_HOME", std::nullopt));
}

SimOrg::~SimOrg() = default;

QString SimOrg::statePath() const
{
    return m_dir.filePath(QStringLiteral("state.json"));
}
QString SimOrg::journalPath() const
{
    return m_dir.filePath(QStringLiteral("journal.jsonl"));
}
QString SimOrg::tmpPath() const
{
    return m_dir.filePath(QStringLiteral("tmp"));
}

QString SimOrg::sharesPath() const
{
    return m_dir.filePath(QStringLiteral("shares"));
}

QJsonArray SimOrg::journal() const
{
    QJsonArray out;
    const QByteArray all = testenv::readAll(journalPath());
    for (const QByteArray& line : all.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

QJsonArray SimOrg::calls(const QString& cmdlet) const
{
    QJsonArray out;
    for (const auto& entry : journal())
        if (entry.toObject().value(QStringLiteral("cmdlet")).toString().compare(cmdlet, Qt::CaseInsensitive) == 0)
            out.append(entry);
    return out;
}

QJsonObject SimOrg::state() const
{
    return QJsonDocument::fromJson(testenv::readAll(statePath())).object();
}

QString SimOrg::mailboxGuid(const QString& alias) const
{
    for (const QJsonValue& m : state().value(QStringLiteral("mailboxes")).toArray())
        if (m.toObject().value(QStringLiteral("alias")).toString() == alias)
            return m.toObject().value(QStringLiteral("guid")).toString();
    return {};
}

void SimOrg::clearJournal() const
{
    QFile::remove(journalPath());
}
