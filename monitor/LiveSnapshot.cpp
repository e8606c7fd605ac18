/*
 * Copies the reading, setup and latest light time under CS_Data, or returns nothing.
 */
#include "monitor/LiveSnapshot.h"

#include "model/Locks.h"

std::optional<LiveSnapshot> TakeLiveSnapshot() {
    PumpingLock lock(CS_Data);
    if (!lock.owns())
        return std::nullopt;
    return LiveSnapshot{CapteursInfos, SetupInfos, LightPrevDate};
}
