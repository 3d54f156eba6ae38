#include "monitor_rows.h"

#include "cell_store.h"
#include "query_catalogue.h"

namespace monitor {

namespace {
namespace cols = queries::monitor_columns;

QString cellOf(const CellStore& store, int row, int column)
{
    const std::string_view bytes = store.dataCell(row, column);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}
} // namespace

StateCounts fillStates(CellStore& store, ProgressMemory& memory, const QDateTime& now)
{
    StateCounts counts;
    if (store.columnCount() < cols::Count)
        return counts;
    // Eight texts, encoded once.
    QByteArray texts[8];
    for (int s = 0; s < 8; ++s)
        texts[s] = stateText(static_cast<State>(s)).toUtf8();
    for (int row = 0; row < store.dataRowCount(); ++row) {
        const Sample sample{cellOf(store, row, cols::Status), cellOf(store, row, cols::StatusDetail),
                            cellOf(store, row, cols::PercentComplete), cellOf(store, row, cols::BytesTransferred),
                            cellOf(store, row, cols::LastUpdateTimestamp)};
        const State state = memory.observe(cellOf(store, row, cols::Guid), sample, now);
        counts.throttled += state == State::Throttled;
        counts.noProgress += state == State::NoProgress;
        const QByteArray& text = texts[static_cast<int>(state)];
        store.setCell(row + 1, cols::State, std::string_view(text.constData(), size_t(text.size())));
    }
    memory.endRefresh();
    return counts;
}

} // namespace monitor
