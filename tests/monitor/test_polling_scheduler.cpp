// The poll countdowns, the head's clock set again before a poll after a daylight-saving change,
// the light period lowered below its counter, the timers' intervals.
#include "monitor/PollingScheduler.h"

#include "model/Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each weatherTick call stands for one second of the countdown; the period is its first argument
// and the last reading's time its second, with 0 meaning no reading yet.
TEST(PollingScheduler, WeatherPollEveryPeriodWithCountdownTexts) {
    PollingScheduler s;
    const TDateTime now = EncodeDateTime(2010, 4, 4, 22, 0, 30, 0);
    std::vector<int> pollsAt;
    // The countdown starts at the period and the first tick already counts one second, so a period
    // of 20 shows "19 sec" on the first call.
    PollTick first = s.weatherTick(20, 0, now);
    EXPECT_EQ(first.Remaining, "19 sec");
    EXPECT_FALSE(first.LastReading.has_value()); // no reading yet: the label keeps its text
    // Seconds are numbered from 2 because the first call above was second 1; with a period of 20,
    // polls fall at 20, 40 and 60.
    for (int second = 2; second <= 60; ++second)
        if (s.weatherTick(20, 0, now).StartPoll)
            pollsAt.push_back(second);
    EXPECT_EQ(pollsAt, (std::vector<int>{20, 40, 60}));

    const TDateTime reading = EncodeDateTime(2010, 4, 4, 22, 0, 0, 0);
    // The last reading's stamp is followed by its age against `now`: 22:00:30 minus 22:00:00 gives
    // "30 sec".
    EXPECT_EQ(s.weatherTick(20, reading, now).LastReading, "04/04/2010 22:00:00 -> 30 sec");
}

// The head's clock set again before the reading once the UTC offset changed; the records unread
// downloaded before any clock order.
TEST(PollingScheduler, WeatherPollSetsTheHeadsClockFirstOnceTheUtcOffsetChanged) {
    const std::vector<Tcommand> reading = {TCom_getSensorInfos};
    const std::vector<Tcommand> clock = {TCom_SetDate, TCom_getSensorInfos};
    // Unread records are downloaded first, then the clock is set, and the sensors are read last.
    const std::vector<Tcommand> download = {TCom_DownLoadData, TCom_SetDate, TCom_getSensorInfos};
    using enum HeadMemoryPlan;
    struct Row {
        const char *what;
        std::optional<int> setAt;
        int now;
        HeadMemoryPlan memory;
        std::vector<Tcommand> orders;
        const char *note;
    };
    // No stored offset (std::nullopt) asks only for the reading, whatever the current offset;
    // offsets are in seconds, so 3600 is UTC+01:00 and -12600 is UTC-03:30.
    const Row rows[] = {
        {"never set (simulation)", std::nullopt, 7200, Nothing, reading, ""},
        {"same offset", 3600, 3600, Nothing, reading, ""},
        {"same offset, records unread since an order failed", 3600, 3600, Download, download, ""},
        {"same offset, the last clock order left out", 3600, 3600, ResetOwed, clock, ""},
        {"spring", 3600, 7200, Nothing, clock,
         "Local time now UTC+02:00, the head's clock was set at UTC+01:00 -> set date before "
         "this poll"},
        {"autumn, records unread", 7200, 3600, Download, download,
         "Local time now UTC+01:00, the head's clock was set at UTC+02:00 -> set date before "
         "this poll"},
        {"autumn, the last clock order left out", 7200, 3600, ResetOwed, clock,
         "Local time now UTC+01:00, the head's clock was set at UTC+02:00 -> set date before "
         "this poll"},
        {"west of UTC, half hours", -12600, -9000, Nothing, clock,
         "Local time now UTC-02:30, the head's clock was set at UTC-03:30 -> set date before "
         "this poll"},
    };
    for (const Row &row : rows) {
        const WeatherPoll poll = PlanWeatherPoll(row.setAt, row.now, row.memory);
        EXPECT_EQ(poll.Orders, row.orders) << row.what;
        EXPECT_EQ(poll.Note, row.note) << row.what;
    }
}

TEST(PollingScheduler, LightPeriodLoweredBelowTheCounterPollsAtOnce) {
    PollingScheduler s;
    for (int i = 0; i < 45; ++i)
        ASSERT_FALSE(s.lightTick(60, 0, 0).StartPoll);
    // After 45 ticks at period 60 the counter stands above the new period of 30, so the poll
    // starts at once and the counter goes back to 0.
    PollTick tick = s.lightTick(30, 0, 0);
    EXPECT_EQ(tick.Remaining, "0 sec");
    EXPECT_TRUE(tick.StartPoll);
    EXPECT_EQ(s.timerSecLight(), 0u);
    int polls = 0;
    for (int i = 0; i < 90; ++i)
        polls += s.lightTick(30, 0, 0).StartPoll ? 1 : 0;
    // From a counter of 0, 90 ticks at period 30 give exactly three polls.
    EXPECT_EQ(polls, 3);
}

TEST(PollingScheduler, TimerIntervalsZeroStopsNegativeRaisesScaleShortens) {
    // The first argument is in minutes: 30 gives 1,800,000 ms, and a scale of 100 divides that
    // down to 18,000 ms.
    EXPECT_EQ(SaveTimerIntervalMs(30, 1), 1800000);
    EXPECT_EQ(SaveTimerIntervalMs(0, 1), 0);
    EXPECT_THROW(SaveTimerIntervalMs(-1, 1), ERangeError);
    EXPECT_EQ(SaveTimerIntervalMs(30, 100), 18000);
    EXPECT_EQ(SecondsTimerIntervalMs(60, 1), 60000);
    EXPECT_EQ(SecondsTimerIntervalMs(0, 10), 0);
    EXPECT_EQ(SecondTimerIntervalMs(1), 1000);
    // The one-second timer is divided by the scale as well: 1000 ms over 20 is 50 ms.
    EXPECT_EQ(SecondTimerIntervalMs(20), 50);

    struct Row {
        const char *value;
        double scale;
    };
    // Text that is not a number, an empty value and a value below one (0.5) all give the neutral
    // scale of 1.
    for (const Row &row : {Row{"20", 20}, Row{"0.5", 1}, Row{"abc", 1}, Row{"", 1}}) {
        setenv("BRUMACAST_POLL_SCALE", row.value, 1);
        EXPECT_EQ(PollScaleFromEnvironment(), row.scale) << row.value;
    }
    // Unsetting the variable also keeps the scale from leaking into later tests.
    unsetenv("BRUMACAST_POLL_SCALE");
    EXPECT_EQ(PollScaleFromEnvironment(), 1);
}

TEST(PollingScheduler, TextsOfTheStatusBarAndTheCloudLegend) {
    // The span is shown in whole days, so a quarter day reads as 0.
    EXPECT_EQ(DisplaySpanText(0.25), "Affichage des données des 0 dernier(s) jour(s)");
    EXPECT_EQ(DisplaySpanText(3), "Affichage des données des 3 dernier(s) jour(s)");
    TSetupInfos setup = DefaultSetupInfos();
    // The default thresholds supply the legend's numbers: 15 Km/h of wind, -20°C of sky and 14
    // magnitudes.
    EXPECT_EQ(CloudLegendHint(setup),
              "En vert clair, SI le vent est inférieur à 15 Km/h + ciel trés dégagé "
              "(Tciel<-20°C) + pas de pluie, et ciel noir (Magn/sec²>14)");
}

} // namespace
