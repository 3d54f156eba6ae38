// The OU list the main window writes at close, and a write that fails. No directory is asked.
#include "remembered_lists_window.h"
#include "tform1.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

const QByteArray Utf16BEBom("\xFE\xFF");

TEST_F(RememberedLists, CloseWritesTheOuFileOnlyWithTwoOrMoreEntries)
{
    storeServers(QStringLiteral("EXSRV01.corp.example.com"));
    const QByteArray utf16 =
        Utf16BEBom + QByteArray(QStringEncoder(QStringConverter::Utf16BE)(u"OU=A\r\n\r\nOU=B\r\n"));
    const struct {
        const char* what;
        std::optional<QByteArray> before; // the file at start, if any
        QStringList added;                // entries the run adds to the OU box
        std::optional<QByteArray> after;
    } cases[] = {
        {"a new list from the directory",
         std::nullopt,
         {QStringLiteral("OU=A,DC=corp"), QStringLiteral("OU=B,DC=corp")},
         QByteArray("OU=A,DC=corp\r\nOU=B,DC=corp\r\n")},
        {"one entry, no file", std::nullopt, {QStringLiteral("OU=A,DC=corp")}, std::nullopt},
        {"one entry, an earlier file", QByteArray("OU=A,DC=corp\n"), {}, QByteArray("OU=A,DC=corp\n")},
        {"an empty file", QByteArray(), {}, QByteArray()},
        {"UTF-16 BE with an empty line", utf16, {}, utf16},
        {"line breaks made CR LF",
         QByteArray("\xEF\xBB\xBFOU=A\nOU=B\rOU=C"),
         {},
         QByteArray("\xEF\xBB\xBFOU=A\r\nOU=B\r\nOU=C\r\n")},
    };
    for (const auto& c : cases) {
        QDir(fs.ouListFolder).removeRecursively();
        if (c.before)
            writeOuFile(ouFile(), *c.before);
        {
            TForm1 form(services());
            form.show();
            form.CBOU->addItems(c.added);
            EXPECT_TRUE(form.close()) << c.what;
        }
        ASSERT_EQ(QFile::exists(ouFile()), c.after.has_value()) << c.what;
        if (c.after) {
            EXPECT_EQ(testenv::readAll(ouFile()), *c.after) << c.what;
        }
        EXPECT_EQ(QDir(fs.ouListFolder).entryList(QDir::Files | QDir::Hidden).size(), c.after ? 1 : 0)
            << c.what << ": nothing left beside the file";
    }
    EXPECT_TRUE(fs.dialogs.shown().isEmpty());
}

// A file that cannot be written lets the window close, says so once, and leaves the old file whole.
TEST_F(RememberedLists, AFailedOuWriteIsReportedOnceAndKeepsTheOldFile)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "its write fails through a folder without write permission or a file size limit; Windows "
                    "honours neither the read-only attribute on a folder nor has such a limit";
#endif
    storeServers(QStringLiteral("EXSRV01.corp.example.com"));
    const QByteArray old("OU=A,DC=corp\r\nOU=B,DC=corp\r\n");
    enum class Cause { ReadOnlyFolder, FileSizeLimit };
    for (const Cause cause : {Cause::ReadOnlyFolder, Cause::FileSizeLimit}) {
        if (cause == Cause::ReadOnlyFolder && runningAsRoot())
            continue; // the superuser writes into any folder; the size limit binds it too
#ifndef Q_OS_UNIX
        if (cause == Cause::FileSizeLimit)
            continue;
#endif
        fs.dialogs.clear();
        QDir(fs.ouListFolder).removeRecursively();
        writeOuFile(ouFile(), old);

        TForm1 form(services());
        form.show();
        // First, so that even the part that fits differs from the old file.
        form.CBOU->insertItem(0, QStringLiteral("OU=C,DC=corp"));

        bool closed = false;
        if (cause == Cause::ReadOnlyFolder) {
            const auto rx = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
            ASSERT_TRUE(QFile::setPermissions(fs.ouListFolder, rx));
            closed = form.close();
            QFile::setPermissions(fs.ouListFolder, rx | QFileDevice::WriteOwner);
        } else {
#ifdef Q_OS_UNIX
            // Nothing longer than the old file can be written; the signal would end the test program.
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = saved;
            limit.rlim_cur = rlim_t(old.size());
            setrlimit(RLIMIT_FSIZE, &limit);
            closed = form.close();
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
#endif
        }
        EXPECT_TRUE(closed);
        EXPECT_FALSE(form.isVisible());
        const QStringList warnings = fs.dialogs.texts(QStringLiteral("warning"));
        EXPECT_EQ(fs.dialogs.shown().size(), 1);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("The OU list could not be saved to ") +
                                                QDir::toNativeSeparators(ouFile()) + QStringLiteral(":\n")))
            << warnings.first().toStdString();
        EXPECT_GT(warnings.first().size(), (QStringLiteral("The OU list could not be saved to ") +
                                            QDir::toNativeSeparators(ouFile()) + QStringLiteral(":\n"))
                                               .size())
            << "the reason follows";
        EXPECT_EQ(testenv::readAll(ouFile()), old);
        EXPECT_EQ(QDir(fs.ouListFolder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("items_ou.dat")});
        // The server list does not depend on the file.
        EXPECT_EQ(storedServers().toString(), QStringLiteral("EXSRV01.corp.example.com"));
    }
}

} // namespace
