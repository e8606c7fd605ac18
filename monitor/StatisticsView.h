// The texts of the statistics page for a period picked as two calendar days: the date, sample
// and duration boxes and the 12 x 4 result grid, or the page's "????" and an empty grid when
// the period cannot be shown.
#pragma once

#include "model/ClearSkyStatistics.h"
#include "model/Records.h"

#include <array>
#include <optional>
#include <string>

inline const char *const kStatisticsUnknown = "????";

// From the start of the first day to the end (23:59:59.999) of the last: a calendar gives days.
struct TStatisticsPeriod {
    TDateTime Start = 0;
    TDateTime End = 0;
};
TStatisticsPeriod PeriodOfDays(TDateTime firstDay, TDateTime lastDay);

struct TStatisticsView {
    std::string DebStat = kStatisticsUnknown;
    std::string FinStat = kStatisticsUnknown;
    std::string NbEch = kStatisticsUnknown;
    std::string Mes = kStatisticsUnknown;
    std::string MesNight = kStatisticsUnknown;
    std::string MesDay = kStatisticsUnknown;
    // [row][column]; all empty when the results are not shown.
    std::array<std::array<std::string, 4>, 12> Grid{};
    bool GridShown = false;
    // Shown to the user when the period is refused.
    std::string Refusal;
};

// What one computation gave, kept by the page to show it again in another language.
struct TStatisticsResult {
    TStatisticsPeriod Period;
    std::optional<TSkyStatistics> Stats; // none when the period was refused
    std::string Refusal;
};

// Computes the statistics of the history over the period; a period that does not end after it
// starts is refused.
TStatisticsResult ComputeStatisticsResult(const TTDataStation &Data, TStatisticsPeriod period);
// The page's texts in the interface's language: a refused period shows its dates, nothing else.
TStatisticsView StatisticsViewOf(const TStatisticsResult &result);
// The texts for computed statistics: the results need more than 5 intervals.
TStatisticsView MakeStatisticsView(const TSkyStatistics &stats, TStatisticsPeriod period);
// ComputeStatisticsResult, then its texts.
TStatisticsView ComputeStatisticsView(const TTDataStation &Data, TStatisticsPeriod period);

// The calendar day of a stored date, false for a value no calendar can show.
bool CalendarDayOf(TDateTime value, DateParts &day);
