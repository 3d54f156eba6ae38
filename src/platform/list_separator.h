#pragma once

#include <QLocale>
#include <QString>

namespace platform {

// The separator of list items in the user's regional settings, which Excel splits a CSV file it
// opens on. Windows: GetLocaleInfoEx(LOCALE_SLIST). Unix has no such setting, so it is derived
// from the locale's numbers as listSeparatorFor does.
QString listSeparator();

// ";" where the locale's decimal separator is "," (de-DE, fr-FR: a comma inside a number must not
// split it), else ",", as Windows sets it for de-DE, fr-FR and en-US.
QString listSeparatorFor(const QLocale& locale);

} // namespace platform
