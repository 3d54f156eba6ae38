#include "auto_refresh.h"

#include <QStringList>

#include <algorithm>

namespace monitor {

void AutoRefresh::setInterval(seconds interval)
{
    m_interval = std::max(interval, MinimumInterval);
}

seconds AutoRefresh::nextWait() const
{
    seconds wait = m_interval;
    for (int i = 0; i < m_refusals && wait < LongestWait; ++i)
        wait *= 2;
    return std::min(wait, std::max(LongestWait, m_interval));
}

void AutoRefresh::finished(bool limitRefused)
{
    m_refusals = limitRefused ? m_refusals + 1 : 0;
}

bool isShellLimitOrBudgetError(const QString& output)
{
    // WinRM's texts for Exchange's throttling policy: the concurrent shells
    // (PowerShellMaxConcurrency), the cmdlets per period (PowerShellMaxCmdlets), and the budget the
    // policy keeps per user.
    static const QStringList marks = {
        QStringLiteral("concurrent shells, which has been exceeded"),
        QStringLiteral("maximum number of concurrent shells"),
        QStringLiteral("user load quota of"),
        QStringLiteral("exceeded the maximum number of connections"),
        QStringLiteral("PowerShellMaxConcurrency"),
        QStringLiteral("PowerShellMaxCmdlets"),
        QStringLiteral("OverBudget"),
        QStringLiteral("exceeded the budget"),
        QStringLiteral("exceeded their budget"),
    };
    return std::any_of(marks.begin(), marks.end(),
                       [&output](const QString& mark) { return output.contains(mark, Qt::CaseInsensitive); });
}

} // namespace monitor
