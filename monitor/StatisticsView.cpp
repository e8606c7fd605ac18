#include "monitor/StatisticsView.h"

#include "model/Errors.h"
#include "model/InterfaceText.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"

#include <cmath>

namespace {

// Below this count only the dates and the sample count are shown, and the grid stays hidden.
constexpr int kMinimumIntervals = 6;

TStatisticsView datesOnly(TStatisticsPeriod period) {
    TStatisticsView view;
    view.DebStat = DateToStr(period.Start);
    view.FinStat = DateToStr(period.End);
    return view;
}

std::string temperature(double value) {
    return Format("%2.2f °C", value);
}
std::string percent(double value) {
    return Format("%2.1f %%", value);
}
std::string blocks(int count) {
    return Format(TrText("Statistics", "%d blocs"), count);
}
// Each block read as exactly two hours, as a share of the duration.
std::string blockShare(int count, double days) {
    return Format("%1.1f %%", count * 2.0 / 24 / days * 100);
}
std::string kmh(double ms) {
    return Format("%1.1f km/h", MsToKmh(ms));
}

} // namespace

// Example: 45000.7 and 45002.3 give Start 45000 and End one thousandth of OneSecond before 45003.
// Any time of day in the inputs is dropped, so the period runs just under three whole days.
TStatisticsPeriod PeriodOfDays(TDateTime firstDay, TDateTime lastDay) {
    return {std::floor(firstDay), std::floor(lastDay) + 1 - OneSecond / 1000};
}

TStatisticsView MakeStatisticsView(const TSkyStatistics &s, TStatisticsPeriod period) {
    TStatisticsView view = datesOnly(period);
    view.NbEch = std::to_string(s.NbIntervals);
    // Too few intervals: the sample count is shown, but not the durations or the grid.
    if (s.NbIntervals < kMinimumIntervals)
        return view;
    // Nearly a whole number of days, because End stops a millisecond short of the next midnight.
    const double days = period.End - period.Start;
    const std::string daysFormat = TrText("Statistics", "%1.2f Jrs");
    view.Mes = Format(daysFormat, days);
    view.MesNight = Format(daysFormat, s.NightDuration);
    view.MesDay = Format(daysFormat, s.DayDuration);

    // A figure without any value (every one was not a number) is not available, as the day or
    // the night of a period without one.
    const std::string na = TrText("Statistics", "N/D"), none = "-";
    // Every humidity figure depends on the single HumidityValid flag, because they all come from
    // the same samples.
    const auto humidity = [&](double value) {
        return s.HumidityValid ? Format("%1.1f %%", value) : na;
    };
    view.GridShown = true;
    view.Grid = {{
        {"", TrText("Statistics", "Jour/Nuit"), TrText("Statistics", "Nuit"),
         TrText("Statistics", "Jour")},
        {TrText("Statistics", " Température (Moyenne)"), s.TempValid ? temperature(s.TempAvg) : na,
         s.NightTempValid ? temperature(s.NightTempAvg) : na,
         s.DayTempValid ? temperature(s.DayTempAvg) : na},
        {TrText("Statistics", " % ciel sans nuages"), percent(s.ClearPercent),
         s.NightClearValid ? percent(s.NightClearPercent) : na,
         s.DayClearValid ? percent(s.DayClearPercent) : na},
        {TrText("Statistics", " Blocs continus de ciel sans nuages >2h"), blocks(s.ClearBlocks),
         s.NightBlocksFound ? blocks(s.NightClearBlocks) : na,
         s.DayBlocksFound ? blocks(s.DayClearBlocks) : na},
        {TrText("Statistics", " % continus de ciel sans nuages >2h"),
         blockShare(s.ClearBlocks, days),
         s.NightBlocksFound ? blockShare(s.NightClearBlocks, s.NightDuration) : na,
         s.DayBlocksFound ? blockShare(s.DayClearBlocks, s.DayDuration) : na},
        {TrText("Statistics", " Nb d'heures pluie/neige"), DaysToText(s.RainDuration), none, none},
        {TrText("Statistics", "Humidité Moyenne (%)"), humidity(s.HumidityAvg), none, none},
        {TrText("Statistics", "Humidité Max (%)"), humidity(s.HumidityMax), none, none},
        {TrText("Statistics", "Humidité Min (%)"), humidity(s.HumidityMin), none, none},
        {TrText("Statistics", "Vent (Moyenne)"), kmh(s.GustAvg), none, none},
        {TrText("Statistics", "Vent (Maximum)"), kmh(s.GustMax), none, none},
        {TrText("Statistics", "Vent (Median)"), kmh(s.GustMedian), none, none},
    }};
    return view;
}

// Any exception other than ERangeError passes through to the caller. In the refused case, Stats
// stays empty.
TStatisticsResult ComputeStatisticsResult(const TTDataStation &Data, TStatisticsPeriod period) {
    TStatisticsResult result;
    result.Period = period;
    TSkyStatistics stats;
    try {
        ComputeStatistics(Data, stats, period.Start, period.End);
        result.Stats = stats;
    } catch (const ERangeError &e) {
        result.Refusal = e.what();
    }
    return result;
}

TStatisticsView StatisticsViewOf(const TStatisticsResult &result) {
    // When there is no Stats, the period was refused; Refusal carries the message the page shows
    // in its warning box.
    if (!result.Stats) {
        TStatisticsView view = datesOnly(result.Period);
        view.Refusal = result.Refusal;
        return view;
    }
    return MakeStatisticsView(*result.Stats, result.Period);
}

TStatisticsView ComputeStatisticsView(const TTDataStation &Data, TStatisticsPeriod period) {
    return StatisticsViewOf(ComputeStatisticsResult(Data, period));
}

bool CalendarDayOf(TDateTime value, DateParts &day) {
    // Rejects NaN, infinities and values outside these fixed bounds before DecodeDate is called.
    // The caller then leaves the calendar on its current day.
    if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0)
        return false;
    // Flooring drops the time of day, so a stored 45000.75 selects the same day as 45000.
    day = DecodeDate(std::floor(value));
    return true;
}
