#include "auto_refresh.h"
#include "monitor_state.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using monitor::ProgressMemory;
using monitor::Sample;
using monitor::State;
using namespace std::chrono_literals;

Sample sample(const char* status, const char* detail = "", const char* percent = "40", const char* bytes = "1.5",
              const char* update = "12/13/2026 10:00:00")
{
    return {QString::fromUtf8(status), QString::fromUtf8(detail), QString::fromUtf8(percent), QString::fromUtf8(bytes),
            QString::fromUtf8(update)};
}

TEST(MonitorState, EachStatusAndDetailGivesItsState)
{
    const struct {
        Sample in;
        bool stoodStill;
        State expected;
    } cases[] = {
        {sample("Failed", "FailedOther"), false, State::Failed},
        {sample("Suspended"), true, State::Suspended},
        {sample("AutoSuspended", "AutoSuspended"), false, State::AutoSuspended},
        {sample("Completed"), true, State::Completed},
        {sample("CompletedWithWarning"), false, State::Completed},
        {sample("CompletionInProgress", "Completing"), true, State::Completing},
        // Exchange's pacing is told apart from a request that stands still, however long it lasts.
        {sample("InProgress", "StalledDueToTarget_DiskLatency"), true, State::Throttled},
        {sample("InProgress", "StalledDueToSource_Processor"), false, State::Throttled},
        {sample("Queued", "RelinquishedWlmStall"), true, State::Throttled},
        {sample("InProgress", "CopyingMessages"), true, State::NoProgress},
        {sample("Queued", "Queued"), true, State::NoProgress},
        {sample("InProgress", "CopyingMessages"), false, State::InProgress},
        // A synced request waits for its completion on purpose.
        {sample("Synced", "IncrementalSync"), true, State::InProgress},
        // "Stalled" inside a detail, not at its start, is no throttling.
        {sample("InProgress", "NotStalled"), false, State::InProgress},
    };
    for (const auto& c : cases)
        EXPECT_EQ(monitor::decideState(c.in, c.stoodStill), c.expected)
            << c.in.status.toStdString() << " " << c.in.statusDetail.toStdString();
    EXPECT_EQ(monitor::stateText(State::NoProgress), QStringLiteral("No progress"));
    EXPECT_EQ(monitor::stateText(State::InProgress), QStringLiteral("In progress"));
}

TEST(MonitorState, NoProgressNeedsTheThresholdOfRefreshesWithoutAChange)
{
    ProgressMemory memory; // 30 minutes by default
    const QDateTime t0 = QDateTime(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
    const QString stuck = QStringLiteral("guid-stuck");
    const QString moving = QStringLiteral("guid-moving");
    const QString throttled = QStringLiteral("guid-throttled");

    // One refresh every ten minutes; the moving request's bytes grow, the stuck one's never do.
    const QString bytes[] = {QStringLiteral("1.0"), QStringLiteral("1.2"), QStringLiteral("1.4"),
                             QStringLiteral("1.6")};
    const State stuckStates[] = {State::InProgress, State::InProgress, State::InProgress, State::NoProgress};
    for (int i = 0; i < 4; ++i) {
        const QDateTime now = t0.addSecs(600 * i);
        EXPECT_EQ(memory.observe(stuck, sample("InProgress", "CopyingMessages"), now), stuckStates[i]) << i;
        Sample m = sample("InProgress", "CopyingMessages");
        m.bytes = bytes[i];
        EXPECT_EQ(memory.observe(moving, m, now), State::InProgress) << i;
        EXPECT_EQ(memory.observe(throttled, sample("InProgress", "StalledDueToTarget_MdbReplication"), now),
                  State::Throttled)
            << i;
        memory.endRefresh();
    }
    // Any of the three values changing starts the wait again.
    Sample moved = sample("InProgress", "CopyingMessages");
    moved.lastUpdate = QStringLiteral("12/13/2026 10:31:00");
    EXPECT_EQ(memory.observe(stuck, moved, t0.addSecs(2400)), State::InProgress);
    moved.percent = QStringLiteral("41");
    EXPECT_EQ(memory.observe(stuck, moved, t0.addSecs(2400 + 1799)), State::InProgress);
    moved.percent = QStringLiteral("41");
    EXPECT_EQ(memory.observe(stuck, moved, t0.addSecs(2400 + 1800)), State::InProgress);
    EXPECT_EQ(memory.observe(stuck, moved, t0.addSecs(2400 + 1800 + 1800)), State::NoProgress);
}

TEST(MonitorState, TheThresholdIsSettableAndGoneRequestsAreForgotten)
{
    ProgressMemory memory(5min);
    const QDateTime t0 = QDateTime(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
    const QString a = QStringLiteral("a"), b = QStringLiteral("b");
    memory.observe(a, sample("InProgress"), t0);
    memory.observe(b, sample("InProgress"), t0);
    memory.endRefresh();
    EXPECT_EQ(memory.observe(a, sample("InProgress"), t0.addSecs(300)), State::NoProgress);
    memory.endRefresh(); // b was not listed: removed, or its list filtered away
    EXPECT_EQ(memory.size(), 1);
    // Seen again, b starts afresh rather than counting the time it was away.
    EXPECT_EQ(memory.observe(b, sample("InProgress"), t0.addSecs(600)), State::InProgress);
    memory.setNoProgressAfter(60min);
    EXPECT_EQ(memory.observe(a, sample("InProgress"), t0.addSecs(600)), State::InProgress);
    memory.clear();
    EXPECT_EQ(memory.size(), 0);
}

TEST(AutoRefresh, IntervalIsClampedAndBacksOffOnLimitRefusals)
{
    monitor::AutoRefresh policy;
    EXPECT_EQ(policy.interval(), 120s);
    policy.setInterval(10s);
    EXPECT_EQ(policy.interval(), 60s); // never faster than a minute
    policy.setInterval(120s);
    const std::chrono::seconds waits[] = {240s, 480s, 960s, 1920s, 1920s};
    for (const auto wait : waits) {
        policy.finished(true);
        EXPECT_EQ(policy.nextWait(), wait);
    }
    policy.finished(false); // one refresh answered: back to the interval
    EXPECT_EQ(policy.nextWait(), 120s);
    // An interval above the longest wait is never cut short by the cap.
    policy.setInterval(3600s);
    policy.finished(true);
    EXPECT_EQ(policy.nextWait(), 3600s);
    // A refresh never starts while another run is under way.
    EXPECT_FALSE(policy.mayStart(true));
    EXPECT_TRUE(policy.mayStart(false));
}

TEST(AutoRefresh, RecognisesExchangesShellLimitAndBudgetRefusals)
{
    const struct {
        const char* output;
        bool refused;
    } cases[] = {
        {"Connecting to remote server ex01 failed with the following error message : The WS-Management service "
         "cannot process the request. This user is allowed a maximum number of 18 concurrent shells, which has been "
         "exceeded. Close existing shells or raise the quota for this user.",
         true},
        {"The WS-Management service cannot process the request. The user load quota of 400 requests per 600 seconds "
         "has been exceeded. Send future requests at a slower rate or raise the quota for this user.",
         true},
        {"Fail to create a runspace because you have exceeded the maximum number of connections allowed : 18 for the "
         "policy party : MaxConcurrency",
         true},
        {"Microsoft.Exchange.Data.Storage.OverBudgetException", true},
        {"The Exchange session on ex01 could not be opened: access is denied.", false},
        {"StalledDueToTarget_MdbReplication", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(monitor::isShellLimitOrBudgetError(QString::fromUtf8(c.output)), c.refused) << c.output;
}

} // namespace
