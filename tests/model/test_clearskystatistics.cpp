// Clear-sky statistics on small histories: the two-hour block rule, day and night, the
// whole-period figures, values that are not numbers, empty and refused periods.
#include "model/ClearSkyStatistics.h"

#include "model/Conversions.h"
#include "model/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr TDateTime kStart = 45000.0; // midnight
const TStatisticsThresholds kThresholds{-20, 14.0};
constexpr double kStep = 0.01; // 14.4 minutes

// The light level whose brightness is `magnitude`.
double LumexOfMagnitude(double magnitude) {
    return (12.4 - magnitude) * 0.4;
}

TcapteursInfos Point(TDateTime t, bool clear) {
    TcapteursInfos p;
    p.DateSysteme = t;
    p.DeltaTempDeg = clear ? -25.0f : -5.0f;
    p.ValueTempDeg = 10;
    p.Humidity = 50;
    return p;
}

// One point per letter, kStep apart from kStart: C clear, c cloudy; N and n the same with a
// valid night-time light level, D and d with a day-time one.
std::vector<TcapteursInfos> Sky(const std::string &pattern) {
    std::vector<TcapteursInfos> points;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        TcapteursInfos p = Point(kStart + static_cast<double>(i) * kStep, std::isupper(c) != 0);
        if (c == 'N' || c == 'n' || c == 'D' || c == 'd') {
            p.ValidLight = true;
            p.Lumex = LumexOfMagnitude(c == 'N' || c == 'n' ? 18.0 : 5.0);
        }
        points.push_back(p);
    }
    return points;
}

TSkyStatistics Compute(const std::vector<TcapteursInfos> &points, TDateTime start = kStart,
                       TDateTime end = kStart + 1) {
    TSkyStatistics stats;
    ComputeStatistics(points, stats, start, end, kThresholds);
    return stats;
}

struct BlockCase {
    const char *name;
    std::string pattern;
    int blocks;
};

class ClearBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ClearBlocks, CountsTwoHourStretchesAtTheNextClearPoint) {
    const TSkyStatistics stats = Compute(Sky(GetParam().pattern));
    EXPECT_EQ(stats.ClearBlocks, GetParam().blocks);
    EXPECT_EQ(stats.NbIntervals, static_cast<int>(GetParam().pattern.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Statistics, ClearBlocks,
    ::testing::Values(
        // The run reaches 0.09 day after 9 intervals, the 10th counts and starts over: two
        // blocks in 25 intervals, the last 5 left in an open run.
        BlockCase{"TwentyFiveClearIntervals", std::string(26, 'C'), 2},
        BlockCase{"TenIntervalsCountOne", std::string(11, 'C'), 1},
        BlockCase{"NineIntervalsLeaveTheRunOpen", std::string(10, 'C'), 0},
        // Cloud after a full run: counted only when the sky clears again.
        BlockCase{"CloudEndsThePeriod", std::string(10, 'C') + "ccc", 0},
        BlockCase{"ClearAfterCloudCounts", std::string(10, 'C') + "cccC", 1},
        BlockCase{"ShortRunCutByCloud", std::string(9, 'C') + "cC", 0},
        BlockCase{"CloudyOnly", std::string(20, 'c'), 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Statistics, DayAndNightAreSplitByTheLightLevel) {
    // 12 night intervals, a change to day that counts in neither, 3 day intervals; one point
    // without a light level counts for the whole period only.
    std::vector<TcapteursInfos> points = Sky(std::string(13, 'N') + "DDDd");
    points.insert(points.begin() + 5, Point(kStart + 4.5 * kStep, true));
    const TSkyStatistics stats = Compute(points);
    EXPECT_EQ(stats.NbIntervals, 17);
    EXPECT_NEAR(stats.NightDuration, 12 * kStep, 1e-9);
    EXPECT_NEAR(stats.DayDuration, 3 * kStep, 1e-9);
    EXPECT_TRUE(stats.NightBlocksFound);
    EXPECT_EQ(stats.NightClearBlocks, 1);
    EXPECT_FALSE(stats.DayBlocksFound);
    EXPECT_EQ(stats.DayClearBlocks, 0);
    EXPECT_NEAR(stats.NightClearPercent, 100, 1e-9);
    EXPECT_NEAR(stats.DayClearPercent, 2.0 / 3 * 100, 1e-9);
    EXPECT_TRUE(stats.DayClearValid && stats.DayTempValid);
    EXPECT_TRUE(stats.NightClearValid && stats.NightTempValid);
    EXPECT_EQ(stats.ClearBlocks, 1);
}

TEST(Statistics, LimitsAreExact) {
    // Sky minus ambient equal to the cloudy limit is not clear; a brightness at the dawn
    // limit is day.
    std::vector<TcapteursInfos> points = Sky("DD");
    for (TcapteursInfos &p : points) {
        p.DeltaTempDeg = static_cast<float>(kThresholds.SeuilCloudy);
        p.Lumex = 1.5;
    }
    TSkyStatistics stats;
    ComputeStatistics(points, stats, kStart, kStart + 1, {-20, LightToMagnitude(1.5)});
    EXPECT_EQ(stats.ClearPercent, 0);
    EXPECT_NEAR(stats.DayDuration, kStep, 1e-9);
    EXPECT_EQ(stats.NightDuration, 0);
}

TEST(Statistics, WholePeriodFiguresDivideByThePeriod) {
    std::vector<TcapteursInfos> points = Sky("NNNNN");
    const float temps[] = {0, 10, 20, 10, 0};
    const float humidity[] = {40, 90, 60, 70, 40};
    const float gusts[] = {2, 6, 4, 30, 3};
    const bool valid[] = {true, true, true, false, true};
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].ValueTempDeg = temps[i];
        points[i].Humidity = humidity[i];
        points[i].WindSpeedMax_ms = gusts[i];
        points[i].ValidWindGUST = valid[i];
        points[i].RainStatus = i >= 3 ? 1 : 0;
    }
    // The period is twice as long as the data: the whole-period mean is diluted, the night
    // mean is not.
    const TSkyStatistics stats = Compute(points, kStart, kStart + 8 * kStep);
    const double integral = (5 + 15 + 15 + 5) * kStep;
    EXPECT_NEAR(stats.TempAvg, integral / (8 * kStep), 1e-9);
    EXPECT_NEAR(stats.NightTempAvg, integral / (4 * kStep), 1e-9);
    EXPECT_NEAR(stats.ClearPercent, 50, 1e-9);
    EXPECT_NEAR(stats.RainDuration, 2 * kStep, 1e-9);
    EXPECT_EQ(stats.HumidityMin, 40);
    EXPECT_EQ(stats.HumidityMax, 90);
    EXPECT_NEAR(stats.HumidityAvg, 60, 1e-9);
    EXPECT_NEAR(stats.GustAvg, 15.0 / 4, 1e-9);
    EXPECT_EQ(stats.GustMax, 6);
    EXPECT_EQ(stats.GustMedian, 3.5); // 2, 3, 4, 6
}

TEST(Statistics, ValuesThatAreNoNumbersAreMissingValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Clear and cloudy, night and day, with gusts, a humidity and a temperature that vary.
    const std::vector<TcapteursInfos> sound = [] {
        std::vector<TcapteursInfos> points =
            Sky("NNNNNNNNNNNNNNNNNNNNnnnnnnnnnnCCCCCccccDDDDDDDDDDDDDDDDDDDDddddd");
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].Humidity = static_cast<Single>(40 + i % 13);
            points[i].ValueTempDeg = static_cast<Single>(i % 2 == 0 ? 8 : 12);
            points[i].ValidWindGUST = true;
            points[i].WindSpeedMax_ms = static_cast<Single>(1 + i % 5);
        }
        return points;
    }();
    // Each damage of every 4th point, and what the point is with the value missing.
    using Edit = void (*)(TcapteursInfos &, double);
    const struct {
        const char *what;
        Edit damage, missing;
    } fields[] = {
        {"light", [](TcapteursInfos &p, double v) { p.Lumex = v; },
         [](TcapteursInfos &p, double) { p.ValidLight = false; }},
        {"gust", [](TcapteursInfos &p, double v) { p.WindSpeedMax_ms = Single(v); },
         [](TcapteursInfos &p, double) { p.ValidWindGUST = false; }},
        {"sky", [](TcapteursInfos &p, double v) { p.DeltaTempDeg = Single(v); },
         [](TcapteursInfos &p, double) { p.DeltaTempDeg = -5; }}, // cloudy
    };
    for (const auto &field : fields) {
        for (const double value : {nan, inf, -inf}) {
            SCOPED_TRACE(std::string(field.what) + " " + std::to_string(value));
            std::vector<TcapteursInfos> damaged = sound, missing = sound;
            for (std::size_t i = 0; i < sound.size(); i += 4) {
                field.damage(damaged[i], value);
                field.missing(missing[i], value);
            }
            EXPECT_TRUE(Compute(damaged) == Compute(missing));
        }
    }
    // Humidity and temperature: the figures of the values that are numbers.
    for (const double value : {nan, inf, -inf}) {
        std::vector<TcapteursInfos> damaged = sound;
        double low = 100, high = 0, sum = 0;
        int count = 0;
        for (std::size_t i = 0; i < damaged.size(); ++i) {
            if (i % 4 == 0) {
                damaged[i].Humidity = Single(value);
                damaged[i].ValueTempDeg = Single(value);
                continue;
            }
            low = std::min<double>(low, damaged[i].Humidity);
            high = std::max<double>(high, damaged[i].Humidity);
            sum += damaged[i].Humidity;
            ++count;
        }
        const TSkyStatistics stats = Compute(damaged);
        EXPECT_TRUE(stats.HumidityValid && stats.TempValid);
        EXPECT_EQ(stats.HumidityMin, low);
        EXPECT_EQ(stats.HumidityMax, high);
        EXPECT_NEAR(stats.HumidityAvg, sum / count, 1e-9);
        EXPECT_TRUE(stats.NightTempValid && stats.DayTempValid);
        EXPECT_NEAR(stats.NightTempAvg, 10, 1e-9); // each known interval from 8 to 12 or back
        EXPECT_NEAR(stats.DayTempAvg, 10, 1e-9);
        EXPECT_GT(stats.TempAvg, 0);
        EXPECT_LT(stats.TempAvg, 10 * damaged.size() * kStep);

        // None of them a number: not available, the rest as before.
        for (TcapteursInfos &p : damaged)
            p.Humidity = p.ValueTempDeg = Single(value);
        const TSkyStatistics none = Compute(damaged);
        EXPECT_FALSE(none.HumidityValid || none.TempValid || none.NightTempValid ||
                     none.DayTempValid);
        EXPECT_EQ(none.HumidityMin, 0);
        EXPECT_EQ(none.HumidityMax, 0);
        EXPECT_GT(none.NightDuration, 0);
        EXPECT_EQ(none.ClearPercent, stats.ClearPercent);
    }
}

TEST(Statistics, EqualTimesAreIntervalsOfZeroLength) {
    std::vector<TcapteursInfos> points = Sky("CCC");
    points.insert(points.begin() + 1, points[1]);
    points[2].RainStatus = 1; // the second of two equal times: an interval of no length
    const TSkyStatistics stats = Compute(points);
    EXPECT_EQ(stats.NbIntervals, 3);
    EXPECT_EQ(stats.RainDuration, 0);
    EXPECT_NEAR(stats.ClearPercent, 2 * kStep * 100, 1e-9);
}

TEST(Statistics, PointsOutsideThePeriodAreLeftOut) {
    const TSkyStatistics stats = Compute(Sky("CCCCC"), kStart + kStep, kStart + 3 * kStep);
    EXPECT_EQ(stats.NbIntervals, 2); // both ends included
}

TEST(Statistics, PeriodWithoutPointsIsAllZero) {
    const TSkyStatistics stats = Compute(Sky("CCC"), kStart + 2, kStart + 3);
    EXPECT_EQ(stats.NbIntervals, 0);
    EXPECT_EQ(stats.TempAvg, 0);
    EXPECT_EQ(stats.ClearPercent, 0);
    EXPECT_EQ(stats.HumidityMin, 0);
    EXPECT_EQ(stats.HumidityMax, 0);
    EXPECT_EQ(stats.HumidityAvg, 0);
    EXPECT_EQ(stats.GustMax, 0);
    EXPECT_FALSE(stats.DayClearValid || stats.NightClearValid || stats.DayTempValid ||
                 stats.NightTempValid || stats.DayBlocksFound || stats.NightBlocksFound);
}

TEST(Statistics, EndNotAfterStartIsRefused) {
    for (const TDateTime end : {kStart, kStart - 1}) {
        TSkyStatistics stats;
        try {
            ComputeStatistics(Sky("CCC"), stats, kStart, end, kThresholds);
            ADD_FAILURE() << "period accepted";
        } catch (const ERangeError &e) {
            EXPECT_STREQ(e.what(), kStatisticsPeriodRefused);
        }
        EXPECT_EQ(stats.NbIntervals, 0);
    }
}

} // namespace
