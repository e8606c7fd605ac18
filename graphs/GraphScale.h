// The time-series graph's geometry: margins, value/date to pixel transforms and back, the window
// a dragged rectangle selects, and the ticks and labels of both axes (pure functions).
#pragma once

#include "model/Records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Margins of the frame inside the picture, in pixels.
struct GraphMargins {
    int left = 50; // room for the value labels
    int right = 10;
    int top = 20;    // room for the readout and the newest date
    int bottom = 55; // room for the time labels
};

// What ValueToPixY and DateToPixX give when the arithmetic fails (overflow, not a number).
constexpr std::int64_t kPixelError = -2147483647;

// std::nearbyint in the default rounding mode (to nearest, halves to even; a zero may lose its
// sign), inline: adding 2^52 leaves no fraction bit, so the addition itself rounds.
inline double RoundHalfEven(double value) {
    constexpr double kNoFraction = 4503599627370496.0; // 2^52
    if (!(std::fabs(value) < kNoFraction))
        return value; // already whole (or not a number)
    return value >= 0 ? (value + kNoFraction) - kNoFraction : (value - kNoFraction) + kNoFraction;
}

// Rounded half to even into 64 bits, or kPixelError where rounding would fail.
inline std::int64_t RoundPixel(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2233720368547758e18)
        return kPixelError;
    return static_cast<std::int64_t>(RoundHalfEven(value));
}

// Inline: the series converts every point it visits.
inline double RowOf(const TgraphicSetupSky &tg, const GraphMargins &m, double value) {
    double span = tg.MaxY - tg.MinY;
    if (span == 0)
        span = 5.0;
    return m.top + 1 + tg.DY - tg.DY * (value - tg.MinY) / span;
}
inline double ColumnOf(const TgraphicSetupSky &tg, const GraphMargins &m, double date) {
    double span = tg.MaxX - tg.MinX;
    if (span == 0)
        span = 1.0 / 24.0;
    return m.left + 1 + tg.DX * (date - tg.MinX) / span;
}
inline std::int64_t ValueToPixY(const TgraphicSetupSky &tg, const GraphMargins &m, double value) {
    return RoundPixel(RowOf(tg, m, value));
}
inline std::int64_t DateToPixX(const TgraphicSetupSky &tg, const GraphMargins &m, double date) {
    return RoundPixel(ColumnOf(tg, m, date));
}
double PixToValueY(const TgraphicSetupSky &tg, const GraphMargins &m, double row);
double PixToDateX(const TgraphicSetupSky &tg, const GraphMargins &m, double column);
// Columns grow with dates: the window runs forward and the plot has a width.
inline bool ColumnsGrowWithDates(const TgraphicSetupSky &tg) {
    return tg.DX > 0 && tg.MaxX - tg.MinX >= 0;
}

// A transform result that fits a 32-bit pixel. kPixelError does: a value that is not a number
// lands far outside the frame and the painting goes on past it.
inline bool FitsPixel(std::int64_t value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}
// A transform result as a 32-bit pixel; raises ERangeError for a value that does not fit.
int CheckedPixel(std::int64_t value);
// A column as a 32-bit pixel: one that does not fit (a date years away from a window of minutes)
// lies far outside the frame on its side, as a value that is not a number does.
inline int ColumnPixel(std::int64_t column) {
    constexpr std::int64_t kFar = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(column, -kFar, kFar));
}

// The window selected by the rectangle between two pixels (any two opposite corners); DX and DY
// are kept from `current`.
TgraphicSetupSky SelectionToSetup(const TgraphicSetupSky &current, const GraphMargins &m, int X0,
                                  int Y0, int X1, int Y1);

// Sets DX and DY from the picture's size.
void SetPlotSize(TgraphicSetupSky &tg, const GraphMargins &m, int width, int height);

// The first power of ten, trying 10^-9 upwards, whose height exceeds minPixels on the value
// axis; none when the plot has no height or the window is not a number.
std::optional<int> ValueStepExponent(const TgraphicSetupSky &tg, const GraphMargins &m,
                                     int minPixels);

struct ValueTick {
    int row = 0;
    bool major = false;
    std::string label; // major ticks only
};

// Ticks of the value axis on the interior rows, the labels formatted with unitFormat appended
// to the number pattern (a percent sign in it is written doubled).
std::vector<ValueTick> ValueAxisTicks(const TgraphicSetupSky &tg, const GraphMargins &m,
                                      const std::string &unitFormat);

enum class TimeTickKind { Major, Minor, SmallLabel };

struct TimeTick {
    int column = 0;
    TimeTickKind kind = TimeTickKind::Minor;
    std::string label; // may be empty for a major tick whose label is not written
};

struct TimeAxis {
    std::vector<TimeTick> ticks;
    std::string rangePattern; // date pattern of the range labels; empty: no range labels
    std::string rangeSuffix;  // text written after each range label
};

// Ticks and labels of the time axis for a picture `width` pixels wide.
TimeAxis TimeAxisTicks(const TgraphicSetupSky &tg, const GraphMargins &m, int width);

// Formats a date with a pattern of the fields "yyyy", "mm" (month, or minutes after "hh"),
// "dd" and "hh"; "/" and ":" are the date and time separators.
std::string FormatDatePattern(const std::string &pattern, double date);

// Short French names: month 1..12, day of week 1 (Sunday)..7.
std::string ShortMonthName(int month);
std::string ShortDayName(int dayOfWeek);
