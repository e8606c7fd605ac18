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
#include "tests/support/SmallDocuments.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WeatherFileWatch.h"

#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/DateTime.h"
#include "model/NumberText.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Fault = FakeSensorHead::Fault;

unsigned SeedOfThisRun() {
    if (const char *seed = std::getenv("BRUMACAST_RANDOM_SEED"))
        return static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
    return std::random_device{}();
}

// A reading covers the records of the seconds around it: the polls come every second (20 times
// the speed), a few late when the line is slow.
constexpr long long kReadingsCoverSeconds = 3;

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
    // `documents`, when given, is the small file system the monitor's documents are on: the
    // monitor is started in its namespace, and the disk may fill up for a while.
    RandomRun(unsigned seed, FakeSensorHead &head, FakeHeadModel &model, MonitorProgram &monitor,
              const WeatherFileWatch &watch, const MountNamespace *documents)
        : m_random(seed)
        , m_head(head)
        , m_model(model)
        , m_monitor(monitor)
        , m_watch(watch)
        , m_documents(documents) {}

    // One event, then the monitor publishes readings again by itself. False when it did not.
    bool step() {
        const int draw = pick(0, 99);
        if (draw < 25)
            return lineFaults();
        if (draw < 35)
            return lateRepliesInTheLightPollsSecond();
        if (draw < 47)
            return silence();
        if (draw < 52 && m_clockJumps < 2)
            return headClockJump();
        if (draw < 60)
            return m_documents != nullptr && pick(0, 1) == 0 ? fullDisk()
                                                             : monthThatCannotBeWritten();
        if (draw < 68)
            return recordsThatCannotBeDecoded();
        if (draw < 75)
            return memoryReadsThatFail();
        if (draw < 83)
            return powerCutAfterAFailedOrder();
        return restart();
    }
    // Records made while nobody could read the head, so each must be in the files.
    const std::vector<Span> &unreadable() const { return m_unreadable; }
    // Times readings published may have been lost: the last ones before a power cut, which
    // only memory held.
    const std::vector<Span> &powerCuts() const { return m_powerCuts; }
    std::string story() const { return m_story; }
    double longestClose() const { return m_longestClose; }

    bool start() {
        m_monitor.start({}, m_documents != nullptr ? m_documents->enterCommand() : QStringList{});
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

    // A directory at the file name of the month the head is in, from a start to a close (the
    // month's file held aside meanwhile, and put back after): nothing of the month can be
    // written, and no clock order may erase what the head recorded then.
    bool monthThatCannotBeWritten() {
        if (!stop(SIGTERM))
            return false;
        const DateParts month = DecodeDate(m_model.clockNow());
        const std::string file = DataFileName(m_monitor.dataFolder(), month.year, month.month);
        const std::string aside = m_monitor.seen(m_monitor.home() + "/docs/month-held-aside");
        std::error_code error;
        fs::rename(file, aside, error);
        const bool held = !error;
        fs::create_directory(file);
        tell("a directory at " + fs::path(file).filename().string() + ", restart");
        const auto stopped = Clock::now();
        if (!start())
            return false;
        m_unreadable.push_back({stopped, Clock::now()});
        const auto from = Clock::now();
        WaitFor([&] { return Clock::now() - from >= std::chrono::milliseconds(pick(2000, 6000)); },
                20, 20);
        if (!stop(SIGTERM))
            return false;
        fs::remove_all(file);
        if (held)
            fs::rename(aside, file);
        return restartAfter(Clock::now(), "the directory gone, restart");
    }

    // The disk of the monitor's documents full for a while: no month, no log, no information
    // file can be written (each poll fails on the last), and no clock order may erase what the
    // head records meanwhile.
    bool fullDisk() {
        const std::string filler = m_monitor.seen(m_monitor.home() + "/docs/filler");
        if (!FillUp(filler))
            return false;
        const auto from = Clock::now();
        WaitFor([&] { return Clock::now() - from >= std::chrono::milliseconds(pick(2000, 6000)); },
                20, 20);
        fs::remove(filler);
        tell("disk full for " +
             std::to_string(
                 std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from)
                     .count()) +
             " ms");
        return newReadings(3);
    }

    // Slots the head wrote half (all FF) among its records; a failed order then has them read.
    bool recordsThatCannotBeDecoded() {
        FakeRecordBytes damaged;
        damaged.fill(0xFF);
        const int halfWritten = pick(1, 3);
        for (int i = 0; i < halfWritten; ++i)
            m_model.appendRecordBytes(damaged);
        m_model.failOrder(OrderCode::Light, 1, Fault::NoAnswer);
        tell(std::to_string(halfWritten) + " records that cannot be decoded");
        return newReadings(3);
    }

    // The memory's reads unanswered for a download or two (some 28 s each) while the other
    // orders answer.
    bool memoryReadsThatFail() {
        const int reads = pick(6, 9);
        m_model.failOrder(OrderCode::ReadRecord, reads, Fault::NoAnswer);
        m_model.failOrder(OrderCode::Light, 1, Fault::NoAnswer);
        tell(std::to_string(reads) + " memory reads unanswered");
        return newReadings(3);
    }

    // A failed order, then the power goes a few seconds after the clock order that follows it
    // (or after the poll that left it out): nothing memory held survives, and nothing the clock
    // order erased from the head may have been only there.
    bool powerCutAfterAFailedOrder() {
        const auto failed = Clock::now();
        m_model.failOrder(OrderCode::Light, 1, Fault::NoAnswer);
        WaitFor([&] { return m_head.requestsSince(OrderCode::SetDate, failed) > 0; }, 10, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 3000)));
        m_monitor.kill();
        const auto killed = Clock::now();
        // The periodic save comes every 3 s (a minute at 20 times the speed).
        m_powerCuts.push_back({killed - 5s, killed});
        return restartAfter(killed, "power cut after a failed order, restart");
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
        return restartAfter(stopped, what + ", restart");
    }

    // Starts the monitor stopped at `stopped`, and notes what the head recorded meanwhile.
    bool restartAfter(Clock::time_point stopped, const std::string &what) {
        tell(what);
        if (!start())
            return false;
        // Unread until the clean start-up read the head's pointer for the last time before its
        // clock order, which came before the first poll.
        const auto firstPoll = m_head.firstRequestAfter(OrderCode::Readings, stopped);
        const auto clock =
            firstPoll ? m_head.lastRequestBefore(OrderCode::SetDate, *firstPoll) : std::nullopt;
        const auto lastPointer =
            clock ? m_head.lastRequestBefore(OrderCode::Version, *clock) : std::nullopt;
        // Without a clock order (its records not on disk yet), what the head recorded stays in
        // it for a later download: unread until the first poll all the same.
        const auto readUntil = lastPointer ? lastPointer : firstPoll;
        if (!readUntil || *readUntil < stopped)
            return false;
        m_unreadable.push_back({stopped, *readUntil});
        return true;
    }

    std::mt19937 m_random;
    FakeSensorHead &m_head;
    FakeHeadModel &m_model;
    MonitorProgram &m_monitor;
    const WeatherFileWatch &m_watch;
    const MountNamespace *m_documents;
    std::vector<Span> m_unreadable;
    std::vector<Span> m_powerCuts;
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
    // As root, the documents are on a disk of their own that may fill up.
    const auto documents = SmallDocuments(monitor, "brumacast-random", "32m");
    FakeHeadRecorder recorder(model, 250ms);

    RandomRun run(seed, head, model, monitor, watch,
                  documents->ready() ? documents.get() : nullptr);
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
    // A last start, the faults over, reads whatever the head still holds (a clock order left out
    // leaves it there).
    for (const std::uint8_t code :
         {OrderCode::ReadRecord, OrderCode::Light, OrderCode::Version, OrderCode::SetDate})
        model.failOrder(code, 0, Fault::None);
    ASSERT_TRUE(run.start()) << monitor.log();
    ASSERT_TRUE(run.stop(SIGTERM)) << monitor.log();
    std::cout << "[ figures  ] " << events << " events: " << run.story() << "\n";
    if (std::getenv("DUMPLOG"))
        std::cout << monitor.log();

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
    std::size_t missing = 0, cutOff = 0;
    for (const auto &[second, seenAt] : watch.readingsSeen()) {
        if (stored.count(second) != 0)
            continue;
        bool lostToAPowerCut = false;
        for (const Span &cut : run.powerCuts())
            lostToAPowerCut = lostToAPowerCut || cut.holds(seenAt);
        (lostToAPowerCut ? cutOff : missing) += 1;
    }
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

    // No second the head recorded is lost: each record is in the files, or a reading of its
    // time is (the readings cover what the head recorded while they were taken). Only a record
    // made between a download's last look at the head's pointer and the clock order after it
    // can be erased unread: the head gives no way to read it.
    std::vector<Span> unreadableByAnyone;
    for (const FakeSensorHead::Request &request : head.transcript())
        if (request.code() == OrderCode::SetDate)
            if (const auto pointer = head.lastRequestBefore(OrderCode::Version, request.time))
                unreadableByAnyone.push_back({*pointer, request.time + 50ms});
    std::vector<long long> readingSeconds;
    for (const TcapteursInfos &p : files.points)
        if (p.PowerVolts != 0)
            readingSeconds.push_back(std::llround(p.DateSysteme * 86400.0));
    std::sort(readingSeconds.begin(), readingSeconds.end());
    std::size_t secondsLost = 0;
    std::string firstLost;
    for (const FakeHeadRecord &record : made) {
        if (TimesStored(files.points, record.point) > 0)
            continue;
        const long long second = std::llround(record.point.time * 86400.0);
        const auto near = std::lower_bound(readingSeconds.begin(), readingSeconds.end(),
                                           second - kReadingsCoverSeconds);
        if (near != readingSeconds.end() && *near <= second + kReadingsCoverSeconds)
            continue;
        bool unreadable = false;
        for (const Span &span : unreadableByAnyone)
            unreadable = unreadable || span.holds(record.madeAt);
        if (unreadable)
            continue;
        if (secondsLost++ == 0)
            firstLost = DateTimeToStr(record.point.time);
    }
    EXPECT_EQ(secondsLost, 0u) << "seed " << seed << ", first at " << firstLost << ": "
                               << run.story() << (std::getenv("DUMPLOG") ? monitor.log() : "");

    std::cout << "[ figures  ] " << files.points.size() << " points in " << files.files
              << " files (" << live << " readings, " << records << " records); "
              << watch.readingSeconds().size() << " readings published, " << missing << " missing; "
              << made.size() << " records made, " << unreadRecords << " while unread, "
              << unreadKeptOnce << " of them stored once, " << all.more << " stored twice, "
              << secondsLost << " seconds of records lost; " << cutOff
              << " readings published just before a power cut not stored; longest close "
              << run.longestClose() << " s\n";
}

} // namespace
