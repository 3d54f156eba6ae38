// The formats of the remembered lists: the server text in the settings and the OU list file.
#include "locale_encoding.h"
#include "remembered.h"
#include "remembered_lists.h"
#include "test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace remembered;

namespace {

QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << q(item);
    return out;
}

TEST(ServerList, SplitsByTheDelimitedTextRules)
{
    const struct {
        const char* stored;
        QStringList names;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"EX01;EX02", list({"EX01", "EX02"})},
        {"EX01;", list({"EX01", ""})},
        {"EX01 ;", list({"EX01", ""})},
        {"EX01; ", list({"EX01"})}, // the ";" is not the last character
        {";EX01", list({"", "EX01"})},
        {"EX01;;EX02", list({"EX01", "", "EX02"})},
        {";", list({"", ""})},
        {" EX01 ; EX02 ", list({"EX01", "EX02"})},
        {"EX01 EX02", list({"EX01", "EX02"})},
        {"EX01\tEX02\x01"
         "EX03\r\nEX04",
         list({"EX01", "EX02", "EX03", "EX04"})},
        {"\"EX 01\";EX02", list({"EX 01", "EX02"})},
        {"\"EX01;EX02\"", list({"EX01;EX02"})},
        {"\"a\"\"b\"", list({"a\"b"})},
        {"\"\";EX02", list({"", "EX02"})},
        {"\"EX01", list({"EX01"})}, // no closing quote: to the end
        {"\"EX01\"x;EX02", list({"EX01", "x", "EX02"})},
        {"EX\"01", list({"EX\"01"})}, // a quote inside a name is an ordinary character
        {"sërver;サーバー", list({"sërver", "サーバー"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitServerList(q(c.stored)), c.names) << c.stored;
}

TEST(ServerList, JoinsWithoutOuterDelimitersAndReadsBackTheSame)
{
    const struct {
        QStringList names;
        const char* stored;
    } cases[] = {
        {list({"EX01.corp.example.com", "EX02.corp.example.com"}), "EX01.corp.example.com;EX02.corp.example.com"},
        {{}, ""},
        {list({"EX01"}), "EX01"},
        {list({"EX01", ""}), "EX01;"},
        {list({"", "EX01"}), ";EX01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinServerList(c.names), q(c.stored));
        EXPECT_EQ(splitServerList(joinServerList(c.names)), c.names) << c.stored;
    }
}

TEST(ServerList, OnlyATextValueCounts)
{
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Corbinth.conf"));
    const struct {
        const char* what;
        QVariant value;
        QString read;
    } cases[] = {
        {"text", QStringLiteral("EX01;EX02"), QStringLiteral("EX01;EX02")},
        {"empty text", QString(), QString()},
        {"no value", QVariant(), QString()},
        {"a list", QStringList{QStringLiteral("EX01"), QStringLiteral("EX02")}, QString()},
        {"bytes", QByteArray("EX01"), QString()},
        {"a size", QSize(1, 2), QString()},
    };
    for (const auto& c : cases) {
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.clear();
            if (c.value.isValid())
                settings.setValue(QLatin1String(ServerListKey), c.value);
        }
        const QSettings settings(file, QSettings::IniFormat);
        EXPECT_EQ(readServerList(settings), c.read) << c.what;
    }

    QSettings settings(file, QSettings::IniFormat);
    ASSERT_TRUE(writeServerList(settings, QStringLiteral("EX03;EX04")));
    EXPECT_EQ(readServerList(QSettings(file, QSettings::IniFormat)), QStringLiteral("EX03;EX04"));
}

TEST(ServerList, PlatformStoreIsTheOrganisationsOwn)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the registry key is not a file";
#else
    // The test program points the user's settings at a folder of its own.
    ASSERT_TRUE(platform::userServerList()->write(QStringLiteral("EX05;EX06")));
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Corbinth"), QString());
    EXPECT_EQ(QFileInfo(settings.fileName()).fileName(), QStringLiteral("Corbinth.conf"));
    EXPECT_EQ(settings.value(QLatin1String(ServerListKey)), QStringLiteral("EX05;EX06"));
    EXPECT_EQ(platform::userServerList()->read(), QStringLiteral("EX05;EX06"));
#endif
}

const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray Utf16LEBom("\xFF\xFE");
const QByteArray Utf16BEBom("\xFE\xFF");

QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray out;
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

TEST(OuListFile, ReadsLinesAtEveryKindOfBreak)
{
    const struct {
        QByteArray bytes;
        QStringList entries;
    } cases[] = {
        {"", {}},
        {"OU=A\r\nOU=B\r\n", list({"OU=A", "OU=B"})},
        {"OU=A\r\nOU=B", list({"OU=A", "OU=B"})},
        {"OU=A\nOU=B\n", list({"OU=A", "OU=B"})},
        {"OU=A\rOU=B\r", list({"OU=A", "OU=B"})},
        {"\r\n", list({""})},
        {"OU=A\r\n\r\nOU=B\n\n", list({"OU=A", "", "OU=B", ""})},
        {"OU=A\n\rOU=B", list({"OU=A", "", "OU=B"})},
        {"\nOU=A", list({"", "OU=A"})},
    };
    for (const auto& c : cases) {
        const OuListText read = decodeOuList(c.bytes);
        EXPECT_EQ(read.entries, c.entries) << c.bytes.toStdString();
        EXPECT_EQ(read.encoding, TextEncoding::Locale);
    }
}

// A file written with CR LF after every line comes back byte for byte in the encoding it was read with.
TEST(OuListFile, EachEncodingIsReadAndWrittenBackByteForByte)
{
    const QString text = q("OU=Zürich,DC=corp\r\n\r\nOU=Ελλάδα \"x\",DC=corp\r\nOU=東京,DC=corp\r\n");
    const QStringList entries = list({"OU=Zürich,DC=corp", "", "OU=Ελλάδα \"x\",DC=corp", "OU=東京,DC=corp"});
    const struct {
        const char* what;
        QByteArray bytes;
        TextEncoding encoding;
        QStringList entries;
    } cases[] = {
        {"UTF-8", Utf8Bom + text.toUtf8(), TextEncoding::Utf8, entries},
        {"UTF-16 LE", Utf16LEBom + utf16(text, false), TextEncoding::Utf16LE, entries},
        {"UTF-16 BE", Utf16BEBom + utf16(text, true), TextEncoding::Utf16BE, entries},
        // The locale's encoding is UTF-8 here.
        {"locale", text.toUtf8(), TextEncoding::Locale, entries},
        // A second mark is a character of the first line, not a second mark to drop.
        {"UTF-8, two marks",
         Utf8Bom + Utf8Bom + QByteArray("OU=A\r\n"),
         TextEncoding::Utf8,
         {QChar(0xFEFF) + QStringLiteral("OU=A")}},
        {"mark only", Utf8Bom, TextEncoding::Utf8, {}},
    };
    bool localeCaseLeftOut = false;
    for (const auto& c : cases) {
        if (c.encoding == TextEncoding::Locale && !testenv::localeIsUtf8()) {
            localeCaseLeftOut = true;
            continue;
        }
        const OuListText read = decodeOuList(c.bytes);
        EXPECT_EQ(read.encoding, c.encoding) << c.what;
        EXPECT_EQ(read.entries, c.entries) << c.what;
        EXPECT_EQ(encodeOuList(read.entries, read.encoding), c.bytes) << c.what;
    }
    // Other line breaks are written as CR LF, and the last line gets one too.
    EXPECT_EQ(encodeOuList(decodeOuList("OU=A\nOU=B\rOU=C").entries, TextEncoding::Locale),
              QByteArray("OU=A\r\nOU=B\r\nOU=C\r\n"));
    EXPECT_EQ(encodeOuList({}, TextEncoding::Utf16LE), Utf16LEBom);
    if (localeCaseLeftOut)
        GTEST_SKIP() << "the case \"locale\" was left out: " << testenv::NotUtf8LocaleReason;
}

TEST(OuListFile, NameIsFoundWithoutRegardToCase)
{
    const QTemporaryDir dir;
    const QString folder = dir.path();
    EXPECT_EQ(findOuListFile(folder), QString());
    EXPECT_EQ(findOuListFile(QString()), QString());

    QDir(folder).mkdir(QStringLiteral("items_ou.dat.d"));
    QDir(folder).mkdir(QStringLiteral("ITEMS_OU.DAT")); // a folder is not the file
    EXPECT_EQ(findOuListFile(folder), QString());
    QDir(folder).rmdir(QStringLiteral("ITEMS_OU.DAT"));

    testenv::writeAll(dir.filePath(QStringLiteral("Items_OU.dat")), "OU=A\r\n");
#ifdef Q_OS_WIN // the exact name finds the file in any spelling, and names it as asked
    EXPECT_EQ(findOuListFile(folder).compare(dir.filePath(QStringLiteral("Items_OU.dat")), Qt::CaseInsensitive), 0);
#else
    EXPECT_EQ(findOuListFile(folder), dir.filePath(QStringLiteral("Items_OU.dat")));
#endif
#ifdef Q_OS_WIN
    GTEST_SKIP() << "two names that differ only in case are one file on Windows, so the exact name's precedence "
                    "cannot be set up";
#endif
    // Where names differ only in case, the exact one is the file.
    testenv::writeAll(dir.filePath(QStringLiteral("items_ou.dat")), "OU=B\r\n");
    EXPECT_EQ(findOuListFile(folder), dir.filePath(QStringLiteral("items_ou.dat")));
}

TEST(OuListFile, WritesInPlaceOfTheOldFileOrNotAtAll)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/items_ou.dat"));
    EXPECT_EQ(writeOuListFile(path, list({"OU=A", "OU=B"}), TextEncoding::Utf16BE), std::nullopt);
    EXPECT_EQ(testenv::readAll(path), Utf16BEBom + utf16(QStringLiteral("OU=A\r\nOU=B\r\n"), true));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("new"))).entryList(QDir::Files),
              QStringList{QStringLiteral("items_ou.dat")});

    const OuFileRead read = readOuListFile(path);
    EXPECT_TRUE(read.error.isEmpty());
    EXPECT_EQ(read.list.entries, list({"OU=A", "OU=B"}));
    EXPECT_FALSE(readOuListFile(dir.filePath(QStringLiteral("none.dat"))).error.isEmpty());

    // A folder that cannot be made: the reason comes back and nothing is written.
    testenv::writeAll(dir.filePath(QStringLiteral("plain")), "x");
    const std::optional<QString> reason =
        writeOuListFile(dir.filePath(QStringLiteral("plain/items_ou.dat")), list({"OU=A", "OU=B"}), TextEncoding::Utf8);
    ASSERT_TRUE(reason.has_value());
    EXPECT_FALSE(reason->isEmpty());
    EXPECT_EQ(testenv::readAll(dir.filePath(QStringLiteral("plain"))), QByteArray("x"));
}

} // namespace
