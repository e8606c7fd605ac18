// The statistics page's texts: the period of two calendar days, the boxes and the grid as the
// page shows them, "????" and an empty grid when there is too little to show, and the refusal
// of a period that ends before it starts.
#include "monitor/StatisticsView.h"

#include "model/Conversions.h"
#include "model/ModelUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A fixed calendar day at midnight; every date in these tests is an offset in days from it, so
// kDay + 1 is the next midnight and OneHour / 4 is a quarter of an hour.
const TDateTime kDay = EncodeDate(2024, 3, 5);

// Clear night points a quarter of an hour apart from 20:00, 10 °C, 60 % humidity, a 1 m/s gust.
std::vector<TcapteursInfos> Night(int count) {
    // N points are N − 1 quarter-hour intervals, and the tests count on that: Night(6) gives NbEch
    // "5", Night(7) gives "6" and Night(4) gives "3".
    std::vector<TcapteursInfos> points;
    for (int i = 0; i < count; ++i) {
        TcapteursInfos p;
        // Point i is at 20:00 plus i quarters of an hour. For example, i = 6 gives 21:30, so all
        // seven points of Night(7) stay on 5 March.
        p.DateSysteme = kDay + 20 * OneHour + i * OneHour / 4;
        p.DeltaTempDeg = -30;
        p.ValueTempDeg = 10;
        p.Humidity = 60;
        p.ValidWindGUST = true;
        p.WindSpeedMax_ms = 1;
        p.ValidLight = true;
        p.Lumex = -2; // 17.4 magnitudes: night
        points.push_back(p);
    }
    return points;
}

class StatisticsView : public ::testing::Test {
protected:
    void SetUp() override {
        ConversionsInit();
        DataDeclaraInit();
    }
    // The points go into the fixture's history before the view is computed. With the defaults, the
    // period covers 5 and 6 March, which is why DebStat and FinStat differ by one day.
    TStatisticsView viewOf(std::vector<TcapteursInfos> points, TDateTime first = kDay,
                           TDateTime last = kDay + 1) {
        history.Points = std::move(points);
        return ComputeStatisticsView(history, PeriodOfDays(first, last));
    }
    TTDataStation history;
};

TEST_F(StatisticsView, PeriodRunsFromTheFirstDayToTheEndOfTheLast) {
    // The two times are on the same day in reverse order, 18:00 and then 06:00. The period is
    // still accepted: Start drops to that day's midnight, and End goes to its last millisecond, so
    // only the calendar days are compared.
    const TStatisticsPeriod period = PeriodOfDays(kDay + 0.75, kDay + 0.25);
    EXPECT_EQ(period.Start, kDay);
    EXPECT_EQ(DateTimeToStr(period.End), "05/03/2024 23:59:59");
    EXPECT_EQ(DecodeTime(period.End).millisecond, 999);
}

TEST_F(StatisticsView, FiveIntervalsShowOnlyTheDatesAndTheSamples) {
    const TStatisticsView view = viewOf(Night(6));
    EXPECT_EQ(view.DebStat, "05/03/2024");
    EXPECT_EQ(view.FinStat, "06/03/2024");
    EXPECT_EQ(view.NbEch, "5");
    EXPECT_EQ(view.Mes, "????");
    EXPECT_EQ(view.MesNight, "????");
    EXPECT_EQ(view.MesDay, "????");
    EXPECT_FALSE(view.GridShown);
    for (const auto &row : view.Grid)
        for (const std::string &cell : row)
            EXPECT_EQ(cell, "");
    EXPECT_EQ(view.Refusal, "");
}

TEST_F(StatisticsView, SixIntervalsFillTheBoxesAndTheGrid) {
    std::vector<TcapteursInfos> points = Night(7);
    // Two raining points give the "0.5 h" of the rain row. The gusts are six of 1 m/s and one of 4
    // m/s: their mean is 10/7 m/s, or 5.1 km/h; their maximum is 14.4 km/h; their median is 1 m/s,
    // or 3.6 km/h.
    points[5].RainStatus = points[6].RainStatus = 1;
    points[6].WindSpeedMax_ms = 4;
    const TStatisticsView view = viewOf(points);
    EXPECT_EQ(view.NbEch, "6");
    // Mes is the period's length, two days. MesNight is six quarter-hours, 1.5 h, or 0.0625 day.
    // The Jour/Nuit column weighs night figures by 1.5 h of 48 h: 3.1 % of clear sky, and 10 °C ×
    // 0.03125 = 0.31 °C.
    EXPECT_EQ(view.Mes, "2.00 Jrs");
    EXPECT_EQ(view.MesNight, "0.06 Jrs");
    EXPECT_EQ(view.MesDay, "0.00 Jrs");
    const std::array<std::array<std::string, 4>, 12> expected = {{
        {"", "Jour/Nuit", "Nuit", "Jour"},
        {" Température (Moyenne)", "0.31 °C", "10.00 °C", "N/D"},
        {" % ciel sans nuages", "3.1 %", "100.0 %", "N/D"},
        {" Blocs continus de ciel sans nuages >2h", "0 blocs", "N/D", "N/D"},
        {" % continus de ciel sans nuages >2h", "0.0 %", "N/D", "N/D"},
        {" Nb d'heures pluie/neige", "0.5 h", "-", "-"},
        {"Humidité Moyenne (%)", "60.0 %", "-", "-"},
        {"Humidité Max (%)", "60.0 %", "-", "-"},
        {"Humidité Min (%)", "60.0 %", "-", "-"},
        {"Vent (Moyenne)", "5.1 km/h", "-", "-"},
        {"Vent (Maximum)", "14.4 km/h", "-", "-"},
        {"Vent (Median)", "3.6 km/h", "-", "-"},
    }};
    EXPECT_EQ(view.Grid, expected);
}

TEST_F(StatisticsView, FiguresWithoutAnyValueThatIsANumberAreNotAvailable) {
    std::vector<TcapteursInfos> points = Night(7);
    // Temperature and humidity cycle through these three values, and the gust takes the next one
    // in the cycle. So no point has a finite value in any of the three figures.
    const Single values[] = {NAN, INFINITY, -INFINITY};
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].ValueTempDeg = points[i].Humidity = values[i % 3];
        points[i].WindSpeedMax_ms = values[(i + 1) % 3];
    }
    const TStatisticsView view = viewOf(points);
    ASSERT_TRUE(view.GridShown);
    EXPECT_EQ(view.Grid[1],
              (std::array<std::string, 4>{" Température (Moyenne)", "N/D", "N/D", "N/D"}));
    for (std::size_t row = 6; row <= 8; ++row)
        EXPECT_EQ(view.Grid[row][1], "N/D") << row;
    // No gust is a number: the figures of a period without a valid gust.
    for (std::size_t row = 9; row <= 11; ++row)
        EXPECT_EQ(view.Grid[row][1], "0.0 km/h") << row;
    // Clear sky is judged from Lumex and DeltaTempDeg, which stay as Night() set them, so night is
    // still 100 % clear.
    EXPECT_EQ(view.Grid[2][2], "100.0 %"); // the sky still counts
}

TEST_F(StatisticsView, BlocksAndRainTexts) {
    // The statistics are filled by hand, so only the formatting in MakeStatisticsView is tested,
    // not the computation.
    TSkyStatistics stats;
    stats.NbIntervals = 100;
    stats.NightDuration = 0.5;
    stats.NightBlocksFound = true;
    stats.NightClearBlocks = 3;
    stats.ClearBlocks = 3;
    stats.RainDuration = 1.5;
    // A two-day period is the 48 h that the whole-period percentage of row 4 divides by.
    const TStatisticsPeriod period{kDay, kDay + 2};
    TStatisticsView view = MakeStatisticsView(stats, period);
    EXPECT_EQ(view.Grid[3][1], "3 blocs");
    EXPECT_EQ(view.Grid[3][2], "3 blocs");
    EXPECT_EQ(view.Grid[4][1], "12.5 %"); // 6 h of 48
    EXPECT_EQ(view.Grid[4][2], "50.0 %"); // 6 h of 12
    // 1.5 days of rain reads in days. Below, a quarter of a day is shown as 0.25 × 24 = 6.0 hours.
    EXPECT_EQ(view.Grid[5][1], "1.5 J");
    stats.RainDuration = 0.25;
    view = MakeStatisticsView(stats, period);
    EXPECT_EQ(view.Grid[5][1], "6.0 h");
}

TEST_F(StatisticsView, PeriodWithoutPointsShowsZeroSamples) {
    const TStatisticsView view = viewOf(Night(7), kDay + 10, kDay + 12);
    EXPECT_EQ(view.NbEch, "0");
    EXPECT_FALSE(view.GridShown);
    EXPECT_EQ(view.Refusal, "");
}

TEST_F(StatisticsView, EndDayBeforeStartDayIsRefused) {
    const TStatisticsView view = viewOf(Night(7), kDay + 1, kDay);
    EXPECT_EQ(view.Refusal, kStatisticsPeriodRefused);
    EXPECT_EQ(view.DebStat, "06/03/2024");
    EXPECT_EQ(view.FinStat, "05/03/2024");
    EXPECT_EQ(view.NbEch, "????");
    EXPECT_FALSE(view.GridShown);
    // One day is a period: from its start to its end.
    EXPECT_EQ(viewOf(Night(4), kDay, kDay).NbEch, "3");
}

TEST_F(StatisticsView, StoredDatesGiveTheirCalendarDay) {
    DateParts day;
    // kDay + 0.99 is late on 5 March, still day 5. A NaN date, and one of 1e12 days, give no
    // calendar day.
    ASSERT_TRUE(CalendarDayOf(kDay + 0.99, day));
    EXPECT_EQ(day.day, 5);
    EXPECT_FALSE(CalendarDayOf(std::nan(""), day));
    EXPECT_FALSE(CalendarDayOf(1e12, day));
}

} // namespace
