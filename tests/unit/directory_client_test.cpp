#include "directory_client.h"

#include <gtest/gtest.h>

namespace {

TEST(AdDistinguishedName, UpperCaseTypesAndBackslashEscapes)
{
    using platform::DnAva;
    using platform::DnRdn;
    const QList<DnRdn> rdns{
        DnRdn{DnAva{QStringLiteral("ou"), QStringLiteral("O'Brien \"Quoted\" $Team")}},
        DnRdn{DnAva{QStringLiteral("ou"), QStringLiteral("Smith, Jones")}},
        DnRdn{DnAva{QStringLiteral("cn"), QStringLiteral("a")}, DnAva{QStringLiteral("uid"), QStringLiteral("b")}},
        DnRdn{DnAva{QStringLiteral("dc"), QStringLiteral("corp")}}};
    EXPECT_EQ(platform::adDistinguishedName(rdns),
              QStringLiteral("OU=O'Brien \\\"Quoted\\\" $Team,OU=Smith\\, Jones,CN=a+UID=b,DC=corp"));
    EXPECT_EQ(platform::adDistinguishedName({}), QString());
}

TEST(AdDistinguishedName, ValueEscaping)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("plain name"), QStringLiteral("plain name")},
        {QStringLiteral("a,b+c\"d\\e<f>g;h=i"), QStringLiteral("a\\,b\\+c\\\"d\\\\e\\<f\\>g\\;h\\=i")},
        {QStringLiteral("#1 in#side"), QStringLiteral("\\#1 in#side")},
        {QStringLiteral(" padded "), QStringLiteral("\\ padded\\ ")},
        {QStringLiteral("line\nbreak\r"), QStringLiteral("line\\0Abreak\\0D")},
        {QStringLiteral("Åsa / Ørsted"), QStringLiteral("Åsa / Ørsted")},
        {QStringLiteral(" "), QStringLiteral("\\ ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::adEscapeDnValue(c.in), c.out) << c.in.toStdString();
}

} // namespace
