// Counts the seconds of the weather and light polls and says when each is due and what the
// information tab's countdown labels read: the window's timers only call it.
#pragma once

#include "model/DateTime.h"
#include "model/Records.h"
#include "sensorlink/Commands.h"

#include <optional>
#include <string>
#include <vector>

struct PollTick {
    std::string Remaining;                  // "Prochaine mesure dans :"
    std::optional<std::string> LastReading; // "Derniere mesure effectuée il y a :", when known
    bool StartPoll = false;
};

class PollingScheduler {
public:
    // Both counters restart (the start-up or resume list ended without error).
    void restart() {
        m_timerSec = 0;
        m_timerSecLight = 0;
    }

    // One second of the weather timer; lastReading is DateSysteme of the latest reading.
    PollTick weatherTick(Cardinal period, TDateTime lastReading, TDateTime now);
    // One second of the light timer; a period lowered below the counter polls at once.
    PollTick lightTick(Cardinal period, TDateTime lastLight, TDateTime now);

    Cardinal timerSec() const { return m_timerSec; }
    Cardinal timerSecLight() const { return m_timerSecLight; }

    // A poll is started only once the last one of its kind has ended: while the head is slow
    // (time-outs, the quiet after a failed exchange, a download's retries) polls due meanwhile
    // would otherwise queue for the port without bound and then run all at once. False: the
    // last one is still waiting or running, and this one is left out.
    bool openWeatherPoll() { return open(m_weatherOpen); }
    bool openLightPoll() { return open(m_lightOpen); }
    void weatherPollEnded() { m_weatherOpen = false; }
    void lightPollEnded() { m_lightOpen = false; }

private:
    static bool open(bool &pollOpen) {
        if (pollOpen)
            return false;
        pollOpen = true;
        return true;
    }
    // One second of a countdown: counts, says what is left, and starts a poll at the period.
    static PollTick countOneSecond(Cardinal &counter, Cardinal period, TDateTime lastReading,
                                   TDateTime now);

    Cardinal m_timerSec = 0;
    Cardinal m_timerSecLight = 0;
    bool m_weatherOpen = false;
    bool m_lightOpen = false;
};

// What a weather poll runs, and why, when it is more than the reading.
struct WeatherPoll {
    std::vector<Tcommand> Orders;
    std::string Note; // logged when not empty
};
// What the head's memory asks of a weather poll, as its keeper says.
enum class HeadMemoryPlan {
    Nothing,   // read and reset: the readings alone
    Download,  // records unread: download them, then the clock order
    ResetOwed, // read, but the clock order that resets the memory was left out: try it again
};
// The reading, after the head's clock when the PC's offset from UTC is no longer the one the
// clock was set at (clockSetAt; none when this program never set it), so the reading carries
// the right time. While the head's memory holds records not read (an order failed: the head
// went on recording unread), they are downloaded first and the clock set after them, which
// resets the memory the next download reads; the keeper of the memory sends that clock order
// only when it may.
WeatherPoll PlanWeatherPoll(std::optional<int> clockSetAt, int offsetNow, HeadMemoryPlan memory);

// "date -> age" of a reading, as the countdown labels show it.
std::string ReadingAgeText(TDateTime when, TDateTime now);
// Status bar panel 1 when a weather poll starts.
std::string DisplaySpanText(double rangeDateDisplay);
// The hint of the sky graph's control panel: the good-conditions rule with its thresholds.
std::string CloudLegendHint(const TSetupInfos &setup);

// Test runs shorten every period by this factor (environment BRUMACAST_POLL_SCALE, at least
// 1); the code path stays the same, only the timers' intervals shrink.
double PollScaleFromEnvironment();
// Interval of a one-second timer under the scale, in ms (at least 1).
int SecondTimerIntervalMs(double scale);
// Interval of the periodic save, in ms; 0 means the timer stays off (a 0 ms Qt timer would fire
// without pause). A negative period is a range error.
int SaveTimerIntervalMs(std::int32_t minutes, double scale);
// Same rule for a period in seconds (web publishing).
int SecondsTimerIntervalMs(Cardinal seconds, double scale);
