#include "monitor/StatisticsView.h"

#include "model/Errors.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"

#include <cmath>

namespace {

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
    return Format("%d blocs", count);
}
// Each block read as exactly two hours, as a share of the duration.
std::string blockShare(int count, double days) {
    return Format("%1.1f %%", count * 2.0 / 24 / days * 100);
}
std::string kmh(double ms) {
    return Format("%1.1f km/h", MsToKmh(ms));
}

} // namespace

TStatisticsPeriod PeriodOfDays(TDateTime firstDay, TDateTime lastDay) {
    return {std::floor(firstDay), std::floor(lastDay) + 1 - OneSecond / 1000};
}

TStatisticsView MakeStatisticsView(const TSkyStatistics &s, TStatisticsPeriod period) {
    TStatisticsView view = datesOnly(period);
    view.NbEch = std::to_string(s.NbIntervals);
    if (s.NbIntervals < kMinimumIntervals)
        return view;
    const double days = period.End - period.Start;
    view.Mes = Format("%1.2f Jrs", days);
    view.MesNight = Format("%1.2f Jrs", s.NightDuration);
    view.MesDay = Format("%1.2f Jrs", s.DayDuration);

    const std::string na = "N/D", none = "-";
    view.GridShown = true;
    view.Grid = {{
        {"", "Jour/Nuit", "Nuit", "Jour"},
        {" Température (Moyenne)", temperature(s.TempAvg),
         s.NightTempValid ? temperature(s.NightTempAvg) : na,
         s.DayTempValid ? temperature(s.DayTempAvg) : na},
        {" % ciel sans nuages", percent(s.ClearPercent),
         s.NightClearValid ? percent(s.NightClearPercent) : na,
         s.DayClearValid ? percent(s.DayClearPercent) : na},
        {" Blocs continus de ciel sans nuages >2h", blocks(s.ClearBlocks),
         s.NightBlocksFound ? blocks(s.NightClearBlocks) : na,
         s.DayBlocksFound ? blocks(s.DayClearBlocks) : na},
        {" % continus de ciel sans nuages >2h", blockShare(s.ClearBlocks, days),
         s.NightBlocksFound ? blockShare(s.NightClearBlocks, s.NightDuration) : na,
         s.DayBlocksFound ? blockShare(s.DayClearBlocks, s.DayDuration) : na},
        {" Nb d'heures pluie/neige", DaysToText(s.RainDuration), none, none},
        {"Humidité Moyenne (%)", Format("%1.1f %%", s.HumidityAvg), none, none},
        {"Humidité Max (%)", Format("%1.1f %%", s.HumidityMax), none, none},
        {"Humidité Min (%)", Format("%1.1f %%", s.HumidityMin), none, none},
        {"Vent (Moyenne)", kmh(s.GustAvg), none, none},
        {"Vent (Maximum)", kmh(s.GustMax), none, none},
        {"Vent (Median)", kmh(s.GustMedian), none, none},
    }};
    return view;
}

TStatisticsView ComputeStatisticsView(const TTDataStation &Data, TStatisticsPeriod period) {
    TSkyStatistics stats;
    try {
        ComputeStatistics(Data, stats, period.Start, period.End);
    } catch (const ERangeError &e) {
        TStatisticsView view = datesOnly(period);
        view.Refusal = e.what();
        return view;
    }
    return MakeStatisticsView(stats, period);
}

bool CalendarDayOf(TDateTime value, DateParts &day) {
    if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0)
        return false;
    day = DecodeDate(std::floor(value));
    return true;
}
