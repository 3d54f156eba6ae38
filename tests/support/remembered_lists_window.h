#pragma once

// The main window on remembered lists of a test's own (the settings file and OU folders of a
// FormServices), with the platform's directory client and signed-in user.
#include "form_services.h"
#include "test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

inline bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

class RememberedLists : public ::testing::Test {
protected:
    // The real directory and signed-in user, with every query counted by kind.
    Services services()
    {
        Services s = fs.platform();
        s.directory = [this, real = s.directory](const QString& query, const QString& domain) {
            (query.contains(QStringLiteral("organizationalUnit")) ? ouQueries : serverSearches)++;
            return real(query, domain);
        };
        return s;
    }
    void storeServers(const QVariant& value)
    {
        QSettings settings(fs.settingsFile, QSettings::IniFormat);
        settings.clear();
        if (value.isValid())
            settings.setValue(QStringLiteral("ExchangeServers"), value);
    }
    QVariant storedServers() const
    {
        return QSettings(fs.settingsFile, QSettings::IniFormat).value(QStringLiteral("ExchangeServers"));
    }
    QString ouFile() const { return QDir(fs.ouListFolder).filePath(QStringLiteral("items_ou.dat")); }
    void writeOuFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        testenv::writeAll(path, bytes);
    }

    FormServices fs;
    int serverSearches = 0;
    int ouQueries = 0;
};
