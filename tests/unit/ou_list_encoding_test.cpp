// The OU list file's encoding when it was found without a byte-order mark: the code page keeps the
// list only when it holds every character; otherwise UTF-8 with its mark, so nothing turns to "?".
// Latin-1 stands for an ANSI code page without Cyrillic (Windows-1252).
#include "remembered_lists.h"

#include <gtest/gtest.h>

using namespace remembered;

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

TEST(OuListEncoding, ACodePageWithoutTheCharactersGivesUtf8WithItsMark)
{
    const QStringList entries{QStringLiteral("OU=Zo\u00eb,DC=corp,DC=example,DC=com"),
                              QStringLiteral("OU=\u041F\u0440\u043E\u0434\u0430\u0436\u0438,DC=corp,DC=example,DC=com"),
                              QString()};
    const QByteArray bytes = encodeOuList(entries, TextEncoding::Locale, QStringConverter::Latin1);
    EXPECT_TRUE(bytes.startsWith(Utf8Bom)) << bytes.toStdString();
    EXPECT_EQ(bytes.sliced(Utf8Bom.size()), (entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());

    // Read back under the same code page: every character, and the next write keeps UTF-8.
    const OuListText back = decodeOuList(bytes, QStringConverter::Latin1);
    EXPECT_EQ(back.entries, entries);
    EXPECT_EQ(back.encoding, TextEncoding::Utf8);
    EXPECT_EQ(encodeOuList(back.entries, back.encoding, QStringConverter::Latin1), bytes);
}

TEST(OuListEncoding, ACodePageThatHoldsEveryCharacterIsKeptWithoutAMark)
{
    const QStringList entries{QStringLiteral("OU=Zo\u00eb,DC=corp,DC=example,DC=com"), QStringLiteral("OU=Sales")};
    const QByteArray bytes = encodeOuList(entries, TextEncoding::Locale, QStringConverter::Latin1);
    EXPECT_EQ(bytes, QByteArray("OU=Zo\xEB,DC=corp,DC=example,DC=com\r\nOU=Sales\r\n"));
    const OuListText back = decodeOuList(bytes, QStringConverter::Latin1);
    EXPECT_EQ(back.entries, entries);
    EXPECT_EQ(back.encoding, TextEncoding::Locale);
}

} // namespace
