// Light level from two successive readings of the head's light counter (no I/O, no locks).
#pragma once

#include "model/Records.h"
#include "sensorlink/OrderCodec.h"

#include <cstdint>

// The previous reading the next one is compared with.
struct LightPrevious {
    Cardinal counter = 0;
    Byte gain = 255;
    Byte divider = 255;
};

struct LightLevelResult {
    bool comparable = false; // same gain and divider as the previous reading, counter grew
    bool valid = false;
    double lumex = 0;
    std::int64_t delta = 0;    // counter increase, negative when the counter went back
    double seconds = 0;        // time since the previous reading
    double rate = 0;           // counts per second times divider / gain (valid readings only)
    Cardinal deltaCounter = 0; // the increase when gain, divider and counter allowed a rate
};

// A reading is valid when gain and divider are those of the previous reading, the counter
// grew, time went forward, and the rate lies far enough above the dark offset. `seconds` is the
// time since the previous reading.
LightLevelResult ComputeLightLevel(const LightCounterReply &reading, double seconds,
                                   const LightPrevious &previous, double darkOffset);
