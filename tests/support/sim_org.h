#pragma once

#include "test_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// The simulated Exchange organisation for one test: a private copy of the fixture organisation as
// the state, a fresh journal, the PowerShell stand-ins first on PATH, a private TMP, a HOME
// without a PowerShell profile and private file servers (EXCHANGE_SIM_SHARES) with one empty
// share, \\fs01\pst.
class SimOrg {
public:
    explicit SimOrg(const QString& organisation = QStringLiteral("fixture.json"));

    // The fixture organisation plus the OU LargeOuDn ("Bulk") with 1,500 mailboxes, 1,200 of them
    // with a move request: more than Get-Mailbox and Get-MoveRequest return without -ResultSize.
    // Written at test time by "tools/exchange-sim/gen-org --large-ou <state file>".
    struct LargeOu {};
    explicit SimOrg(LargeOu);
    // Replaces this organisation's state by that one.
    void useLargeOu() const;
    static inline const QString LargeOuDn = QStringLiteral("OU=Bulk,DC=corp,DC=example,DC=com");
    static constexpr int LargeOuMailboxes = 1500;
    static constexpr int LargeOuMoveRequests = 1200;
    // The fixture organisation plus an Exchange 2010 server (EXSRV10, "Version 14.3 (Build 123.4)")
    // with DB10 and DB11, and Walter Legacy's (wlegacy) completed move request from DB10 to DB11.
    // Written by "tools/exchange-sim/gen-org --exchange2010 <state file>".
    struct Exchange2010 {};
    explicit SimOrg(Exchange2010);
    // Replaces this organisation's state by that one.
    void useExchange2010() const;
    ~SimOrg();

    QString statePath() const;
    QString journalPath() const;
    QString tmpPath() const;
    // The folder that stands for the file servers: \\host\share\file is <sharesPath>/host/share/file.
    QString sharesPath() const;

    // Every cmdlet call so far, in order: {"cmdlet": ..., "parameters": {...}}.
    QJsonArray journal() const;
    // The calls of one cmdlet.
    QJsonArray calls(const QString& cmdlet) const;
    QJsonObject state() const;
    // The GUID of the mailbox with this alias in the current state; empty when there is none.
    QString mailboxGuid(const QString& alias) const;
    void clearJournal() const;

private:
    void setUpEnvironment();

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<testenv::ScopedEnv>> m_env;
};
