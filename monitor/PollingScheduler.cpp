/*
 * Counts the seconds of the weather and light polls, plans what a weather poll sends to the head,
 * and turns periods into Qt timer intervals. Each timer tick calls weatherTick or lightTick. Both
 * share countOneSecond but keep separate counters, so one poll never resets the other.
 * PlanWeatherPoll picks the order list from the head's memory state and the UTC offset. The free
 * functions turn periods, and a test scale read from the environment, into timer intervals.
 */
#include "monitor/PollingScheduler.h"

#include "model/InterfaceText.h"

#include "model/Errors.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

PollTick PollingScheduler::weatherTick(Cardinal period, TDateTime lastReading, TDateTime now) {
    return countOneSecond(m_timerSec, period, lastReading, now);
}

PollTick PollingScheduler::lightTick(Cardinal period, TDateTime lastLight, TDateTime now) {
    return countOneSecond(m_timerSecLight, period, lastLight, now);
}

PollTick PollingScheduler::countOneSecond(Cardinal &counter, Cardinal period, TDateTime lastReading,
                                          TDateTime now) {
    PollTick tick;
    // The counter is raised before the test. With period 60, the 60th call after a reset sees 60,
    // shows 0 left and starts the poll. A period of 0 polls on every call.
    ++counter;
    // The period is fixed, but a counter past it must not count down through negative values.
    const double left = counter >= period ? 0.0 : double(period - counter);
    tick.Remaining = SecondsToText(left);
    // A lastReading of 0 leaves LastReading empty.
    if (lastReading != 0)
        tick.LastReading = ReadingAgeText(lastReading, now);
    if (counter >= period) {
        // The counter is reset to 0, not reduced by the period. A counter of 45 after the period
        // dropped to 30 polls once, then counts a full 30 again.
        counter = 0;
        tick.StartPoll = true;
    }
    return tick;
}

namespace {

// "UTC+01:00", "UTC-03:30".
std::string utcOffsetText(int seconds) {
    // Seconds below a full minute are dropped. -12600 seconds gives 210 minutes, hence
    // "UTC-03:30".
    const int minutes = std::abs(seconds) / 60;
    return Format("UTC%s%.2d:%.2d", seconds < 0 ? "-" : "+", minutes / 60, minutes % 60);
}

} // namespace

WeatherPoll PlanWeatherPoll(std::optional<int> clockSetAt, int offsetNow, HeadMemoryPlan memory) {
    WeatherPoll poll;
    // Records made while the head was not read are downloaded, and the clock set so that the
    // next download starts from here, before the readings go on. A clock order left out before
    // (its records not on disk yet) is tried again.
    if (memory == HeadMemoryPlan::Download)
        poll.Orders = {TCom_DownLoadData, TCom_SetDate, TCom_getSensorInfos};
    else if (memory == HeadMemoryPlan::ResetOwed)
        poll.Orders = {TCom_SetDate, TCom_getSensorInfos};
    else
        poll.Orders = {TCom_getSensorInfos};
    // If this program never set the clock, or the offset is unchanged, the orders chosen above
    // stand.
    if (!clockSetAt || *clockSetAt == offsetNow)
        return poll;
    // The Download and ResetOwed lists already send TCom_SetDate. Only the reading alone gets the
    // clock order put in front of it.
    if (poll.Orders.front() != TCom_DownLoadData && poll.Orders.front() != TCom_SetDate)
        poll.Orders.insert(poll.Orders.begin(), TCom_SetDate);
    poll.Note = "Local time now " + utcOffsetText(offsetNow) + ", the head's clock was set at " +
                utcOffsetText(*clockSetAt) + " -> set date before this poll";
    return poll;
}

std::string ReadingAgeText(TDateTime when, TDateTime now) {
    // TDateTime counts days, so a difference of 0.5 becomes 43200 seconds.
    return DateTimeToStr(when) + " -> " + SecondsToText((now - when) * 24 * 3600);
}

std::string DisplaySpanText(double rangeDateDisplay) {
    return Format(TrText("StatusTexts", "Affichage des données des %1.0f dernier(s) jour(s)"),
                  rangeDateDisplay);
}

std::string CloudLegendHint(const TSetupInfos &setup) {
    return Format(TrText("StatusTexts", "En vert clair, SI le vent est inférieur à %d"),
                  setup.SeuilVeryWindy_km) +
           " Km/h" +
           Format(TrText("StatusTexts", " + ciel trés dégagé (Tciel<%d°C) + pas de pluie, et ciel "
                                        "noir (Magn/sec²>%1.0f)"),
                  setup.SeuilCloudy, setup.SeuilDawn);
}

double PollScaleFromEnvironment() {
    const char *text = std::getenv("BRUMACAST_POLL_SCALE");
    double scale = 1;
    // A missing, unparsable, infinite or below-1 value leaves every period unscaled.
    if (text == nullptr || !TryStrToFloat(text, scale) || !std::isfinite(scale) || scale < 1)
        return 1;
    return scale;
}

int SecondTimerIntervalMs(double scale) {
    // Scale 4 gives 250 ms. A scale above 2000 would round to 0, so the interval is held at 1 ms.
    return std::max(1, static_cast<int>(std::lround(1000.0 / scale)));
}

namespace {

int scaledInterval(double ms, double scale) {
    if (ms < 0)
        throw ERangeError("Range check error");
    if (ms == 0)
        return 0;
    // Rounded and held at 1 ms, so any positive period keeps its timer on. For example, 10 minutes
    // under scale 1 is 600000 ms.
    const double scaled = std::max(1.0, std::round(ms / scale));
    // The interval is computed as a double, so a period too long for an int is caught here rather
    // than wrapping.
    if (scaled > std::numeric_limits<int>::max())
        throw ERangeError("Range check error");
    return static_cast<int>(scaled);
}

} // namespace

int SaveTimerIntervalMs(std::int32_t minutes, double scale) {
    // The conversion to double comes first: minutes times 60000 in 32-bit integers would overflow
    // above 35791 minutes.
    return scaledInterval(double(minutes) * 60 * 1000, scale);
}

int SecondsTimerIntervalMs(Cardinal seconds, double scale) {
    return scaledInterval(double(seconds) * 1000, scale);
}
