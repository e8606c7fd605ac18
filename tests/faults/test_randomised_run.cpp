// The real monitor (polls and saves 20 times faster) through a random run against a head that
// records on its own: line faults, late replies, silences, start-ups that fail, the head's clock
// jumping across a month's end, and restarts by SIGTERM or SIGINT; a month that cannot be
// written, a full disk, records that cannot be decoded, memory reads that fail, a power cut after
// a failed order; and the link's own faults: replies 3 to 6 s late, a head whose replies change
// length on the open port, a SIGKILL while the head owes a reply and a restart at once, the port
// absent at a start while a configuration is confirmed, and a sleep whose wake finds the port
// absent. Afterwards every reading the monitor published (but those a SIGKILL took before they
// were saved) and every record the head made while nobody could read it are in the files once,
// in their own month, no second the head recorded is lost, no stored value is other than the
// head's, and after each of the link's faults the readings came back within three weather
// periods and the link's own waits (which are real time, not shortened).
//
// The run differs at each start; its seed is printed, and BRUMACAST_RANDOM_SEED=N runs it again.
#include "tests/monitor/LogindStandIn.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeHeadRecorder.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/HeadWeather.h"
#include "tests/support/MonitorHand.h"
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
#include "sensorlink/ComTimings.h"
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

// What the link's faults need besides the head and the monitor: the port table's link to the
// head's device (which changes when the head is plugged in again), logind to put the monitor to
// sleep (none without python3-dbusmock), the hand that confirms its configuration.
struct LinkFaultTools {
    std::string link;
    powertest::LogindStandIn *logind = nullptr;
    const MonitorHand *hand = nullptr;
};

// The events of the run, drawn at random.
class RandomRun {
public:
    // `documents`, when given, is the small file system the monitor's documents are on: the
    // monitor is started in its namespace, and the disk may fill up for a while.
    RandomRun(unsigned seed, FakeSensorHead &head, FakeHeadModel &model, MonitorProgram &monitor,
              const WeatherFileWatch &watch, const MountNamespace *documents, LinkFaultTools tools)
        : m_random(seed)
        , m_head(head)
        , m_model(model)
        , m_monitor(monitor)
        , m_watch(watch)
        , m_documents(documents)
        , m_tools(std::move(tools)) {}

    // One event, then the monitor publishes readings again by itself. False when it did not.
    bool step() {
        const int draw = pick(0, 99);
        if (draw < 25)
            return lineFaults();
        if (draw < 35)
            return lateRepliesInTheLightPollsSecond();
        if (draw < 45)
            return silence();
        if (draw < 50 && m_clockJumps < 2)
            return headClockJump();
        if (draw < 56)
            return m_documents != nullptr && pick(0, 1) == 0 ? fullDisk()
                                                             : monthThatCannotBeWritten();
        if (draw < 61)
            return recordsThatCannotBeDecoded();
        if (draw < 66)
            return memoryReadsThatFail();
        if (draw < 71)
            return powerCutAfterAFailedOrder();
        if (draw < 78)
            return restart();
        return linkFault();
    }
    // Readings published that a SIGKILL took before they were saved, in whole seconds.
    const std::set<long long> &lostToKills() const { return m_lostToKills; }
    // The link's faults after which the readings took longer than their bound to come back.
    const std::vector<std::string> &slowRecoveries() const { return m_slowRecoveries; }
    double longestRecovery() const { return m_longestRecovery; }
    // Records made while nobody could read the head, so each must be in the files.
    const std::vector<Span> &unreadable() const { return m_unreadable; }
    // Times readings published may have been lost: the last ones before a power cut, which
    // only memory held.
    const std::vector<Span> &powerCuts() const { return m_powerCuts; }
    std::string story() const { return m_story; }
    double longestClose() const { return m_longestClose; }

    bool start() {
        launch();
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
        if (!start() || !unreadUntilTheStartRead(stopped))
            return false;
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
        const bool back = newReadings(3);
        // The fault ends with the event: reads it left unanswered do not hold up the next one.
        m_model.failOrder(OrderCode::ReadRecord, 0, Fault::None);
        return back;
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
    // Every start of the monitor, with its documents on their own disk when there is one.
    void launch() {
        m_monitor.start({}, m_documents != nullptr ? m_documents->enterCommand() : QStringList{});
    }

    bool restartAfter(Clock::time_point stopped, const std::string &what) {
        tell(what);
        return start() && unreadUntilTheStartRead(stopped);
    }

    // What the head recorded from `stopped` on was unread until the start-up read its pointer
    // for the last time before the first poll (before its clock order, when one came). A record
    // made after that is of a time the readings cover.
    bool unreadUntilTheStartRead(Clock::time_point stopped) {
        const auto firstPoll = m_head.firstRequestAfter(OrderCode::Readings, stopped);
        if (!firstPoll)
            return false;
        const auto clock = m_head.lastRequestBefore(OrderCode::SetDate, *firstPoll);
        const auto before = clock && *clock > stopped ? *clock : *firstPoll;
        const auto lastPointer = m_head.lastRequestBefore(OrderCode::Version, before);
        if (!lastPointer || *lastPointer < stopped)
            return false;
        m_unreadable.push_back({stopped, *lastPointer});
        return true;
    }

    // The link's faults.
    bool linkFault() {
        switch (pick(0, 4)) {
        case 0:
            return repliesThreeToSixSecondsLate();
        case 1:
            return headWithOtherPadding();
        case 2:
            return killedWithAReplyOwed();
        case 3:
            return portAbsentAtStartWithAConfigurationConfirmed();
        default:
            return sleepWhoseWakeFindsThePortAbsent();
        }
    }

    // The link's waits are real time: a weather period is 1 s here, the latest a reply can come
    // still 7 s. The slack is room for a loaded machine.
    static constexpr double kPeriodSeconds = 1.0;
    static constexpr double kSlackSeconds = 3.0;
    static double seconds(std::chrono::milliseconds span) {
        return std::chrono::duration<double>(span).count();
    }

    // A reading published within three weather periods and `linkWaits` after `ended`, when
    // `lines` readings had been published.
    bool readingsBack(const std::string &fault, std::size_t lines, Clock::time_point ended,
                      std::chrono::milliseconds linkWaits) {
        const bool back = WaitFor([&] { return m_watch.lines().size() > lines; }, 120, 20);
        const double took = std::chrono::duration<double>(Clock::now() - ended).count();
        const double bound = 3 * kPeriodSeconds + seconds(linkWaits) + kSlackSeconds;
        m_longestRecovery = std::max(m_longestRecovery, took);
        if (!back || took > bound)
            m_slowRecoveries.push_back(fault + ": " + FloatToStr(took) + " s (bound " +
                                       FloatToStr(bound) + " s)");
        return back && newReadings(1);
    }

    // The records the head makes from `from` until the last pointer read before the first clock
    // order after `back` can only come from its memory.
    bool unreadUntilTheNextClock(Clock::time_point from, Clock::time_point back) {
        if (!WaitFor([&] { return m_head.firstRequestAfter(OrderCode::SetDate, back).has_value(); },
                     90, 20))
            return false;
        const auto clock = m_head.firstRequestAfter(OrderCode::SetDate, back);
        const auto lastPointer = m_head.lastRequestBefore(OrderCode::Version, *clock);
        if (!lastPointer || *lastPointer < from)
            return false;
        m_unreadable.push_back({from, *lastPointer});
        return true;
    }

    // The port table's link to the head's device as it is now.
    void linkTheHead() {
        std::filesystem::remove(m_tools.link);
        std::filesystem::create_symlink(m_head.slavePath(), m_tools.link);
    }

    // The head answers in order, as a real one does, and late beyond the read time-out.
    bool repliesThreeToSixSecondsLate() {
        const TComTimings link;
        const int times = pick(1, 3);
        const std::size_t before = m_head.transcript().size();
        std::vector<std::chrono::milliseconds> delays;
        m_head.answerInOrder(true);
        for (int i = 0; i < times; ++i) {
            delays.emplace_back(pick(3000, 6000));
            m_head.injectFault(Fault::Late, delays.back());
        }
        tell("replies 3 to 6 s late x" + std::to_string(times));
        const bool served = WaitFor(
            [&] { return m_head.transcript().size() >= before + static_cast<std::size_t>(times); },
            120, 20);
        Clock::time_point ended = Clock::now();
        if (served) {
            const auto transcript = m_head.transcript();
            for (int i = 0; i < times; ++i)
                ended = std::max(ended, transcript[before + static_cast<std::size_t>(i)].time +
                                            delays[static_cast<std::size_t>(i)]);
        }
        std::this_thread::sleep_until(ended);
        const std::size_t lines = m_watch.lines().size();
        m_head.answerInOrder(false);
        // A late reply that hit a memory record is read again after the download's pause.
        return served &&
               readingsBack("late replies", lines, ended,
                            link.LateReplyGuard + 2 * link.ReadTimeout + link.DownloadRetryPause);
    }

    bool headWithOtherPadding() {
        const TComTimings link;
        const auto padding = static_cast<std::size_t>(pick(0, 3));
        const std::size_t lines = m_watch.lines().size();
        const auto ended = Clock::now();
        m_head.padReplies(padding);
        tell("replies padded by " + std::to_string(padding) + " on the open port");
        return readingsBack("other padding", lines, ended,
                            4 * link.LateReplyGuard + 2 * link.ReadTimeout);
    }

    // What a SIGKILL took: readings published and not in the files.
    void noteReadingsLostToTheKill() {
        std::set<long long> stored;
        for (const TcapteursInfos &p : CheckMonthFiles(m_monitor.dataFolder()).points)
            if (p.PowerVolts != 0)
                stored.insert(std::llround(p.DateSysteme * 86400.0));
        for (const long long second : m_watch.readingSeconds())
            if (stored.count(second) == 0)
                m_lostToKills.insert(second);
    }

    bool killedWithAReplyOwed() {
        const TComTimings link;
        const bool held = pick(0, 1) == 0;
        const auto asked = Clock::now();
        if (held)
            m_head.holdNextReplyTo(OrderCode::Readings);
        else
            m_model.answerLate(OrderCode::Readings, {std::chrono::milliseconds(pick(500, 3000))});
        tell(std::string("SIGKILL with a readings reply ") + (held ? "held" : "late") +
             ", restart");
        const bool owed =
            WaitFor([&] { return m_head.requestsSince(OrderCode::Readings, asked) >= 1; }, 30, 1);
        m_monitor.kill();
        const auto killed = Clock::now();
        m_model.answerLate(OrderCode::Readings, {});
        if (!owed)
            return false;
        noteReadingsLostToTheKill();
        const std::size_t lines = m_watch.lines().size();
        if (!start())
            return false;
        // The port's first request waits the latest a reply can come; the program starts.
        return readingsBack("SIGKILL with a reply owed", lines, killed,
                            link.LateReplyLimit + 2 * link.ReadTimeout + 2000ms) &&
               unreadUntilTheNextClock(killed, killed);
    }

    bool portAbsentAtStartWithAConfigurationConfirmed() {
        if (m_tools.hand == nullptr)
            return restart();
        const TComTimings link;
        tell("port absent at a start, configuration confirmed");
        if (!stop(SIGTERM))
            return false;
        const auto stopped = Clock::now();
        m_head.unplug();
        std::filesystem::remove(m_tools.link);
        const std::size_t failures = m_monitor.logCount("Startup failed ! -> ");
        launch();
        if (!m_monitor.waitForLog("Startup failed ! -> ", failures + 1, 60s))
            return false;
        const std::string answer = m_tools.hand->command("confirm-configuration", 90s);
        if (answer != "done") {
            tell("the hand: " + answer);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 3000)));
        const std::size_t lines = m_watch.lines().size();
        m_head.plugIn();
        linkTheHead();
        const auto ended = Clock::now();
        m_starts += 1;
        if (!m_monitor.waitForLog("Startup complete...", m_starts, 90s))
            return false;
        return readingsBack("port absent, configuration confirmed", lines, ended,
                            link.LateReplyLimit + 2 * link.ReadTimeout) &&
               unreadUntilTheNextClock(stopped, ended);
    }

    bool sleepWhoseWakeFindsThePortAbsent() {
        if (m_tools.logind == nullptr)
            return restart();
        const TComTimings link;
        tell("sleep, wake with the port absent");
        const std::size_t sleeps = m_monitor.logCount("Starts to hibernate -> saving datas");
        m_tools.logind->emitSignal(QStringLiteral("PrepareForSleep"), true);
        if (!m_monitor.waitForLog("Starts to hibernate -> saving datas", sleeps + 1, 30s))
            return false;
        // The suspend's clock order, if it went (else the memory is unread since the last
        // reading, a second before the timers stopped).
        std::this_thread::sleep_for(1s);
        const auto asleep = Clock::now();
        const auto clock = m_head.lastRequestBefore(OrderCode::SetDate, asleep);
        const auto from = clock && *clock > asleep - 2s ? *clock : asleep - 2s;
        m_head.unplug();
        std::filesystem::remove(m_tools.link);
        std::this_thread::sleep_for(std::chrono::milliseconds(pick(500, 3000)));
        m_tools.logind->emitSignal(QStringLiteral("PrepareForSleep"), false);
        std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 5000)));
        const std::size_t lines = m_watch.lines().size();
        m_head.plugIn();
        linkTheHead();
        const auto ended = Clock::now();
        // The wake-up tries the head every 10 s; the first request on the port opened again
        // waits the latest a reply can come.
        return readingsBack("wake with the port absent", lines, ended,
                            link.VersionWaitPause + link.LateReplyLimit + 2 * link.ReadTimeout) &&
               unreadUntilTheNextClock(from, ended);
    }

    std::mt19937 m_random;
    FakeSensorHead &m_head;
    FakeHeadModel &m_model;
    MonitorProgram &m_monitor;
    const WeatherFileWatch &m_watch;
    const MountNamespace *m_documents;
    LinkFaultTools m_tools;
    std::set<long long> m_lostToKills;
    std::vector<std::string> m_slowRecoveries;
    double m_longestRecovery = 0;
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
    // Through a link, as /dev/serial/by-id names an adapter whatever device it becomes.
    LinkFaultTools tools;
    tools.link = monitor.home() + "/ttyHead";
    std::filesystem::create_symlink(head.slavePath(), tools.link);
    ConfigureHeadOnCom1(tools.link, weatherFile);
    std::unique_ptr<powertest::LogindStandIn> logind;
    if (powertest::DbusmockAvailable()) {
        logind = std::make_unique<powertest::LogindStandIn>();
        if (logind->ready) {
            monitor.setEnvironment("DBUS_SYSTEM_BUS_ADDRESS", logind->bus.address());
            tools.logind = logind.get();
        }
    }
    const MonitorHand hand(monitor.home() + "/hand");
    if (MonitorHand::available()) {
        hand.arm(monitor);
        tools.hand = &hand;
    }
    WeatherFileWatch watch(weatherFile);
    // As root, the documents are on a disk of their own that may fill up.
    const auto documents = SmallDocuments(monitor, "brumacast-random", "32m");
    FakeHeadRecorder recorder(model, 250ms);

    RandomRun run(seed, head, model, monitor, watch, documents->ready() ? documents.get() : nullptr,
                  tools);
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

    // Every reading published is stored, as a reading (a record of the same second is another
    // point: it does not stand in for a reading lost).
    std::set<long long> stored;
    for (const TcapteursInfos &p : files.points)
        if (p.PowerVolts != 0)
            stored.insert(std::llround(p.DateSysteme * 86400.0));
    std::size_t missing = 0, cutOff = 0;
    for (const auto &[second, seenAt] : watch.readingsSeen()) {
        if (stored.count(second) != 0)
            continue;
        bool lostToAPowerCut = run.lostToKills().count(second) != 0;
        for (const Span &cut : run.powerCuts())
            lostToAPowerCut = lostToAPowerCut || cut.holds(seenAt);
        (lostToAPowerCut ? cutOff : missing) += 1;
    }
    EXPECT_EQ(missing, 0u) << "seed " << seed << ": " << watch.readingSeconds().size()
                           << " readings published";

    // The readings came back in time after each of the link's faults.
    EXPECT_TRUE(run.slowRecoveries().empty())
        << "seed " << seed << ": " << run.slowRecoveries().front() << "; " << run.story();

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
              << " readings published before a SIGKILL not stored; longest close "
              << run.longestClose() << " s; longest return of the readings after a fault of the "
              << "link " << run.longestRecovery() << " s\n";
}

} // namespace
