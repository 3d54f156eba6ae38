#pragma once

// What a main-window test hands the window: scripted boxes, a run service, and a directory that
// answers from the test (by default: nothing found) unless the test asks for the real one. The
// remembered lists live in a folder of this object's own, never in the user's settings.
#include "run_service.h"
#include "scripted_dialogs.h"
#include "services.h"

#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>

struct FormServices {
    ScriptedDialogs dialogs;
    runs::RunService runs;
    std::function<directory::Result(const QString&, const QString&)> directory = [](const QString&, const QString&) {
        return directory::Result{};
    };
    QString userPrincipalName = QStringLiteral("jsmith@corp.example.com");
    // None, as on Linux: the domain comes from the principal name.
    QString userDnsDomainName;
    QString programDir = QStringLiteral("/nonexistent/velmaro-program");
    QTemporaryDir home;
    // The settings file that stands for the user's settings, and the OU list folders.
    QString settingsFile = home.filePath(QStringLiteral("Corbinth.conf"));
    QString ouListFolder = home.filePath(QStringLiteral("data"));
    QString portableOuListFolder;
    // The audit file, in this object's own stand-in for the application data folder.
    QString auditFile = home.filePath(QStringLiteral("appdata/audit.jsonl"));

    std::function<std::unique_ptr<remembered::ServerListStore>()> settings()
    {
        return [file = settingsFile] {
            return std::make_unique<remembered::SettingsServerList>(
                std::make_unique<QSettings>(file, QSettings::IniFormat));
        };
    }
    // The fixture organisation's servers, as the directory would list them.
    void useFixtureServers()
    {
        directory = [](const QString&, const QString&) {
            directory::Result result;
            for (const char* name : {"EXSRV01", "EXSRV02", "EXSRV03"}) {
                directory::Row row;
                row.columns.insert(QStringLiteral("name"), QString::fromLatin1(name));
                result.rows.push_back(row);
            }
            return result;
        };
    }

    Services services()
    {
        return Services{dialogs,           runs,       directory,    userPrincipalName,
                        programDir,        settings(), ouListFolder, portableOuListFolder,
                        userDnsDomainName, auditFile};
    }
    // The platform's own directory client and signed-in user, for tests against slapd.
    Services platform()
    {
        Services s = platformServices(dialogs, runs);
        s.settings = settings();
        s.ouListFolder = ouListFolder;
        s.portableOuListFolder = portableOuListFolder;
        s.auditFile = auditFile;
        return s;
    }
};
