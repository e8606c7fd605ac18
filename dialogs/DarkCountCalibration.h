// The rules of the photodiode's dark-count measurement, free of windows: two readings of the
// head's light counter, taken with the photodiode covered, give its counting rate in ticks per
// 1/100 s.
#pragma once

#include "model/Records.h"

#include <optional>
#include <string>

// Seconds between the two readings.
inline constexpr int kDarkCountPauseSec = 120;

// The dark counts the configuration accepts, inclusive: its edit takes the same bounds, so a
// measured value handed over is always one the edit keeps. The value is compared as it is
// handed over, rounded to 5 decimals.
inline constexpr double kDarkCountMin = 0.00001;
inline constexpr double kDarkCountMax = 0.00999;

// The value as the dialogs show and hand it over ("%1.5f").
std::string DarkCountText(double value);

struct DarkCountResult {
    // The counter difference (end - first, modulo 2^32); none when the readings were refused
    // before it was worked out.
    std::optional<Cardinal> Difference;
    // The rate in ticks per 1/100 s; none when it could not be worked out.
    std::optional<double> Value;
    // The value may be handed to the configuration.
    bool Accepted = false;
    // Why not (in the interface's language); empty when accepted.
    std::string Refusal;
};

// Judges two readings: both with gain 100 and divider 1 (any other setting, or a change
// between them, means light reached the photodiode), a time between them that runs forward,
// and a rate within the accepted range.
DarkCountResult EvaluateDarkCount(const TCalibrationPD &first, const TCalibrationPD &last);
