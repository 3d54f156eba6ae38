#pragma once

// The system's text for an error code, as Qt words a failed file operation with it. Windows only.
#include <string>

namespace wincore {

// FormatMessageW's text for the code in the system's language, without the trailing line break;
// empty when the system has none.
std::wstring systemMessage(unsigned long code);

// The codes of "another process has the file": access denied (a file being replaced or deleted by
// another process), sharing violation and lock violation.
bool isContentionMessage(std::wstring reason);

} // namespace wincore
