#include "save_retry.h"

namespace remembered {

std::vector<std::chrono::milliseconds> SaveRetry::defaultPauses()
{
    using std::chrono::milliseconds;
    // 1,050 ms in all, short at first: the other process's replace takes milliseconds.
    return {milliseconds(50),  milliseconds(100), milliseconds(150),
            milliseconds(250), milliseconds(250), milliseconds(250)};
}

std::optional<QString> writeWithRetry(const std::function<std::optional<QString>()>& write, const SaveRetry& retry)
{
    std::optional<QString> reason = write();
    for (const std::chrono::milliseconds wait : retry.pauses) {
        if (!reason || !retry.isContention || !retry.isContention(*reason))
            break;
        if (retry.pause)
            retry.pause(wait);
        reason = write();
    }
    return reason;
}

} // namespace remembered
