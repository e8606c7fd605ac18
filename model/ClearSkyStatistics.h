// Clear-sky statistics of the history over a chosen period: clear time by day and by night,
// continuous clear stretches of two hours, rain, temperatures, humidity and gusts.
#pragma once

#include "model/DateTime.h"
#include "model/Records.h"

#include <QtGlobal>

#include <span>

// Durations in days; temperatures in °C; humidity in %; gusts in m/s.
struct TSkyStatistics {
    int NbIntervals = 0; // in-period points minus one (0 for none or one)
    double DayDuration = 0;
    double NightDuration = 0;
    double NightClearPercent = 0;
    bool NightClearValid = false;
    double DayClearPercent = 0;
    bool DayClearValid = false;
    double ClearPercent = 0; // of the whole period (End - Start)
    int ClearBlocks = 0;
    int NightClearBlocks = 0;
    bool NightBlocksFound = false;
    int DayClearBlocks = 0;
    bool DayBlocksFound = false;
    double RainDuration = 0;
    double NightTempAvg = 0;
    bool NightTempValid = false;
    double DayTempAvg = 0;
    bool DayTempValid = false;
    double TempAvg = 0;     // temperature integral over (End - Start)
    bool TempValid = false; // an interval had a temperature at both ends
    double HumidityMin = 0;
    double HumidityMax = 0;
    double HumidityAvg = 0;
    bool HumidityValid = false; // a point had a humidity
    double GustAvg = 0;
    double GustMax = 0;
    double GustMedian = 0;
    bool operator==(const TSkyStatistics &) const = default;
};

// The two limits the statistics use: sky minus ambient below SeuilCloudy is clear; a sky
// brightness (magnitudes) at or below SeuilDawn is day.
struct TStatisticsThresholds {
    int SeuilCloudy = 0;
    double SeuilDawn = 0;
};

// The length of a continuous clear stretch: two hours.
constexpr double kClearBlockDays = 1.0 / 12.0;

// Fills Stats from the points whose DateSysteme lies in [Start, End] (both ends included);
// points must be in time order. A value that is not a number (or an infinity) is a missing one:
// the figures count only the others, and a figure without any is not valid. Raises ERangeError when
// End is not after Start: every whole-period figure divides by End - Start.
void ComputeStatistics(std::span<const TcapteursInfos> points, TSkyStatistics &Stats,
                       TDateTime Start, TDateTime End, const TStatisticsThresholds &thresholds);
// The same over the history, with the thresholds of SetupInfos; takes Data.Lock for the walk.
void ComputeStatistics(const TTDataStation &Data, TSkyStatistics &Stats, TDateTime Start,
                       TDateTime End);

// The refusal text of a period that does not end after it starts (raised in the interface's
// language).
inline const char *const kStatisticsPeriodRefused =
    QT_TRANSLATE_NOOP("Statistics", "La date de fin doit être postérieure à la date de début !");
