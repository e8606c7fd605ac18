// The real monitor (polls and saves 20 times faster) through a random run against a head that
// records on its own: line faults, late replies, silences, start-ups that fail, the head's clock
// jumping across a month's end, and restarts by SIGTERM or SIGINT. Afterwards every reading the
// monitor published and every record the head made while nobody could read it are in the files
// once, in their own month, and no stored value is other than the head's.
//
// The run differs at each start; its seed is printed, and BRUMACAST_RANDOM_SEED=N runs it again.
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeHeadRecorder.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/HeadWeather.h"
#include "tests/support/MonitorProgram.h"
#include "tests/support/MonthFiles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WeatherFileWatch.h"

#include "model/DataRecordCodec.h"
#include "model/DateTime.h"
#include "model/NumberText.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Fault = FakeSensorHead::Fault;

unsigned SeedOfThisRun() {
    if (const char *seed = std::getenv("BRUMACAST_RANDOM_SEED"))
        return static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
    return std::random_device{}();
}

bool Near(double value, double expected, double tolerance) {
    return std::fabs(value - expected) <= tolerance;
}

// A record of the head's memory: one the head made, or what is wrong with it.
std::string RecordValuesWrong(const TcapteursInfos &p, const std::vector<FakeHeadRecord> &made) {
    if (!Near(p.ValueTempDeg, 10.0, 0.1) || !Near(p.ValueSkyVolts, 2.0, 0.01) || !p.ValidWindGUST ||
        !Near(p.WindSpeedMax_ms, 3.0, 0.05) || p.DirSpeedMax_deg != 0 || p.RainStatus != 0)
        return "record values: ambient " + FloatToStr(p.ValueTempDeg) + " sky " +
               FloatToStr(p.ValueSkyVolts) + " gust " + FloatToStr(p.WindSpeedMax_ms);
    for (const FakeHeadRecord &record : made)
        if (TimesStored({p}, record.point) == 1)
            return {};
    return "no record of the head has humidity " + FloatToStr(p.Humidity) + " at " +
           DateTimeToStr(p.DateSysteme);
}

struct Span {
    Clock::time_point from, to;
    bool holds(Clock::time_point t) const { return t > from && t < to; }
};

// The events of the run, drawn at random.
class RandomRun {
public:
    RandomRun(unsigned seed, FakeSensorHead &head, FakeHeadModel &model, MonitorProgram &monitor,
              const WeatherFileWatch &watch)
        : m_random(seed)
        , m_head(head)
        , m_model(model)
        , m_monitor(monitor)
        , m_watch(watch) {}

    // One event, then the monitor publishes readings again by itself. False when it did not.
    bool step() {
        const int draw = pick(0, 99);
        if (draw < 35)
            return lineFaults();
        if (draw < 50)
            return lateRepliesInTheLightPollsSecond();
        if (draw < 65)
            return silence();
        if (draw < 72 && m_clockJumps < 2)
            return headClockJump();
        return restart();
    }
    // Records made while nobody could read the head, so each must be in the files.
    const std::vector<Span> &unreadable() const { return m_unreadable; }
    std::string story() const { return m_story; }
    double longestClose() const { return m_longestClose; }

    bool start() {
        m_monitor.start();
        m_starts += 1;
        return m_monitor.waitForLog("Startup complete...", m_starts, 60s) && newReadings(1);
    }
    bool stop(int signal) {
        const auto before = Clock::now();
        const bool clean = m_monitor.terminate(30s, signal);
        m_longestClose =
            std::max(m_longestClose, std::chrono::duration<double>(Clock::now() - before).count());
        return clean;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    void tell(const std::string &what) { m_story += what + "; "; }

    bool newReadings(std::size_t count) {
        const std::size_t before = m_watch.lines().size();
        return WaitFor([&] { return m_watch.lines().size() >= before + count; }, 60, 20);
    }

    bool lineFaults() {
        static constexpr std::array kFaults{
            Fault::NoAnswer,   Fault::BadChecksum,   Fault::WrongStart, Fault::ShortBody,
            Fault::LengthZero, Fault::LengthAbove22, Fault::JunkBefore, Fault::Split,
            Fault::Late,       Fault::ShortHeader};
        const int times = pick(1, 4);
        std::string what = "faults";
        for (int i = 0; i < times; ++i) {
            const Fault fault =
                kFaults[static_cast<std::size_t>(pick(0, static_cast<int>(kFaults.size()) - 1))];
            const auto delay = std::chrono::milliseconds(pick(1100, 2600));
            m_head.injectFault(fault, delay);
            what += " " + std::to_string(static_cast<int>(fault));
        }
        tell(what);
        return newReadings(2);
    }

    // Weather polls every second and light polls every third one: replies 1.5 to 2.5 s late
    // come while the light poll behind a failed weather poll waits for its own.
    bool lateRepliesInTheLightPollsSecond() {
        const int times = pick(2, 6);
        for (int i = 0; i < times; ++i)
            m_head.injectFault(Fault::Late, std::chrono::milliseconds(pick(1500, 2500)));
        tell("late replies x" + std::to_string(times));
        return newReadings(2);
    }

    bool silence() {
        const auto length = std::chrono::milliseconds(pick(2000, 8000));
        m_model.setSilent(true);
        const auto from = Clock::now();
        WaitFor([&] { return Clock::now() - from >= length; }, 20, 20);
        m_model.setSilent(false);
        // A record in the second of the last reading before the silence is of a time the
        // readings cover.
        m_unreadable.push_back({from + 1100ms, Clock::now()});
        tell("silent " + std::to_string(length.count()) + " ms");
        return newReadings(2);
    }

    // The head's clock a few seconds before the end of the month, until the next clock order.
    bool headClockJump() {
        m_clockJumps += 1;
        const TDateTime now = m_model.clockNow();
        const DateParts date = DecodeDate(now);
        const TDateTime monthEnd =
            EncodeDate(date.year, date.month, DaysInMonth(date.year, date.month)) + 1;
        const double ahead = (monthEnd - now) * 86400.0 - pick(2, 6);
        m_model.change([&](FakeHeadModel::State &s) { s.clockOffsetSeconds += ahead; });
        tell("head clock to the month's end");
        return newReadings(3);
    }

    bool restart() {
        const int signal = pick(0, 1) == 0 ? SIGTERM : SIGINT;
        if (!stop(signal))
            return false;
        const auto stopped = Clock::now();
        std::string what = signal == SIGTERM ? "SIGTERM" : "SIGINT";
        // Off for a while, the head recording on; then a start that may fail at first.
        std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 3000)));
        const int startup = pick(0, 5);
        if (startup == 0) {
            m_model.failOrder(OrderCode::Version, 1, Fault::BadChecksum);
            what += ", damaged first version reply";
        } else if (startup == 1) {
            m_model.failOrder(OrderCode::SetDate, 1, Fault::NoAnswer);
            what += ", unanswered first clock order";
        }
        m_head.padReplies(pick(0, 2) == 0 ? 2 : 0);
        tell(what + ", restart");
        if (!start())
            return false;
        // Unread until the clean start-up read the head's pointer for the last time before its
        // clock order, which came before the first poll.
        const auto firstPoll = m_head.firstRequestAfter(OrderCode::Readings, stopped);
        const auto clock =
            firstPoll ? m_head.lastRequestBefore(OrderCode::SetDate, *firstPoll) : std::nullopt;
        const auto lastPointer =
            clock ? m_head.lastRequestBefore(OrderCode::Version, *clock) : std::nullopt;
        if (!lastPointer || *lastPointer < stopped)
            return false;
        m_unreadable.push_back({stopped, *lastPointer});
        return true;
    }

    std::mt19937 m_random;
    FakeSensorHead &m_head;
    FakeHeadModel &m_model;
    MonitorProgram &m_monitor;
    const WeatherFileWatch &m_watch;
    std::vector<Span> m_unreadable;
    std::string m_story;
    std::size_t m_starts = 0;
    int m_clockJumps = 0;
    double m_longestClose = 0;
};

TEST(RandomisedRun, EveryReadingAndEveryUnreadRecordIsStoredOnceWithTheHeadsValues) {
    const unsigned seed = SeedOfThisRun();
    std::cout << "[ seed     ] BRUMACAST_RANDOM_SEED=" << seed << "\n";
    FakeSensorHead head;
    FakeHeadModel model(head);
    SetTheWeather(model);
    MonitorProgram monitor(MakeTestFolder("random"));
    ASSERT_TRUE(monitor.busRunning());
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    WeatherFileWatch watch(weatherFile);
    FakeHeadRecorder recorder(model, 250ms);

    RandomRun run(seed, head, model, monitor, watch);
    ASSERT_TRUE(run.start()) << monitor.log();
    const auto began = Clock::now();
    int events = 0;
    while (Clock::now() - began < 45s) {
        events += 1;
        ASSERT_TRUE(run.step()) << "seed " << seed << ", no reading after: " << run.story() << "\n"
                                << monitor.log();
    }
    recorder.stop();
    ASSERT_TRUE(run.stop(SIGTERM)) << monitor.log();
    std::cout << "[ figures  ] " << events << " events: " << run.story() << "\n";

    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), PlausibleValues);
    EXPECT_TRUE(files.passed()) << "seed " << seed << ": " << files.report();
    const std::vector<FakeHeadRecord> made = recorder.records();

    // No stored value other than the head's, and no point twice.
    std::set<std::vector<std::uint8_t>> images;
    std::size_t live = 0, records = 0, twice = 0, wrong = 0;
    std::string firstWrong;
    for (const TcapteursInfos &p : files.points) {
        std::vector<std::uint8_t> image(kDataRecordSize);
        EncodeDataRecord(p, DataRecordBytes(image.data(), image.size()));
        twice += images.insert(image).second ? 0 : 1;
        const bool isLive = p.PowerVolts != 0;
        (isLive ? live : records) += 1;
        const std::string bad = isLive ? FromTheHead(p) : RecordValuesWrong(p, made);
        if (!bad.empty() && wrong++ == 0)
            firstWrong = DateTimeToStr(p.DateSysteme) + ": " + bad;
    }
    EXPECT_EQ(wrong, 0u) << "seed " << seed << ", first: " << firstWrong;
    EXPECT_EQ(twice, 0u) << "seed " << seed;

    // Every reading published is stored.
    std::set<long long> stored;
    for (const long long second : SecondsOf(files.points))
        stored.insert(second);
    std::size_t missing = 0;
    for (const long long second : watch.readingSeconds())
        missing += stored.count(second) == 0 ? 1 : 0;
    EXPECT_EQ(missing, 0u) << "seed " << seed << ": " << watch.readingSeconds().size()
                           << " readings published";

    // Every record made while nobody could read the head is stored once; none more than once.
    std::size_t unreadRecords = 0, unreadKeptOnce = 0;
    for (const FakeHeadRecord &record : made) {
        bool unread = false;
        for (const Span &span : run.unreadable())
            unread = unread || span.holds(record.madeAt);
        if (!unread)
            continue;
        unreadRecords += 1;
        unreadKeptOnce += TimesStored(files.points, record.point) == 1 ? 1 : 0;
    }
    const RecordsKept all = KeptAmong(made, files.points);
    EXPECT_EQ(unreadKeptOnce, unreadRecords) << "seed " << seed << ": " << run.story();
    EXPECT_EQ(all.more, 0u) << "seed " << seed;

    std::cout << "[ figures  ] " << files.points.size() << " points in " << files.files
              << " files (" << live << " readings, " << records << " records); "
              << watch.readingSeconds().size() << " readings published, " << missing << " missing; "
              << made.size() << " records made, " << unreadRecords << " while unread, "
              << unreadKeptOnce << " of them stored once, " << all.more
              << " stored twice; longest close " << run.longestClose() << " s\n";
}

} // namespace
