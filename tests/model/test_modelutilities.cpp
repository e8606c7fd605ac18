/*
 * Tests the model's text and unit helpers, the check for good observing conditions, and the
 * functions that choose which stored points fall in the display range. Several tests change the
 * globals SetupInfos and DataStation and call DataDeclaraInit again at their end, so later tests
 * start from its defaults. Point lists come from history(), dated in days, and include NaN,
 * infinite and out-of-calendar dates to show where undated points go.
 */
#include "model/Errors.h"
#include "model/ModelUtilities.h"
#include "model/Records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Points at these dates, in this order.
std::vector<TcapteursInfos> history(std::initializer_list<double> days) {
    // Only DateSysteme is set and the given order is kept, so a test can place undated points
    // wherever it needs them.
    std::vector<TcapteursInfos> points;
    for (double day : days) {
        TcapteursInfos p;
        p.DateSysteme = day;
        points.push_back(p);
    }
    return points;
}
} // namespace

TEST(ModelUtilities, Texts) {
    // DataDeclaraInit resets the global settings, so the speed unit starts as km/h.
    DataDeclaraInit();
    // SecondsToText stays in seconds below 60, rounding 59.6 up, and gives one decimal in minutes
    // and hours. ShortFileName keeps the last part after either separator, whole up to 20
    // characters, otherwise 8 characters at each end around "...". DurationToText drops zero
    // units: 90061 is 86400 + 3600 + 60 + 1, while exactly one hour shows as 60 minutes and
    // exactly one minute as 60 seconds.
    struct Case {
        std::string actual;
        const char *expected;
    } cases[] = {
        {SecondsToText(59.6), "60 sec"},
        {SecondsToText(60), "1.0 min"},
        {SecondsToText(3599), "60.0 min"},
        {SecondsToText(3600), "1.0 hrs"},
        {FloatToAutoText(1000), "1000.0"},
        {FloatToAutoText(1234.4), "1234"},
        {FloatToAutoText(-22.5), "-22.50"},
        {FloatToAutoText(0.1), "0.10000"},
        {FloatToAutoText(0.0005), "0.0005"},
        {FloatToAutoText(0), "0"},
        {ShortFileName("C:\\Sons\\AlarmeToitFermeDefinitif.wav"), "AlarmeTo...itif.wav"},
        {ShortFileName("/home/obs/sons/AlarmeToitFermeDefinitif.wav"), "AlarmeTo...itif.wav"},
        {ShortFileName("/a/12345678901234567890"), "12345678901234567890"},
        {ShortFileName("/a/Étoilé_très_sombre_été.wav"), "Étoilé_t..._été.wav"},
        {DurationToText(90061), "1 jour(s) 1 Heure(s) 1 Min(s) 1 sec"},
        {DurationToText(3600), "60 Min(s) "},
        {DurationToText(60), "60 sec"},
        {DurationToText(0), ""},
        {DurationToText(365.25 * 86400 + 2629800 + 1), "1 an(s) 1 mois 1 sec"},
        {DaysToText(1), "24.0 h"},
        {DaysToText(1.5), "1.5 J"},
        {SpeedUnitText(), "Km/h"},
        {BoolToText(true), "True"},
        {BoolToText(false), "False"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected);
    // 10 m/s times 3.6 gives 36 km/h; with Unit_Mph set the same speed is about 22.369 mph, and
    // the flag is reset after.
    EXPECT_DOUBLE_EQ(MsToKmh(10), 36);
    EXPECT_DOUBLE_EQ(MsToSpeedUnit(10), 36);
    SetupInfos.Unit_Mph = true;
    EXPECT_EQ(SpeedUnitText(), "Mph");
    EXPECT_NEAR(MsToSpeedUnit(10), 22.369, 0.001);
    SetupInfos.Unit_Mph = false;
    // 1.5 days times 86400 gives 129600 seconds.
    EXPECT_DOUBLE_EQ(DaysToSeconds(1.5), 129600);
    std::string temp = GetTempDirectory();
    ASSERT_FALSE(temp.empty());
    // The trailing slash lets callers append a file name directly.
    EXPECT_EQ(temp.back(), '/');
}

TEST(ModelUtilities, IsGoodCondition) {
    DataDeclaraInit();
    SetupInfos.SeuilCloudy = -15;
    SetupInfos.SeuilVeryWindy_km = 30;
    SetupInfos.SeuilDawn = 18;
    // The baseline passes every check: a sky delta of -25 below the cloudy threshold -15, valid
    // light at Lumex -2.4, and a gust of 5 m/s, 18 km/h, under 30 km/h.
    TcapteursInfos good;
    good.DeltaTempDeg = -25;
    good.ValidLight = true;
    good.Lumex = -2.4;
    good.ValidWindGUST = true;
    good.WindSpeedMax_ms = 5; // 18 km/h
    EXPECT_TRUE(IsGoodCondition(good));

    struct Case {
        const char *name;
        void (*change)(TcapteursInfos &);
        bool good;
    } cases[] = {
        {"rain", [](TcapteursInfos &p) { p.RainStatus = 1; }, false},
        {"sky at the cloudy limit", [](TcapteursInfos &p) { p.DeltaTempDeg = -15; }, false},
        {"very windy", [](TcapteursInfos &p) { p.WindSpeedMax_ms = 30 / 3.6f; }, false},
        {"invalid gust of any speed",
         [](TcapteursInfos &p) {
             p.ValidWindGUST = false;
             p.WindSpeedMax_ms = 100;
         },
         true},
        {"no valid light level", [](TcapteursInfos &p) { p.ValidLight = false; }, false},
        {"twilight", [](TcapteursInfos &p) { p.Lumex = -1.6; }, false},
    };
    // Each case changes one field of a copy: a delta equal to the threshold counts as cloudy,
    // exactly 30 km/h counts as very windy, an invalid gust is ignored at any speed, and Lumex
    // -1.6 counts as twilight.
    for (const auto &c : cases) {
        TcapteursInfos p = good;
        c.change(p);
        EXPECT_EQ(IsGoodCondition(p), c.good) << c.name;
    }
}

TEST(ModelUtilities, IsInDisplayRange) {
    DataDeclaraInit();
    // With a 2-day range and no points every index raises; with points at days 100 to 103 the
    // newest is 103, so day 101 lies exactly 2 days back and counts, day 100 does not, and indexes
    // 4 and -1 raise ERangeError.
    SetupInfos.RangeDateDisplay = 2;
    {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        DataStation.Points.clear();
    }
    EXPECT_THROW(IsInDisplayRange(0), ERangeError);
    {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        for (double day : {100.0, 101.0, 102.0, 103.0}) {
            TcapteursInfos p;
            p.DateSysteme = day;
            DataStation.Points.push_back(p);
        }
    }
    EXPECT_FALSE(IsInDisplayRange(0));
    EXPECT_TRUE(IsInDisplayRange(1)); // exactly the range
    EXPECT_TRUE(IsInDisplayRange(3));
    EXPECT_THROW(IsInDisplayRange(4), ERangeError);
    EXPECT_THROW(IsInDisplayRange(-1), ERangeError);
    DataDeclaraInit();
}

TEST(ModelUtilities, FirstPointWithinFindsWhereTheLastDaysStart) {
    struct Case {
        const char *what;
        std::vector<TcapteursInfos> points;
        double days;
        std::size_t first;
    };
    std::vector<TcapteursInfos> minutes;
    // 100000 points one minute apart span about 69.44 days, so the spans 69.4 and 69.45 fall just
    // inside and just beyond the history.
    for (int i = 0; i < 100000; ++i) {
        TcapteursInfos p;
        p.DateSysteme = 46000 + i / 1440.0;
        minutes.push_back(p);
    }
    // The result is the first index no more than days before the newest dated point, or the count
    // when no point qualifies: a span of exactly 2 from 103 keeps day 101, equal newest dates all
    // count at span 0, and a negative or NaN span gives the size. NaN, infinite or past-9999
    // points after the newest are skipped when finding it; points before year 1 stay out even at
    // 1e9 days, and with no dated point the result is 0.
    const Case cases[] = {
        {"empty", {}, 1, 0},
        {"one point", history({5}), 0, 0},
        {"all within", history({100, 101, 102}), 5, 0},
        {"exactly the span", history({100, 101, 102, 103}), 2, 1},
        {"only the newest", history({100, 101, 102, 103}), 0.5, 3},
        {"negative span: none", history({100, 101}), -1, 2},
        {"equal dates", history({100, 101, 101, 101}), 0, 1},
        {"not a number: none", history({100, 101}), std::nan(""), 2},
        // Points without a usable date sort to the ends; time counts from the newest dated one.
        {"no number after the newest", history({100, 101, 102, kNaN, kNaN}), 1, 1},
        {"past year 9999 after the newest", history({100, 101, 102, 3e6, kInf, kNaN}), 1, 1},
        {"before year 1 first", history({-kInf, -1e6, 100, 101}), 1e9, 2},
        {"undated after, none within", history({100, 101, kNaN}), -1, 2},
        {"no dated point", history({-kInf, kNaN, kNaN}), 5, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FirstPointWithin(c.points, c.days), c.first) << c.what;
    // A long history agrees with IsInDisplayRange at every span, to the last bit, also with
    // undated points after it.
    std::vector<TcapteursInfos> undatedAfter = minutes;
    for (double date : {3e6, kInf, kNaN, kNaN})
        undatedAfter.push_back(history({date}).front());
    // For each span DisplayRangeStart reads SetupInfos.RangeDateDisplay; its index must be in
    // range, the one before it out, and each undated point appended after the minutes out.
    for (const auto *points : {&minutes, &undatedAfter}) {
        for (double days : {0.0, 1.0 / 1440, 0.3, 1.0, 10.0, 69.4, 69.45, 1000.0}) {
            SetupInfos.RangeDateDisplay = days;
            const std::size_t first = DisplayRangeStart(*points);
            ASSERT_TRUE(IsInDisplayRange(*points, static_cast<std::ptrdiff_t>(first))) << days;
            if (first > 0) {
                EXPECT_FALSE(IsInDisplayRange(*points, static_cast<std::ptrdiff_t>(first) - 1))
                    << days;
            }
            for (std::size_t i = minutes.size(); i < points->size(); ++i)
                EXPECT_FALSE(IsInDisplayRange(*points, static_cast<std::ptrdiff_t>(i))) << days;
        }
    }
    DataDeclaraInit();
}

// The end lies one past the newest point dated within years 1 to 9999: 2958465.5 still counts,
// 2958466 and infinity do not, and undated points before the oldest do not lower it.
TEST(ModelUtilities, DatedPointsEndIsOnePastTheNewestDatedPoint) {
    const struct {
        const char *what;
        std::vector<TcapteursInfos> points;
        std::size_t end;
    } cases[] = {
        {"empty", {}, 0},
        {"all dated", history({100, 101}), 2},
        {"no number last", history({100, 101, kNaN}), 2},
        {"infinity and past year 9999 last", history({100, kInf, 2958466, kNaN}), 1},
        {"year 9999 is a date", history({100, 2958465.5}), 2},
        {"before year 1 first", history({-kInf, -693594, 100}), 3},
        {"none dated", history({-kInf, kNaN}), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatedPointsEnd(c.points), c.end) << c.what;
}

TEST(ModelUtilities, TheNewestPointIsTheNewestNotAfterTheClock) {
    // NewestPointEnd also takes the clock: a point up to one weather period ahead still counts, so
    // 10 s ahead is kept and a minute ahead is not.
    DataDeclaraInit(); // a weather period of 20 s
    const double now = 46000.5;
    const double minute = 1.0 / 1440, second = minute / 60;
    const double y2100 = 73051, y9999 = 2958465.99999;
    const struct {
        const char *what;
        std::vector<TcapteursInfos> points;
        std::size_t end;
    } cases[] = {
        {"empty", {}, 0},
        {"all before the clock", history({46000, 46000.4}), 2},
        {"one within a weather period", history({46000.4, now + 10 * second}), 2},
        {"one a minute ahead", history({46000.4, now + minute}), 1},
        {"a year ahead, 2100, 9999, no number", history({46000.4, now + 365, y2100, y9999, kNaN}),
         1},
        {"before year 1 first", history({-kInf, -693594, 46000.4}), 3},
        {"every dated point ahead", history({-kInf, now + 1, kNaN}), 0},
        {"none dated", history({-kInf, kNaN}), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NewestPointEnd(c.points, now), c.end) << c.what;

    // The display range counts back from the newest point and holds every point after it.
    SetupInfos.RangeDateDisplay = 0.3;
    const auto ahead = history({45999, 46000.2, 46000.4, now + minute, y2100, y9999, kNaN});
    EXPECT_EQ(FirstPointWithin(ahead, 0.3, now), 1u);
    for (std::size_t i = 0; i < ahead.size(); ++i)
        EXPECT_EQ(IsInDisplayRange(ahead, static_cast<std::ptrdiff_t>(i), now), i >= 1 && i < 6)
            << i;
    // Without a newest point, every dated point lies after it.
    const auto allAhead = history({-kInf, now + 1, y2100, kNaN});
    EXPECT_EQ(FirstPointWithin(allAhead, 0.3, now), 1u);
    EXPECT_TRUE(IsInDisplayRange(allAhead, 2, now));
    EXPECT_FALSE(IsInDisplayRange(allAhead, 0, now));
    DataDeclaraInit();
}

TEST(ModelUtilities, MedianObject) {
    // Return gives false and leaves value alone until 5 values are held, then true with the median
    // of the last 5: adding 7 gives 1 3 5 7 9 and so 5. A size of 0 raises ERangeError.
    TMedianObject median(5);
    double value = -1;
    for (double v : {1.0, 5.0, 3.0, 9.0}) {
        EXPECT_FALSE(median.Return(v, value));
        EXPECT_EQ(value, -1);
    }
    EXPECT_TRUE(median.Return(7, value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(median.Return(2, value)); // the 1 drops out: 2 3 5 7 9
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(median.Return(2, value)); // 2 2 3 7 9
    EXPECT_EQ(value, 3);

    TMedianObject even(4);
    for (double v : {4.0, 1.0, 3.0})
        EXPECT_FALSE(even.Return(v, value));
    EXPECT_TRUE(even.Return(2, value));
    EXPECT_EQ(value, 3); // the upper of the two middle values

    EXPECT_THROW(TMedianObject(0), ERangeError);
}
