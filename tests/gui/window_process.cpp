// One console window in a process of its own, for the tests that run two at once. It shows the real
// main window with the server list store under SETTINGS_DIR and the OU list file in OU_FOLDER, puts
// the lists named NAME in its boxes, writes "ready" and closes the window when a line arrives on
// standard input. Exit status 0 when the close showed no box, 1 when it did (the box goes to
// standard error), 2 on wrong arguments.
#include "dialogs.h"
#include "remembered.h"
#include "run_service.h"
#include "services.h"
#include "tform1.h"
#include "window_lists.h"

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

// Every box the window shows goes to standard error; none is expected.
class ReportedDialogs final : public Dialogs {
public:
    void error(const QString& text) override { report("error", text); }
    void warning(const QString& text) override { report("warning", text); }
    void information(const QString& text) override { report("information", text); }
    RunAnswer confirmRun(const RunConfirmation& confirmation) override
    {
        report("confirm", confirmation.text);
        return RunAnswer::Cancel;
    }
    std::optional<QString> inputBox(const QString&, const QString& prompt, const QString&) override
    {
        report("input", prompt);
        return std::nullopt;
    }
    std::optional<QString> saveFileName(const QString&, const QString& proposedPath, const QString&,
                                        QString* = nullptr) override
    {
        report("save", proposedPath);
        return std::nullopt;
    }
    bool watching = false;
    int shown = 0;

private:
    void report(const char* kind, const QString& text)
    {
        if (!watching)
            return;
        ++shown;
        std::fprintf(stderr, "%s: %s\n", kind, qPrintable(text));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fputs("usage: velmaro_window_process SETTINGS_DIR OU_FOLDER NAME COUNT\n", stderr);
        return 2;
    }
    // The platform's own store of the server list, in the folder given.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, args[1]);

    ReportedDialogs dialogs;
    runs::RunService runs;
    const Services services{dialogs, runs, [](const QString&, const QString&) { return directory::Result{}; },
                            QString(), QStringLiteral("/nonexistent/velmaro-program"), &platform::userServerList,
                            args[2], QString(), QString(),
                            // No action runs here, so no audit record is written.
                            QString()};
    TForm1 form(services);
    form.show();
    form.ComboBox1->clear();
    form.ComboBox1->addItems(windowlists::servers(args[3], args[4].toInt()));
    form.CBOU->clear();
    form.CBOU->addItems(windowlists::ous(args[3], args[4].toInt()));
    dialogs.watching = true;

    // A thread waits for the line: Windows has no notifier on a pipe.
    std::thread input([&form] {
        int c;
        while ((c = std::getchar()) != EOF && c != '\n') {
        }
        // The last window: the loop ends.
        QMetaObject::invokeMethod(
            &form, [&form] { form.close(); }, Qt::QueuedConnection);
    });
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    QApplication::exec();
    input.join();

    return dialogs.shown == 0 ? 0 : 1;
}
