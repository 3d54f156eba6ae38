// The list separator of Save as CSV's Excel form where the system has no setting of its own (Unix):
// from the locale's decimal separator, as Qt's locale data gives it.
#include "list_separator.h"

#include <gtest/gtest.h>

namespace {

TEST(ListSeparator, FollowsTheDecimalSeparator)
{
    const struct {
        const char* locale;
        const char* separator;
    } cases[] = {
        {"en_US", ","}, {"en_GB", ","}, {"ja_JP", ","}, {"de_CH", ","}, // decimal point
        {"de_DE", ";"}, {"fr_FR", ";"}, {"pt_BR", ";"}, {"ru_RU", ";"}, // decimal comma
        {"C", ","},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::listSeparatorFor(QLocale(QString::fromLatin1(c.locale))), QString::fromLatin1(c.separator))
            << c.locale << " (decimal " << QLocale(QString::fromLatin1(c.locale)).decimalPoint().toStdString() << ")";
}

} // namespace
