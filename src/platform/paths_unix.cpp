#include "paths.h"

#include <QDir>

namespace platform {

QString tempDir()
{
    QString dir = qEnvironmentVariable("TMP");
    if (dir.isEmpty())
        dir = QDir::tempPath(); // TMPDIR, else /tmp
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

} // namespace platform
