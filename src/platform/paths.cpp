#include "paths.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

QString programDir()
{
    QString dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    while (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'\\')))
        dir.chop(1);
    return dir;
}

} // namespace platform
