#ifdef VELMARO_TEST_CORE_ONLY
#include <QCoreApplication>
#else
#include <QApplication>
#endif
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Tests run on the offscreen platform unless the caller chose one, so they need no display. Tests of
// Qt-Core-only libraries get a QCoreApplication instead and link nothing of Qt Gui.
int main(int argc, char** argv)
{
#ifdef VELMARO_TEST_CORE_ONLY
    QCoreApplication app(argc, argv);
#else
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif
    // Settings opened by organisation name land in a folder of this program's own, never in the user's.
    const QTemporaryDir settingsHome;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settingsHome.path());
    // The application data folder (the audit file, the OU list) too.
    const QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
