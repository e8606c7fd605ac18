/*
 * Holds the two automation records, sets them at start-up to a full day since good data, and turns
 * the time since the last good reading into a rounded, wrapped count of seconds.
 */
#include "model/AutomationState.h"

#include <cmath>

TClarityIIData ClarityIIData;
TClarityData ClarityData;

void VavuvarezovVarsInit(TDateTime now) {
    ClarityIIData = TClarityIIData{};
    ClarityIIData.SecondsSinceGoodData = 86400;
    ClarityIIData.LastGoodData = now;
    ClarityData = TClarityData{};
    ClarityData.SecondsSinceGoodData = 86400;
    ClarityData.LastGoodData = now;
}

std::int32_t SecondsSince(TDateTime lastGoodData, TDateTime now) {
    // Dates count in days: readings 0.0625 days apart give 5400 seconds.
    const double seconds = std::nearbyint((now - lastGoodData) * 86400.0);
    if (!std::isfinite(seconds))
        return 0;
    // Keep the low 32 bits, as a 32-bit result of the rounded 64-bit value does.
    const auto low = static_cast<std::int64_t>(std::fmod(seconds, 4294967296.0));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(low));
}
