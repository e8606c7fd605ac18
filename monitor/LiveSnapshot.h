// What the order lists write and the window reads, copied in one go under the data lock.
#pragma once

#include "model/Records.h"

#include <optional>

struct LiveSnapshot {
    TcapteursInfos Reading;    // CapteursInfos
    TSetupInfos Setup;         // thresholds and what the head reported of itself
    TDateTime LightPrevDate{}; // time of the latest light reading, 0 before the first
};

// Copies under CS_Data, entered the main thread's way (events go on while it waits). Empty
// when a frame further up this thread already holds the lock and is itself half-way through.
std::optional<LiveSnapshot> TakeLiveSnapshot();
