// The real monitor (polls 20 times faster) against a head that records on its own while the link
// fails: a head silent for a while keeps its records until they are read. Every record made
// while the head was not read reaches the monthly files once.
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeHeadRecorder.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/MonitorProgram.h"
#include "tests/support/MonthFiles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include "model/DateTime.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Fault = FakeSensorHead::Fault;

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

} // namespace
