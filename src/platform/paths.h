#pragma once

#include <QString>

namespace platform {

// The folder that holds the program file, without a trailing separator.
QString programDir();

// The temporary folder with a trailing separator: TMP when set and not empty, otherwise the
// platform's own temporary folder. Never the root of the file system.
QString tempDir();

} // namespace platform
