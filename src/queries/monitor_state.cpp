#include "monitor_state.h"

namespace monitor {

QString stateText(State state)
{
    switch (state) {
    case State::Failed:
        return QStringLiteral("Failed");
    case State::Suspended:
        return QStringLiteral("Suspended");
    case State::AutoSuspended:
        return QStringLiteral("AutoSuspended");
    case State::Throttled:
        return QStringLiteral("Throttled");
    case State::NoProgress:
        return QStringLiteral("No progress");
    case State::Completing:
        return QStringLiteral("Completing");
    case State::Completed:
        return QStringLiteral("Completed");
    case State::InProgress:
        return QStringLiteral("In progress");
    }
    return {};
}

bool isThrottleDetail(const QString& statusDetail)
{
    return statusDetail.startsWith(u"Stalled", Qt::CaseInsensitive) ||
           statusDetail.startsWith(u"Relinquished", Qt::CaseInsensitive);
}

QString throttledExplanation()
{
    return QStringLiteral(
        "Throttled: Exchange's Mailbox Replication Service is pacing these requests (StatusDetail \"Stalled…\" or "
        "\"Relinquished…\") because a database, its copies or the server are busy. This is usually normal: the "
        "requests go on by themselves once the load falls.");
}

State decideState(const Sample& s, bool stoodStill)
{
    const QString& status = s.status;
    if (status.compare(u"Failed", Qt::CaseInsensitive) == 0)
        return State::Failed;
    if (status.compare(u"Suspended", Qt::CaseInsensitive) == 0)
        return State::Suspended;
    if (status.compare(u"AutoSuspended", Qt::CaseInsensitive) == 0)
        return State::AutoSuspended;
    if (status.startsWith(u"Completed", Qt::CaseInsensitive)) // Completed, CompletedWithWarning
        return State::Completed;
    if (status.compare(u"CompletionInProgress", Qt::CaseInsensitive) == 0)
        return State::Completing;
    if (isThrottleDetail(s.statusDetail))
        return State::Throttled;
    // A synced request waits for its completion on purpose; only a queued or running one is stuck.
    const bool running =
        status.compare(u"InProgress", Qt::CaseInsensitive) == 0 || status.compare(u"Queued", Qt::CaseInsensitive) == 0;
    if (running && stoodStill)
        return State::NoProgress;
    return State::InProgress;
}

ProgressMemory::ProgressMemory(std::chrono::seconds noProgressAfter) : m_after(noProgressAfter) {}

State ProgressMemory::observe(const QString& guid, const Sample& sample, const QDateTime& now)
{
    auto it = m_seen.find(guid);
    if (it == m_seen.end()) {
        it = m_seen.insert(guid, {sample.percent, sample.bytes, sample.lastUpdate, now, true});
    } else {
        Seen& seen = *it;
        if (seen.percent != sample.percent || seen.bytes != sample.bytes || seen.lastUpdate != sample.lastUpdate) {
            seen.percent = sample.percent;
            seen.bytes = sample.bytes;
            seen.lastUpdate = sample.lastUpdate;
            seen.changedAt = now;
        }
        seen.inThisRefresh = true;
    }
    const bool stoodStill = it->changedAt.secsTo(now) >= m_after.count();
    return decideState(sample, stoodStill);
}

void ProgressMemory::endRefresh()
{
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (!it->inThisRefresh) {
            it = m_seen.erase(it);
        } else {
            it->inThisRefresh = false;
            ++it;
        }
    }
}

void ProgressMemory::clear()
{
    m_seen.clear();
}

} // namespace monitor
