#pragma once

#include "test_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// The simulated Exchange organisation for one test: a private copy of the fixture organisation as
// the state, a fresh journal, the PowerShell stand-ins first on PATH and a private TMP.
class SimOrg {
public:
    explicit SimOrg(const QString& organisation = QStringLiteral("fixture.json"));
    ~SimOrg();

    QString statePath() const;
    QString journalPath() const;
    QString tmpPath() const;

    // Every cmdlet call so far, in order: {"cmdlet": ..., "parameters": {...}}.
    QJsonArray journal() const;
    // The calls of one cmdlet.
    QJsonArray calls(const QString& cmdlet) const;
    QJsonObject state() const;
    void clearJournal() const;

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<testenv::ScopedEnv>> m_env;
};
