#include "file_contention.h"

namespace platform {

bool isFileContention(const QString&)
{
    return false;
}

} // namespace platform
