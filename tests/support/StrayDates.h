// Dates a point may carry outside the readings' hour, as a PC clock once set wrong or a damaged
// record gives them: the cases the views are tried with.
#pragma once

#include "model/DateTime.h"
#include "model/Records.h"

#include <limits>

// A stray date; `fromNow` adds the clock's time (for the points a little ahead).
struct Stray {
    const char *what;
    double date;
    bool fromNow;
};

// After the PC's clock.
inline const Stray kStraysAhead[] = {
    {"a minute ahead", OneMinute, true},
    {"a year ahead", 365.0, true},
    {"in 2100", EncodeDateTime(2100, 6, 1, 12, 0), false},
    {"on 31/12/9999 23:59:59", EncodeDateTime(9999, 12, 31, 23, 59, 59), false},
};
// Dates no month holds, before year 1.
inline const Stray kStraysBeforeYearOne[] = {
    {"before year 1", -std::numeric_limits<double>::infinity(), false},
    {"in year 0", kFirstUsableDate - 200, false},
};
