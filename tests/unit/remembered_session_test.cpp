// One window's session of the remembered lists: where the OU file is looked for and written back,
// in which encoding, when nothing is written, and the server text through the settings store.
#include "remembered_session.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using remembered::Session;

namespace {

const QStringList Ous = {QStringLiteral("OU=Sales,DC=corp,DC=example,DC=com"),
                         QStringLiteral("OU=Staff,DC=corp,DC=example,DC=com")};

class RememberedSession : public ::testing::Test {
protected:
    QString portable() const { return dir.filePath(QStringLiteral("portable")); }
    QString folder() const { return dir.filePath(QStringLiteral("folder")); }
    Session session() const { return Session(nullptr, folder(), portable()); }
    static QString fileIn(const QString& folder, const char* name = remembered::OuListFileName)
    {
        return QDir(folder).filePath(QLatin1String(name));
    }
    void plant(const QString& path, const QStringList& entries, remembered::TextEncoding encoding) const
    {
        QDir().mkpath(QFileInfo(path).path());
        testenv::writeAll(path, remembered::encodeOuList(entries, encoding));
    }

    QTemporaryDir dir;
};

TEST_F(RememberedSession, TheOuFileIsReadWhereFoundAndWrittenBackThereInItsEncoding)
{
    using remembered::TextEncoding;
    const QStringList portableList = {QStringLiteral("OU=Portable,DC=corp")};
    const QStringList folderList = {QStringLiteral("OU=Installed,DC=corp")};
    const struct {
        const char* name;
        bool inPortable, inFolder;
        const char* fileName; // as the file is named on disk
        TextEncoding encoding;
        QStringList loaded; // empty: nothing loaded
        bool writesPortable;
    } cases[] = {
        {"portable folder only", true, false, "items_ou.dat", TextEncoding::Utf16LE, portableList, true},
        {"OU folder only", false, true, "items_ou.dat", TextEncoding::Utf8, folderList, false},
        {"both: the portable one wins", true, true, "items_ou.dat", TextEncoding::Utf16BE, portableList, true},
        {"name in other case", false, true, "ITEMS_OU.DAT", TextEncoding::Utf16LE, folderList, false},
        {"none: written into the OU folder", false, false, "items_ou.dat", TextEncoding::Locale, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(portable()).removeRecursively();
        QDir(folder()).removeRecursively();
        if (c.inPortable)
            plant(fileIn(portable(), c.fileName), portableList, c.encoding);
        if (c.inFolder)
            plant(fileIn(folder(), c.fileName), folderList, c.encoding);

        Session s = session();
        const std::optional<QStringList> loaded = s.loadOuList();
        EXPECT_EQ(loaded.value_or(QStringList()), c.loaded);
        EXPECT_EQ(loaded.has_value(), !c.loaded.isEmpty());

        EXPECT_FALSE(s.saveOuList(Ous).has_value());
        const QString written = fileIn(c.writesPortable ? portable() : folder(),
                                       c.inPortable || c.inFolder ? c.fileName : remembered::OuListFileName);
        EXPECT_EQ(testenv::readAll(written), remembered::encodeOuList(Ous, c.encoding));
        // The other place is left as it was.
        if (c.writesPortable && c.inFolder) {
            EXPECT_EQ(remembered::decodeOuList(testenv::readAll(fileIn(folder(), c.fileName))).entries, folderList);
        }
        if (!c.writesPortable) {
            EXPECT_FALSE(QFileInfo::exists(portable()));
        }
    }
}

TEST_F(RememberedSession, OneOuOrNoneWritesNothing)
{
    Session none = session();
    EXPECT_FALSE(none.loadOuList().has_value());
    EXPECT_FALSE(none.saveOuList({QStringLiteral("OU=Only,DC=corp")}).has_value());
    EXPECT_FALSE(QFileInfo::exists(fileIn(folder())));

    plant(fileIn(folder()), Ous, remembered::TextEncoding::Utf8);
    Session found = session();
    ASSERT_TRUE(found.loadOuList().has_value());
    EXPECT_FALSE(found.saveOuList({}).has_value());
    EXPECT_EQ(testenv::readAll(fileIn(folder())), remembered::encodeOuList(Ous, remembered::TextEncoding::Utf8));
}

TEST_F(RememberedSession, AFailedWriteGivesThePathAndTheReason)
{
    // The OU folder's place is taken by a file, so the folder cannot be made.
    testenv::writeAll(folder(), "not a folder");
    Session s = session();
    const std::optional<Session::SaveFailure> failed = s.saveOuList(Ous);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->path, fileIn(folder()));
    EXPECT_FALSE(failed->reason.isEmpty());
}

TEST(SaveRetry, OnlyContentionIsTriedAgainForAboutASecond)
{
    using std::chrono::milliseconds;
    const QString busy = QStringLiteral("busy"), full = QStringLiteral("disk full");
    const std::vector<milliseconds> all = remembered::SaveRetry::defaultPauses();
    milliseconds total{0};
    for (milliseconds m : all)
        total += m;
    EXPECT_GE(total, milliseconds(900));
    EXPECT_LE(total, milliseconds(1500));

    const struct {
        const char* name;
        std::vector<std::optional<QString>> outcomes; // the writer's answers in turn; the last repeats
        bool classifies;
        int writes;
        std::optional<QString> result;
    } cases[] = {
        {"written at once", {std::nullopt}, true, 1, std::nullopt},
        {"held twice, then written", {busy, busy, std::nullopt}, true, 3, std::nullopt},
        {"held throughout: the last reason", {busy}, true, int(all.size()) + 1, busy},
        {"held, then another failure: not tried again", {busy, full}, true, 2, full},
        {"another failure at once", {full}, true, 1, full},
        {"no classifier: nothing is retried", {busy}, false, 1, busy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int writes = 0;
        std::vector<milliseconds> waited;
        const remembered::SaveRetry retry{
            c.classifies ? std::function<bool(const QString&)>([&](const QString& r) { return r == busy; }) : nullptr,
            [&](milliseconds m) { waited.push_back(m); }};
        const auto write = [&] { return c.outcomes[std::min<size_t>(size_t(writes++), c.outcomes.size() - 1)]; };
        EXPECT_EQ(remembered::writeWithRetry(write, retry), c.result);
        EXPECT_EQ(writes, c.writes);
        // One wait before each further try, in the given order.
        EXPECT_EQ(waited, std::vector<milliseconds>(all.begin(), all.begin() + (c.writes - 1)));
    }
}

TEST_F(RememberedSession, AnOuSaveThatMeetsContentionIsWrittenOnceItClears)
{
    // The OU folder's place is held by a file until the second wait, when the "other process" lets go.
    testenv::writeAll(folder(), "held");
    int waits = 0;
    QStringList reasons;
    Session s(nullptr, folder(), portable(),
              remembered::SaveRetry{[&](const QString& reason) {
                                        reasons << reason;
                                        return true;
                                    },
                                    [&](std::chrono::milliseconds) {
                                        if (++waits == 2)
                                            QFile::remove(folder());
                                    }});
    EXPECT_FALSE(s.saveOuList(Ous).has_value());
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(reasons.size(), 2);
    EXPECT_EQ(testenv::readAll(fileIn(folder())), remembered::encodeOuList(Ous, remembered::TextEncoding::Locale));
}

TEST_F(RememberedSession, TheServerTextGoesThroughTheSettingsStore)
{
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    const Session s(
        [file] {
            return std::make_unique<remembered::SettingsServerList>(
                std::make_unique<QSettings>(file, QSettings::IniFormat));
        },
        folder(), portable());
    EXPECT_EQ(s.loadServerList(), QString());
    EXPECT_FALSE(QFileInfo::exists(file)) << "reading creates no store";
    s.saveServerList(QStringLiteral("EX01;\"EX 02\""));
    EXPECT_EQ(s.loadServerList(), QStringLiteral("EX01;\"EX 02\""));
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(QLatin1String(remembered::ServerListKey)).toString(),
              QStringLiteral("EX01;\"EX 02\""));

    // Without a store nothing is read or kept.
    const Session none(nullptr, folder(), portable());
    EXPECT_EQ(none.loadServerList(), QString());
    none.saveServerList(QStringLiteral("EX01"));
}

} // namespace
