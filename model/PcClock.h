// The PC's time as the light order reads it: the wall clock for time stamps, and the time since
// boot for intervals.
#pragma once

#include "model/DateTime.h"

#include <chrono>
#include <functional>

// CLOCK_BOOTTIME as a std::chrono clock: it goes on while the PC sleeps (as the sensor head's
// counters do) and a change of the PC's clock (summer time, a time server) does not move it.
struct BootClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

struct PcTime {
    TDateTime wall = 0;
    BootClock::time_point boot{};
};

// Reads both clocks at once.
using PcClock = std::function<PcTime()>;

// The system's clocks: Now() and BootClock::now().
PcTime SystemPcTime();
