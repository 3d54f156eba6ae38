#pragma once

// Whether a file operation failed because another process had the file at that moment.
#include <QString>

namespace platform {

// Windows: the reason is the system's text for access denied or a sharing or lock violation (what
// replacing a file meets while another process replaces or reads it). Elsewhere a rename over a
// file is never held up by another process, so no reason is.
bool isFileContention(const QString& reason);

} // namespace platform
