/*
 * Keeps the last UTC offset passed to NoteHeadClockSet in one atomic, which reads as none until
 * the first set.
 */
#include "sensorlink/HeadClock.h"

#include <atomic>
#include <climits>

namespace {
constexpr int kNeverSet = INT_MIN;
std::atomic<int> g_offset{kNeverSet};
} // namespace

void NoteHeadClockSet(int utcOffsetSeconds) {
    g_offset.store(utcOffsetSeconds);
}

std::optional<int> HeadClockUtcOffset() {
    const int offset = g_offset.load();
    if (offset == kNeverSet)
        return std::nullopt;
    return offset;
}
