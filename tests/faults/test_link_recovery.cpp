// The real monitor (polls 20 times faster) against a head that records on its own while the link
// fails: a start-up that fails (a damaged reply, an unanswered clock order, a port that is not
// there yet) is tried again until it runs clean, and a head silent for a while keeps its records
// until they are read. Every record made while the head was not read reaches the monthly files
// once.
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeHeadRecorder.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/HeadWeather.h"
#include "tests/support/MonitorProgram.h"
#include "tests/support/MonthFiles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WeatherFileWatch.h"

#include "model/DateTime.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/ComTimings.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Fault = FakeSensorHead::Fault;

// A weather period of the monitor at 20 times the speed.
constexpr auto kPeriod = 1s;

// The head on COM1 through `device`, every reading kept, no periodic save during the test.
void Configure(const std::string &device) {
    WritePortMapping(1, device);
    DatabaseRegistry.write(RegSetting::PortCom, Word{1});
    DatabaseRegistry.write(RegSetting::IntSAVDATAS_Min, std::int32_t{600});
    DatabaseRegistry.write(RegSetting::UnderSampleDataFactor, Word{1});
}

std::vector<FakeHeadRecord> Recorded(const std::vector<FakeHeadRecord> &records,
                                     const std::function<bool(const FakeHeadRecord &)> &which) {
    std::vector<FakeHeadRecord> chosen;
    std::copy_if(records.begin(), records.end(), std::back_inserter(chosen), which);
    return chosen;
}

void Report(const char *what, const std::vector<FakeHeadRecord> &records, const RecordsKept &kept) {
    std::cout << "[ figures  ] " << what << ": " << records.size() << " records, " << kept.once
              << " stored once, " << kept.more << " more than once, " << kept.missing
              << " not stored\n";
}

struct StartupFault {
    const char *name;
    // Sets the fault up before the start; the port device to map.
    std::function<std::string(FakeSensorHead &, FakeHeadModel &, const std::string &home)> before;
    // Ends the fault once the start-up has failed (nothing for a fault of one reply).
    std::function<void(FakeSensorHead &, const std::string &home)> end;
};

void PrintTo(const StartupFault &fault, std::ostream *out) {
    *out << fault.name;
}

class StartupFaults : public ::testing::TestWithParam<StartupFault> {};

TEST_P(StartupFaults, TheStartUpRunsAgainUntilItRunsCleanAndThePollsBegin) {
    const StartupFault &fault = GetParam();
    FakeSensorHead head;
    FakeHeadModel model(head);
    MonitorProgram monitor(MakeTestFolder(fault.name));
    ASSERT_TRUE(monitor.busRunning());
    Configure(fault.before(head, model, monitor.home()));
    // The head has been recording for a while with nobody listening, and records on.
    FakeHeadRecorder recorder(model, 250ms);
    ASSERT_TRUE(WaitFor([&] { return recorder.records().size() >= 8; }, 20));

    const auto startedAt = Clock::now();
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup failed ! -> ", 1, 30s)) << monitor.log();
    if (fault.end) {
        // Ten seconds go by, ten periods, each with its failed start-up.
        WaitFor([&] { return Clock::now() - startedAt >= 10s; }, 20);
        EXPECT_GE(monitor.logCount("Startup failed ! -> "), 5u);
        fault.end(head, monitor.home());
    }
    const auto ended = Clock::now();
    const std::size_t failures = monitor.logCount("Startup failed ! -> ");
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 60s)) << monitor.log();
    ASSERT_TRUE(WaitFor([&] { return head.requestsSince(OrderCode::Readings, ended) >= 3; }, 30))
        << monitor.log();
    const auto firstTry = head.firstRequestAfter(OrderCode::Version, ended);
    const auto firstPoll = head.firstRequestAfter(OrderCode::Readings, ended);
    ASSERT_TRUE(firstTry.has_value());
    ASSERT_TRUE(firstPoll.has_value());
    const auto secondsTo = [ended](Clock::time_point t) {
        return std::chrono::duration<double>(t - ended).count();
    };
    std::cout << "[ figures  ] " << fault.name << ": " << failures
              << " failed start-ups; after the fault ended, the start-up ran again after "
              << secondsTo(*firstTry) << " s, the first poll came after " << secondsTo(*firstPoll)
              << " s (weather period " << kPeriod.count() << " s)\n";
    // The start-up within a period, the first poll a period after it as after any start; the
    // rest is room for a loaded machine. The link's own wait after an unanswered request or an
    // open (the latest a reply can come) is real time, not shortened with the periods.
    const double period = static_cast<double>(kPeriod.count());
    const double linkWait = std::chrono::duration<double>(TComTimings{}.LateReplyLimit).count();
    EXPECT_LT(secondsTo(*firstTry), period + linkWait + 5.0);
    EXPECT_LT(secondsTo(*firstPoll), 2 * period + linkWait + 8.0);
    // The failures end with the fault.
    EXPECT_LE(monitor.logCount("Startup failed ! -> "), failures + 1);
    // The port was opened once, whatever the start-ups before.
    EXPECT_EQ(monitor.logCount("Opened COM1"), 1u) << monitor.log();

    recorder.stop();
    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder());
    EXPECT_TRUE(files.passed()) << files.report();
    // The start-up that ran clean read the head's pointer last just before its clock order:
    // every record made before that is in the files.
    const auto clock = head.lastRequestBefore(OrderCode::SetDate, *firstPoll);
    ASSERT_TRUE(clock.has_value());
    const auto lastPointer = head.lastRequestBefore(OrderCode::Version, *clock);
    ASSERT_TRUE(lastPointer.has_value());
    const std::vector<FakeHeadRecord> unread = Recorded(
        recorder.records(), [&](const FakeHeadRecord &r) { return r.madeAt < *lastPointer; });
    const RecordsKept kept = KeptAmong(unread, files.points);
    Report("made before the start-up ran clean", unread, kept);
    EXPECT_GE(unread.size(), 8u);
    EXPECT_EQ(kept.once, unread.size());
    EXPECT_EQ(KeptAmong(recorder.records(), files.points).more, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StartupFaults,
    ::testing::Values(
        StartupFault{"DamagedFirstVersionReply",
                     [](FakeSensorHead &head, FakeHeadModel &model, const std::string &) {
                         model.failOrder(OrderCode::Version, 1, Fault::BadChecksum);
                         return head.slavePath();
                     },
                     {}},
        StartupFault{"UnansweredFirstClockOrder",
                     [](FakeSensorHead &head, FakeHeadModel &model, const std::string &) {
                         model.failOrder(OrderCode::SetDate, 1, Fault::NoAnswer);
                         return head.slavePath();
                     },
                     {}},
        // The port table names a link that appears once the adapter is plugged in.
        StartupFault{"PortThatAppearsLater",
                     [](FakeSensorHead &, FakeHeadModel &, const std::string &home) {
                         return home + "/ttyHead";
                     },
                     [](FakeSensorHead &head, const std::string &home) {
                         fs::create_symlink(head.slavePath(), home + "/ttyHead");
                     }}),
    [](const ::testing::TestParamInfo<StartupFault> &info) { return info.param.name; });

// The head silent for 8 s (its cable, its power) while it records on: the polls come back by
// themselves, the records of the silence are read before any clock order resets the memory, and
// a new start finds nothing left to read.
TEST(HeadOutage, TheRecordsOfASilenceAreStoredOnceAndNoneIsErased) {
    FakeSensorHead head;
    FakeHeadModel model(head);
    MonitorProgram monitor(MakeTestFolder("outage"));
    ASSERT_TRUE(monitor.busRunning());
    Configure(head.slavePath());
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    FakeHeadRecorder recorder(model, 250ms);
    const auto started = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return head.requestsSince(OrderCode::Readings, started) >= 3; }, 30));

    const std::size_t errors = monitor.logCount("Error : ");
    model.setSilent(true);
    const TDateTime silentFrom = model.clockNow();
    ASSERT_TRUE(monitor.waitForLog("Error : ", errors + 3, 30s)) << monitor.log();
    WaitFor([] { return false; }, 5); // the rest of the 8 s
    model.setSilent(false);
    const TDateTime silentTo = model.clockNow();
    const auto back = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return head.requestsSince(OrderCode::Readings, back) >= 3; }, 60))
        << monitor.log();
    // The polls due while the head was silent did not queue up for the port: once it answers
    // they come at their period again, not all at once.
    const auto firstPoll = head.firstRequestAfter(OrderCode::Readings, back);
    ASSERT_TRUE(firstPoll.has_value());
    const std::size_t burst = head.requestsSince(OrderCode::Readings, *firstPoll) -
                              head.requestsSince(OrderCode::Readings, *firstPoll + 900ms);
    EXPECT_LE(burst, 2u) << "readings requests in the first 0.9 s after the silence";
    recorder.stop();
    ASSERT_TRUE(monitor.terminate()) << monitor.log();

    // A new start: the close set the clock once nothing was left unread.
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 2, 30s)) << monitor.log();
    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    const std::string log = monitor.log();
    const std::string newStart = log.substr(log.rfind("Start get EEPROM Datas"));
    EXPECT_NE(newStart.find("EEPROM nb records     = 0"), std::string::npos) << newStart;

    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder());
    EXPECT_TRUE(files.passed()) << files.report();
    // The newest poll before the silence: the records up to it are of a time the polls cover,
    // the later ones were made while nobody read the head.
    const TDateTime lastPoll = NewestPolledReading(files.points, silentFrom);
    ASSERT_GT(lastPoll, 0);
    const std::vector<FakeHeadRecord> all = recorder.records();
    const std::vector<FakeHeadRecord> unread = Recorded(all, [&](const FakeHeadRecord &r) {
        return r.point.time > lastPoll && r.point.time < silentTo;
    });
    const std::vector<FakeHeadRecord> covered =
        Recorded(all, [&](const FakeHeadRecord &r) { return r.point.time <= lastPoll; });
    const RecordsKept keptUnread = KeptAmong(unread, files.points);
    const RecordsKept keptCovered = KeptAmong(covered, files.points);
    Report("made while the head was not read", unread, keptUnread);
    Report("of a time the polls cover", covered, keptCovered);
    EXPECT_GE(unread.size(), 20u);
    EXPECT_EQ(keptUnread.once, unread.size());
    EXPECT_EQ(keptCovered.missing, covered.size());
    EXPECT_EQ(KeptAmong(all, files.points).more, 0u);
}

// The head measuring the fault tests' weather, the monitor reading it on COM1, and where it
// publishes its readings.
struct WatchedStation {
    explicit WatchedStation(const std::string &name)
        : monitor(MakeTestFolder(name)) {
        SetTheWeather(model);
        ConfigureHeadOnCom1(head.slavePath(), weatherFile());
    }
    std::string weatherFile() const { return monitor.home() + "/recfile.txt"; }
    // Closes the monitor and checks that every value stored is the head's.
    void expectOnlyTheHeadsValues() {
        ASSERT_TRUE(monitor.terminate()) << monitor.log();
        const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), FromTheHead);
        EXPECT_TRUE(files.passed()) << files.report();
        EXPECT_GE(files.points.size(), 3u);
    }
    FakeSensorHead head;
    FakeHeadModel model{head};
    MonitorProgram monitor;
};

// Waits until `count` readings newer than the last one seen now were published.
bool NewReadings(const WeatherFileWatch &watch, std::size_t count, std::chrono::seconds limit) {
    const std::size_t before = watch.lines().size();
    return WaitFor([&] { return watch.lines().size() >= before + count; },
                   static_cast<int>(limit.count()), 20);
}

double SecondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// A weather poll gives up on a readings reply that comes 3.1 to 3.5 s late, and the first light
// polls after the start come behind it; the head answers in order, as a real one does. The light
// values stored are the light replies', never bytes of the readings reply.
TEST(LateReplies, AReadingsReplyLaterThanThreeSecondsIsNeverTheFirstLightReading) {
    WatchedStation station("late-light");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    ASSERT_TRUE(monitor.busRunning());
    head.answerInOrder(true);
    station.model.answerLate(OrderCode::Readings, {3100ms, 3300ms, 3500ms});
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 60s)) << monitor.log();
    const auto started = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return head.requestsSince(OrderCode::Light, started) >= 2; }, 60))
        << monitor.log();
    station.model.answerLate(OrderCode::Readings, {});
    WeatherFileWatch watch(station.weatherFile());
    // Three readings of their own (a light poll rewrites the line of the last one).
    EXPECT_TRUE(WaitFor([&] { return watch.readingSeconds().size() >= 3; }, 60, 20))
        << monitor.log();
    station.expectOnlyTheHeadsValues();
}

// The head's first version reply at the start 3.6 s late, its second 0.8 s late (the head answers
// in order): no order takes another's reply or learns its length, and the start-up completes.
TEST(LateReplies, LateVersionRepliesAtTheStartTeachNoOrderAnotherOrdersLength) {
    WatchedStation station("late-version");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    ASSERT_TRUE(monitor.busRunning());
    head.answerInOrder(true);
    station.model.answerLate(OrderCode::Version, {3600ms, 800ms});
    const auto started = Clock::now();
    monitor.start();
    ASSERT_TRUE(WaitFor([&] { return head.requestsSince(OrderCode::Version, started) >= 2; }, 60));
    station.model.answerLate(OrderCode::Version, {});
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 60s)) << monitor.log();
    WeatherFileWatch watch(station.weatherFile());
    EXPECT_TRUE(NewReadings(watch, 3, 30s)) << monitor.log();
    std::cout << "[ figures  ] start-up complete and 3 readings " << SecondsSince(started)
              << " s after the start; " << monitor.logCount("Startup failed ! -> ")
              << " failed start-ups\n";
    EXPECT_EQ(monitor.logCount("is not of its length"), 0u) << monitor.log();
    station.expectOnlyTheHeadsValues();
}

struct OwedReply {
    const char *name;
    bool held; // sent only with the next reply, however late that is
};

void PrintTo(const OwedReply &owed, std::ostream *out) {
    *out << owed.name;
}

class RestartWithAReplyOwed : public ::testing::TestWithParam<OwedReply> {};

// The monitor killed while the head owes it a readings reply (the head's replies one byte longer
// than the orders read), and a new one started at once: the reply owed is never the new monitor's
// first reply, and it starts, polls and stores the head's values.
TEST_P(RestartWithAReplyOwed, TheNewMonitorStartsAndReadsTheHead) {
    WatchedStation station(GetParam().name);
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    ASSERT_TRUE(monitor.busRunning());
    head.padReplies(1);
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 60s)) << monitor.log();
    WeatherFileWatch watch(station.weatherFile());
    ASSERT_TRUE(NewReadings(watch, 2, 30s));

    const auto asked = Clock::now();
    if (GetParam().held)
        head.holdNextReplyTo(OrderCode::Readings);
    else
        station.model.answerLate(OrderCode::Readings, {800ms});
    ASSERT_TRUE(
        WaitFor([&] { return head.requestsSince(OrderCode::Readings, asked) >= 1; }, 30, 1));
    monitor.kill();
    station.model.answerLate(OrderCode::Readings, {});
    const std::size_t failuresBefore = monitor.logCount("Startup failed ! -> ");
    const auto restarted = Clock::now();
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 2, 60s)) << monitor.log();
    EXPECT_TRUE(NewReadings(watch, 3, 30s)) << monitor.log();
    const std::size_t failures = monitor.logCount("Startup failed ! -> ") - failuresBefore;
    std::cout << "[ figures  ] " << GetParam().name << ": 3 readings " << SecondsSince(restarted)
              << " s after the restart, " << failures << " failed start-ups\n";
    EXPECT_LE(failures, 1u);
    station.expectOnlyTheHeadsValues();
}

INSTANTIATE_TEST_SUITE_P(Replies, RestartWithAReplyOwed,
                         ::testing::Values(OwedReply{"OwedLate", false},
                                           OwedReply{"OwedHeld", true}),
                         [](const ::testing::TestParamInfo<OwedReply> &info) {
                             return info.param.name;
                         });

// The refusals of replies not of their order's length since `from` in the log, per order code.
std::map<std::string, std::size_t> RefusalsPerOrder(const std::string &log, std::size_t from) {
    static const std::regex refusal("to order ([0-9A-F]{2}) is not of its length");
    std::map<std::string, std::size_t> counts;
    const std::string tail = log.substr(std::min(from, log.size()));
    for (std::sregex_iterator it(tail.begin(), tail.end(), refusal), end; it != end; ++it)
        counts[(*it)[1]] += 1;
    return counts;
}

// Another head behind the adapter, or one re-powered with other firmware: its replies carry two
// bytes more, then none, then three more, on a port that stays open. Each order is asked once more
// at each change, no poll fails, and every value stored is the head's.
TEST(HeadSwap, RepliesThatChangeLengthOnTheOpenPortAreReadAgain) {
    WatchedStation station("padding");
    MonitorProgram &monitor = station.monitor;
    ASSERT_TRUE(monitor.busRunning());
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 60s)) << monitor.log();
    WeatherFileWatch watch(station.weatherFile());
    ASSERT_TRUE(NewReadings(watch, 2, 30s));
    for (std::size_t padding : {2, 0, 3}) {
        SCOPED_TRACE(std::to_string(padding) + " bytes more");
        const std::size_t logBefore = monitor.log().size();
        const std::size_t errors = monitor.logCount("Error : ");
        const auto changed = Clock::now();
        station.head.padReplies(padding);
        EXPECT_TRUE(NewReadings(watch, 3, 40s)) << monitor.log();
        std::cout << "[ figures  ] " << padding << " bytes more: 3 readings after "
                  << SecondsSince(changed) << " s, " << monitor.logCount("Error : ") - errors
                  << " failed lists\n";
        EXPECT_EQ(monitor.logCount("Error : "), errors);
        const auto refusals = RefusalsPerOrder(monitor.log(), logBefore);
        EXPECT_FALSE(refusals.empty());
        for (const auto &[code, count] : refusals)
            EXPECT_EQ(count, 1u) << "order " << code;
    }
    station.expectOnlyTheHeadsValues();
}

} // namespace
