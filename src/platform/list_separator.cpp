#include "list_separator.h"

namespace platform {

QString listSeparatorFor(const QLocale& locale)
{
    return locale.decimalPoint() == QStringLiteral(",") ? QStringLiteral(";") : QStringLiteral(",");
}

} // namespace platform
