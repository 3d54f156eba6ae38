#pragma once

#include <QString>

#include <chrono>

// When the monitors refresh by themselves. Exchange limits each administrator's open shells and the
// cmdlets run per period (its throttling policy's PowerShellMaxConcurrency and PowerShellMaxCmdlets
// budget); a console that kept asking while refused would only hold the limit. So a refresh never
// starts while another run is under way, and after a refusal for those limits the wait doubles.
namespace monitor {

using std::chrono::seconds;

class AutoRefresh {
public:
    static constexpr seconds DefaultInterval{120};
    static constexpr seconds MinimumInterval{60};
    // The longest wait the back-off reaches.
    static constexpr seconds LongestWait{1920};
    // How soon a refresh that met another run under way is tried again.
    static constexpr seconds BusyRetry{15};

    explicit AutoRefresh(seconds interval = DefaultInterval) { setInterval(interval); }

    // Never faster than MinimumInterval.
    void setInterval(seconds interval);
    seconds interval() const { return m_interval; }

    // The wait before the next refresh: the interval, doubled for each refusal in a row.
    seconds nextWait() const;
    int refusalsInARow() const { return m_refusals; }

    // A due refresh: whether to start it now. While another run is under way it waits BusyRetry.
    bool mayStart(bool runUnderWay) const { return !runUnderWay; }

    // A refresh ended; `limitRefused` when Exchange answered with its shell-limit or budget error.
    void finished(bool limitRefused);

private:
    seconds m_interval = DefaultInterval;
    int m_refusals = 0;
};

// Whether a run's output holds Exchange's refusal for the user's shell limit or cmdlet budget.
bool isShellLimitOrBudgetError(const QString& output);

} // namespace monitor
