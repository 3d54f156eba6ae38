#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>

// The State column of the move and export monitors, decided by the console from each refresh's rows
// and what earlier refreshes saw of the same requests (matched by GUID). A percentage alone cannot
// tell a request Exchange is pacing from one that has stopped moving.
namespace monitor {

enum class State { Failed, Suspended, AutoSuspended, Throttled, NoProgress, Completing, Completed, InProgress };

// The text the State column shows.
QString stateText(State state);

// What a row says about its request.
struct Sample {
    QString status;       // Status: Queued, InProgress, CompletionInProgress, Completed, Failed, ...
    QString statusDetail; // StatusDetail: StalledDueToTarget_DiskLatency, Relinquished..., ...
    QString percent;      // PercentComplete
    QString bytes;        // BytesTransferred (GB)
    QString lastUpdate;   // LastUpdateTimestamp
};

// A StatusDetail of Exchange's own pacing: the Mailbox Replication Service stalls a request while a
// database, its copies or the server are busy ("StalledDueTo…") or hands it back to the queue for a
// while ("Relinquished…"); it goes on by itself.
bool isThrottleDetail(const QString& statusDetail);

// Why a throttled row is usually fine, for the log.
QString throttledExplanation();

inline constexpr std::chrono::minutes DefaultNoProgressAfter{30};

// The memory of earlier refreshes: for each request, the values last seen and when they last changed.
class ProgressMemory {
public:
    explicit ProgressMemory(std::chrono::seconds noProgressAfter = DefaultNoProgressAfter);

    void setNoProgressAfter(std::chrono::seconds after) { m_after = after; }
    std::chrono::seconds noProgressAfter() const { return m_after; }

    // One row of the refresh taken at `now`: remembers its values and gives its State. A request
    // seen for the first time counts as changed now, so "No progress" needs at least the threshold
    // of refreshes that saw the same bytes, percentage and last update.
    State observe(const QString& guid, const Sample& sample, const QDateTime& now);
    // After a refresh's rows: forgets requests it no longer listed.
    void endRefresh();
    // Another query replaced the monitor: nothing earlier counts.
    void clear();

    int size() const { return int(m_seen.size()); }

private:
    struct Seen {
        QString percent, bytes, lastUpdate;
        QDateTime changedAt;
        bool inThisRefresh = false;
    };
    std::chrono::seconds m_after;
    QHash<QString, Seen> m_seen;
};

// The State of a row, given whether its values have stood still for the threshold.
State decideState(const Sample& sample, bool stoodStill);

} // namespace monitor
