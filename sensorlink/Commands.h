// The orders an order list can hold, in their stored byte values.
#pragma once

#include <cstdint>

enum Tcommand : std::uint8_t {
    TCom_GetVersion,      // version, recording state, alarm setup, infrared gains
    TCom_getSensorInfos,  // one set of weather readings, then the information file
    TCom_DownLoadData,    // the records stored in the head's memory
    TCom_GetDate,         // the head's clock
    TCom_SetDate,         // the head's clock from the PC, and the recording interval
    TCom_GetVersion_Wait, // wakes the head: up to 10 version requests
    TCom_GetLightLevel,   // light counter and light level
    TCom_Setup,           // heater and alarm setup
    TCom_RearmTrig,       // re-arms the head's relay
    TCom_SetIR,           // the two infrared gain settings
    TCom_CalibratePD,     // one light-counter reading for the dark-count calibration
};

// Values above this one are skipped when a list runs.
constexpr std::uint8_t kLastCommand = TCom_CalibratePD;
