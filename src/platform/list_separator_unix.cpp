#include "list_separator.h"

namespace platform {

QString listSeparator()
{
    // QLocale::system() takes its numbers from LC_ALL, LC_NUMERIC or LANG.
    return listSeparatorFor(QLocale::system());
}

} // namespace platform
