/*
 * Reads the boot-time clock through clock_gettime and pairs it with Now() as one PcTime.
 */
#include "model/PcClock.h"

#include <ctime>

BootClock::time_point BootClock::now() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

PcTime SystemPcTime() {
    return PcTime{Now(), BootClock::now()};
}
