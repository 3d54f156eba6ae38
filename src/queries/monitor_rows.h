#pragma once

#include "monitor_state.h"

#include <QDateTime>

class CellStore;

namespace monitor {

struct StateCounts {
    int throttled = 0;
    int noProgress = 0;
};

// Fills the State column of a monitor's rows just read (before the grid shows them) from their
// Status, StatusDetail and progress and the memory of earlier refreshes, matched by the GUID column;
// then forgets requests no longer listed. A store with fewer columns than a monitor's is left alone.
StateCounts fillStates(CellStore& store, ProgressMemory& memory, const QDateTime& now);

} // namespace monitor
