// Small shared services of the measurement model: unit texts, durations, the good-conditions
// check of a reading, the display-range check of a history point and a running median.
#pragma once

#include "model/Records.h"

#include <cstddef>
#include <string>
#include <vector>

double DaysToSeconds(double days);
// "Mph" when SetupInfos.Unit_Mph is set, else "Km/h".
std::string SpeedUnitText();
// m/s to the unit of SpeedUnitText().
double MsToSpeedUnit(double ms);
std::string BoolToText(bool value);
// "59 sec", "1.0 min", "1.0 hrs".
std::string SecondsToText(double seconds);
double MsToKmh(double ms);
// The file-name part of a path; a name over 20 characters becomes "first8...last8".
std::string ShortFileName(const std::string &path);
// A number with as many decimals as its magnitude deserves.
std::string FloatToAutoText(double x);
// "1 jour(s) 1 Heure(s) 1 Min(s) 1 sec"; 0 gives an empty text.
std::string DurationToText(double seconds);
// "1.5 J" above one day, else hours: "24.0 h".
std::string DaysToText(double days);
// The folder for temporary files, ending with "/".
std::string GetTempDirectory();
// A name that means the same file wherever the program was started from: a full path ("/..."),
// as the weather file's name must be.
bool IsFullFileName(const std::string &name);

// Observing conditions are good: no rain, clear sky, not very windy (when the gust is valid),
// and a valid light level darker than the twilight limit. Thresholds from SetupInfos.
bool IsGoodCondition(const TcapteursInfos &point);
// Points without a usable date (IsUsableDate) sit at the ends of the history: after its newest
// dated point those that are no number or lie past year 9999, before its oldest those before
// year 1. The index one past the last dated point, where the undated points of the end begin (0
// when no point has a usable date).
std::size_t DatedPointsEnd(const std::vector<TcapteursInfos> &points);
// The index one past the leading points dated before year 1: the first dated point.
std::size_t LeadingUndatedEnd(const std::vector<TcapteursInfos> &points);
// Views measure time from the newest point: the newest dated point not after `now` by more than
// one weather period. A point dated later (written while the PC's clock was ahead) stays in the
// history and is shown, but the newest reading is never hidden behind it. The index one past the
// newest point; 0 when there is none (every dated point lies after the clock).
std::size_t NewestPointEnd(const std::vector<TcapteursInfos> &points, TDateTime now = Now());
// Whether the point has a usable date within `days` of `newest` (the newest point's date), or
// after it.
bool IsWithinDays(const TcapteursInfos &point, TDateTime newest, double days);
// The newest point's date (NewestPointEnd); -infinity when there is none, so that every dated
// point lies after it.
TDateTime NewestPointDate(const std::vector<TcapteursInfos> &points, TDateTime now = Now());

// The point has a usable date within SetupInfos.RangeDateDisplay days of the newest point, or
// after it. Raises ERangeError for an empty history or an index outside it.
// This form takes DataStation.Lock itself: never call it while holding that lock.
bool IsInDisplayRange(std::ptrdiff_t index);
// The same over points the caller already holds (under DataStation.Lock, or a copy).
bool IsInDisplayRange(const std::vector<TcapteursInfos> &points, std::ptrdiff_t index,
                      TDateTime now = Now());

// The history is in time order, so the points within `days` of the newest point are the last
// ones up to it: the index of the first of them, found by halving. From there up to
// NewestPointEnd(points) they are within `days`, and on to DatedPointsEnd(points) after the
// newest point. With none within, NewestPointEnd(points); with no newest point, the first dated
// point (0 when none is dated).
std::size_t FirstPointWithin(const std::vector<TcapteursInfos> &points, double days,
                             TDateTime now = Now());
// The first point of the display range: IsInDisplayRange holds from there to
// DatedPointsEnd(points).
inline std::size_t DisplayRangeStart(const std::vector<TcapteursInfos> &points,
                                     TDateTime now = Now()) {
    return FirstPointWithin(points, SetupInfos.RangeDateDisplay, now);
}

// A gust direction in degrees as the head gives it: -1 when it has none, else from 0 to a whole
// turn. A value that is not a number or lies outside (a damaged record) is no direction.
bool IsWindDirection(double degrees);

// Running median over the latest NbSamples values (the main window smooths the
// sky-minus-ambient temperature with 5).
class TMedianObject {
public:
    // Raises ERangeError when nbSamples is below 1.
    explicit TMedianObject(int nbSamples);

    // Pushes valueIn; once NbSamples values are held, sets value to their median (the upper
    // middle one for an even count) and returns true. Before that returns false and leaves
    // value untouched.
    bool Return(double valueIn, double &value);

    int NbSamples;
    int Counter = 0;
    bool FifoFull = false;
    TADouble Fifo;
};
