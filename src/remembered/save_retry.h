#pragma once

// A save that another process got in the way of is tried again for about a second before it fails:
// on Windows two windows closing at once both replace the OU file, and the one that comes second
// meets "Access denied" or a sharing violation while the other's file is being put in place.
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace remembered {

struct SaveRetry {
    // Whether a failure's reason is another process holding the file; empty: nothing is retried.
    std::function<bool(const QString& reason)> isContention;
    // Waits between tries; empty: no wait.
    std::function<void(std::chrono::milliseconds)> pause;
    // The waits, in order: one more try after each.
    std::vector<std::chrono::milliseconds> pauses = defaultPauses();

    static std::vector<std::chrono::milliseconds> defaultPauses();
};

// Runs write (nothing on success, else the reason) until it succeeds, fails for another reason, or
// the pauses are used up; returns the last reason.
std::optional<QString> writeWithRetry(const std::function<std::optional<QString>()>& write, const SaveRetry& retry);

} // namespace remembered
