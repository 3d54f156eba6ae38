#include "list_separator.h"

#include "win/locale_info.h"

namespace platform {

QString listSeparator()
{
    const QString separator = QString::fromStdWString(wincore::listSeparator());
    return separator.isEmpty() ? listSeparatorFor(QLocale::system()) : separator;
}

} // namespace platform
