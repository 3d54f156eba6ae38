#include "file_contention.h"

#include "win/system_message.h"

namespace platform {

bool isFileContention(const QString& reason)
{
    return wincore::isContentionMessage(reason.toStdWString());
}

} // namespace platform
