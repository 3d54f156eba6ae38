#include "quoting.h"

#include <gtest/gtest.h>

namespace {

TEST(Quoting, DoubleQuotedPiecesEscapeEveryCharacterPowerShellExpandsThere)
{
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("OU=Sales,DC=corp,DC=example,DC=com"), QStringLiteral("OU=Sales,DC=corp,DC=example,DC=com")},
        {QStringLiteral("$(Remove-Item C:\\)"), QStringLiteral("`$(Remove-Item C:\\)")},
        {QStringLiteral("a\"b"), QStringLiteral("a`\"b")},
        {QStringLiteral("tick`"), QStringLiteral("tick``")},
        {QString::fromUtf8("“curly” „low“"), QString::fromUtf8("`“curly`” `„low`“")},
        {QStringLiteral("O'Brien; x"), QStringLiteral("O'Brien; x")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quoting::escapeDoubleQuoted(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(quoting::doubleQuoted(QStringLiteral("$x")), QStringLiteral("\"`$x\""));
}

TEST(Quoting, SingleQuotedPiecesDoubleEverySingleQuoteKind)
{
    EXPECT_EQ(quoting::escapeSingleQuoted(QString::fromUtf8("O'Neil ‘a’ ‚b‛ $x")),
              QString::fromUtf8("O''Neil ‘‘a’’ ‚‚b‛‛ $x"));
}

TEST(Quoting, HostNames)
{
    for (const char* ok : {"EXSRV01", "exsrv01.corp.example.com", "ex_01-b.local"})
        EXPECT_TRUE(quoting::isHostName(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"", "ex 01", "ex01;calc", "a$(b)", "srv/powershell?x", "srv\"x", "srv\r\nx", "ex:80"})
        EXPECT_FALSE(quoting::isHostName(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(quoting::isHostName(QString::fromUtf8("sérvér")));
}

} // namespace
