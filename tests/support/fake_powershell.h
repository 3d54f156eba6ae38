#pragma once

// A stand-in for PowerShell on the search path: a shell script named pwsh with the given body. The
// console starts it as `pwsh -NoProfile -NonInteractive -File <script>`, so "$4" is the script's path and
// "$(dirname "$4")" the run's folder.
#include "test_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

// Windows starts powershell.exe by CreateProcess, which runs no shell script; a test that needs this
// stand-in starts with SKIP_WITHOUT_FAKE_POWERSHELL() and is skipped there, saying why.
#ifdef Q_OS_WIN
#define SKIP_WITHOUT_FAKE_POWERSHELL()                                                                                 \
    GTEST_SKIP() << "its PowerShell stand-in is a POSIX shell script named pwsh; Windows starts powershell.exe "       \
                    "through CreateProcess, which cannot run a shell script"
#else
#define SKIP_WITHOUT_FAKE_POWERSHELL() static_cast<void>(0)
#endif

class FakePowerShell {
public:
    explicit FakePowerShell(const QByteArray& body)
    {
        const QString program = m_dir.filePath(QStringLiteral("pwsh"));
        testenv::writeAll(program, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_path.emplace("PATH", m_dir.path() + u':' + qEnvironmentVariable("PATH"));
    }

private:
    QTemporaryDir m_dir;
    std::optional<testenv::ScopedEnv> m_path;
};
