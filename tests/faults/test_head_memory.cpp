// The real monitor (polls 20 times faster) against a head whose memory holds what nobody else
// has: the clock order, which resets that memory, goes out only once every record is read and
// everything of their time is on disk, whatever the monitor meets meanwhile (a month that cannot
// be written, a failed order followed by a power cut); a record that cannot be decoded, or a
// memory that cannot be read, keeps neither the start-up nor the readings waiting; and a reading
// is stored once however its head's clock was set.
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeHeadRecorder.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/HeadWeather.h"
#include "tests/support/MonitorProgram.h"
#include "tests/support/MonthFiles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WeatherFileWatch.h"

#include "model/DataFiles.h"
#include "model/DateTime.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Fault = FakeSensorHead::Fault;

// The head on COM1, every reading kept, no periodic save during the test (only what the
// monitor saves by itself), the weather file at home/recfile.txt.
std::string Configure(const MonitorProgram &monitor, const std::string &device) {
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(device, weatherFile);
    DatabaseRegistry.write(RegSetting::IntSAVDATAS_Min, std::int32_t{600});
    return weatherFile;
}

// `count` records of the head `spacing` apart, each with a humidity of its own, the newest at
// `end`.
std::vector<FakeMemoryPoint> RecordsEnding(TDateTime end, std::size_t count,
                                           TDateTime spacing = OneMinute) {
    std::vector<FakeMemoryPoint> records(count);
    end = std::floor(end * 86400.0 + 0.5) / 86400.0; // the head's records are of whole seconds
    for (std::size_t i = 0; i < count; ++i) {
        records[i].time = end - static_cast<double>(count - 1 - i) * spacing;
        records[i].humidity = 20.0 + static_cast<double>(i % 60);
    }
    return records;
}

std::size_t StoredOnce(const std::vector<FakeMemoryPoint> &records,
                       const std::vector<TcapteursInfos> &points) {
    std::size_t once = 0;
    for (const FakeMemoryPoint &record : records)
        once += TimesStored(points, record) == 1 ? 1 : 0;
    return once;
}

std::size_t SetDates(const FakeSensorHead &head) {
    return head.requestsSince(OrderCode::SetDate, Clock::time_point{});
}

struct UnwritableMonth {
    const char *name;
    // The months the head's records lie in, counted back from this one (0: this month).
    std::vector<int> recordMonths;
    int blockedMonth; // the month whose file name a directory takes
};

void PrintTo(const UnwritableMonth &c, std::ostream *out) {
    *out << c.name;
}

class HeadMemoryAndAMonthThatCannotBeWritten : public ::testing::TestWithParam<UnwritableMonth> {};

// A directory stands at a month file's name while the head holds records of that month: the
// download reads them but cannot save them, so no clock order resets the head until they are on
// disk; a power cut then costs nothing, and once the month can be written the clock order goes.
TEST_P(HeadMemoryAndAMonthThatCannotBeWritten, TheHeadKeepsTheRecordsUntilTheyAreOnDisk) {
    const UnwritableMonth &c = GetParam();
    FakeSensorHead head;
    FakeHeadModel model(head);
    SetTheWeather(model);
    MonitorProgram monitor(MakeTestFolder("unwritable"));
    ASSERT_TRUE(monitor.busRunning());
    Configure(monitor, head.slavePath());
    // Thirty records of an outage, spread over the months given (the last minutes of each).
    const DateParts today = DecodeDate(Now());
    std::vector<FakeMemoryPoint> records;
    for (int back : c.recordMonths) {
        const int index = today.year * 12 + today.month - 1 - back;
        const TDateTime end = back == 0 ? Now() - 10 * OneMinute
                                        : EncodeDate(index / 12, index % 12 + 1, 1) +
                                              DaysInMonth(index / 12, index % 12 + 1) - OneHour;
        for (const FakeMemoryPoint &p : RecordsEnding(end, 30 / c.recordMonths.size()))
            records.push_back(p);
    }
    model.recordPoints(records);
    const int blocked = today.year * 12 + today.month - 1 - c.blockedMonth;
    const std::string blockedFile =
        DataFileName(monitor.dataFolder(), blocked / 12, blocked % 12 + 1);
    fs::create_directories(blockedFile);

    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 60s)) << monitor.log();
    ASSERT_TRUE(WaitFor([&] { return head.requestsSince(OrderCode::Readings, {}) >= 3; }, 30));
    const std::size_t clocksWhileBlocked = SetDates(head);
    EXPECT_EQ(clocksWhileBlocked, 0u) << monitor.log();
    EXPECT_GE(monitor.logCount("Clock order left out, the head keeps its records: points of "), 1u);
    // A power cut: nothing the monitor holds in memory survives.
    monitor.kill();

    fs::remove(blockedFile);
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 2, 60s)) << monitor.log();
    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    EXPECT_GE(SetDates(head), clocksWhileBlocked + 1); // once on disk, the head is reset

    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder());
    EXPECT_TRUE(files.passed()) << files.report();
    const std::size_t once = StoredOnce(records, files.points);
    std::cout << "[ figures  ] " << c.name << ": " << records.size() << " records, " << once
              << " stored once after the power cut; clock orders while the month could not be "
                 "written: "
              << clocksWhileBlocked << "\n";
    EXPECT_EQ(once, records.size());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HeadMemoryAndAMonthThatCannotBeWritten,
    ::testing::Values(UnwritableMonth{"ThisMonth", {0}, 0},
                      UnwritableMonth{"AcrossTheMonthsEndTheEarlierMonth", {1, 0}, 1},
                      UnwritableMonth{"AcrossTheMonthsEndThisMonth", {1, 0}, 0}),
    [](const ::testing::TestParamInfo<UnwritableMonth> &info) { return info.param.name; });

// One unanswered light order marks the head's memory unread; the next weather poll downloads,
// leaves out the records the live readings cover, and sets the clock, which erases them from the
// head. The readings that cover them must be on disk by then: a power cut 2 s later leaves every
// second the head recorded with a point in the files.
TEST(HeadMemoryFaults, AFailedOrderThenAPowerCutLeavesEverySecondTheHeadRecordedOnDisk) {
    FakeSensorHead head;
    FakeHeadModel model(head);
    SetTheWeather(model);
    MonitorProgram monitor(MakeTestFolder("powercut"));
    ASSERT_TRUE(monitor.busRunning());
    WeatherFileWatch watch(Configure(monitor, head.slavePath()));
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 60s)) << monitor.log();
    const auto started = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return watch.readingSeconds().size() >= 10; }, 30));

    // What the head recorded meanwhile, a record every second up to the newest reading.
    const auto published = watch.readingSeconds();
    const TDateTime newest = static_cast<double>(*published.rbegin()) / 86400.0;
    const std::vector<FakeMemoryPoint> records = RecordsEnding(newest - OneSecond, 8, OneSecond);
    model.recordPoints(records);
    const auto failedAt = Clock::now();
    model.failOrder(OrderCode::Light, 1, Fault::NoAnswer);
    ASSERT_TRUE(WaitFor([&] { return head.requestsSince(OrderCode::SetDate, failedAt) >= 1; }, 60))
        << monitor.log();
    std::this_thread::sleep_for(2s);
    monitor.kill();
    EXPECT_EQ(model.state().pointer, 0u); // the head's memory was reset

    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 2, 60s)) << monitor.log();
    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder());
    EXPECT_TRUE(files.passed()) << files.report();
    std::size_t kept = 0;
    for (const FakeMemoryPoint &record : records) {
        bool near = false;
        for (const TcapteursInfos &p : files.points)
            near = near || std::fabs(p.DateSysteme - record.time) <= 1.5 * OneSecond;
        kept += near ? 1 : 0;
    }
    std::cout << "[ figures  ] " << kept << " of " << records.size()
              << " record times with a point on disk after the power cut ("
              << std::chrono::duration<double>(failedAt - started).count()
              << " s of readings before the failed order)\n";
    EXPECT_EQ(kept, records.size());
}

struct MemoryFault {
    const char *name;
    bool atStart; // else after a failed order, while the monitor runs
    std::function<void(FakeHeadModel &)> fault;
    std::size_t recordsStored; // of the ten records
};

void PrintTo(const MemoryFault &c, std::ostream *out) {
    *out << c.name;
}

class HeadMemoryThatCannotBeRead : public ::testing::TestWithParam<MemoryFault> {};

// Neither a slot that cannot be decoded nor memory reads that go unanswered keep the start-up
// from ending or the readings from coming at their period; the records that can be read are
// stored, and those that cannot stay in the head.
TEST_P(HeadMemoryThatCannotBeRead, TheStartUpEndsAndTheReadingsGoOn) {
    const MemoryFault &c = GetParam();
    FakeSensorHead head;
    FakeHeadModel model(head);
    SetTheWeather(model);
    MonitorProgram monitor(MakeTestFolder("unreadable"));
    ASSERT_TRUE(monitor.busRunning());
    WeatherFileWatch watch(Configure(monitor, head.slavePath()));
    // Made after any reading the monitor takes before the fault: none of them is covered.
    const std::vector<FakeMemoryPoint> records =
        RecordsEnding(Now() + 30 * OneSecond, 10, OneSecond);
    const auto recordThem = [&] {
        model.recordPoints(records);
        c.fault(model);
    };
    if (c.atStart)
        recordThem();
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 60s)) << monitor.log();
    if (!c.atStart) {
        ASSERT_TRUE(WaitFor([&] { return watch.readingSeconds().size() >= 3; }, 30));
        recordThem();
        model.failOrder(OrderCode::States, 1, Fault::NoAnswer);
        // The request after the unanswered one waits until no late reply can come (7 s); the
        // download follows at the next weather poll, before its reading.
        const std::size_t seen = watch.readingSeconds().size();
        ASSERT_TRUE(WaitFor([&] { return watch.readingSeconds().size() > seen; }, 90))
            << monitor.log();
    }
    // A download that cannot read the memory costs the readings its six tries of a record
    // (some 45 s: each unanswered read waits out the latest its reply can come), once: the
    // polls after it are the readings' for as long.
    if (c.recordsStored == 0) {
        ASSERT_TRUE(monitor.waitForLog("EEPROM download failed", 1, 60s)) << monitor.log();
    }
    const auto from = Clock::now();
    const std::size_t before = watch.readingSeconds().size();
    WaitFor([&] { return Clock::now() - from >= 20s; }, 30, 50);
    const std::size_t readings = watch.readingSeconds().size() - before;
    ASSERT_TRUE(monitor.terminate()) << monitor.log();

    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder());
    EXPECT_TRUE(files.passed()) << files.report();
    const std::size_t stored = StoredOnce(records, files.points);
    std::cout << "[ figures  ] " << c.name << ": " << readings
              << " readings published in 20 s (weather period 1 s), " << stored
              << " of 10 records stored once, " << monitor.logCount("Startup failed")
              << " failed start-ups\n";
    EXPECT_EQ(monitor.logCount("Startup failed"), 0u);
    EXPECT_GE(readings, 12u); // at 1 s a poll, a few late on a loaded machine
    EXPECT_EQ(stored, c.recordsStored);
}

FakeRecordBytes AllFF() {
    FakeRecordBytes bytes;
    bytes.fill(0xFF);
    return bytes;
}

FakeRecordBytes Month13(const FakeMemoryPoint &point) {
    FakeRecordBytes bytes = FakeHeadModel::EncodeRecord(point);
    bytes[1] = static_cast<std::uint8_t>((bytes[1] & 0x80) | 0x13);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HeadMemoryThatCannotBeRead,
    ::testing::Values(
        MemoryFault{"ASlotOfAllFFAtStart", true,
                    [](FakeHeadModel &m) { m.writeRecordBytes(4, AllFF()); }, 9},
        MemoryFault{"AMonth13InARun", false,
                    [](FakeHeadModel &m) { m.writeRecordBytes(4, Month13(FakeMemoryPoint{})); }, 9},
        MemoryFault{
            "MemoryReadsUnansweredAtStart", true,
            [](FakeHeadModel &m) { m.failOrder(OrderCode::ReadRecord, 100000, Fault::NoAnswer); },
            0},
        MemoryFault{
            "MemoryReadsUnansweredInARun", false,
            [](FakeHeadModel &m) { m.failOrder(OrderCode::ReadRecord, 100000, Fault::NoAnswer); },
            0}),
    [](const ::testing::TestParamInfo<MemoryFault> &info) { return info.param.name; });

// A head whose clock gives a poll the time stamp of the one before (stopped a while here, as
// after a clock order that set it back by a poll's time): that second is stored once.
TEST(HeadMemoryFaults, AReadingOfATimeStampStoredAlreadyIsNotStoredAgain) {
    FakeSensorHead head;
    FakeHeadModel model(head);
    SetTheWeather(model);
    MonitorProgram monitor(MakeTestFolder("samestamp"));
    ASSERT_TRUE(monitor.busRunning());
    WeatherFileWatch watch(Configure(monitor, head.slavePath()));
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 60s)) << monitor.log();
    ASSERT_TRUE(WaitFor([&] { return watch.readingSeconds().size() >= 3; }, 30));
    const TDateTime stopped = std::floor(model.clockNow() * 86400.0) / 86400.0 + OneSecond;
    model.change([stopped](FakeHeadModel::State &s) { s.fixedClock = stopped; });
    const auto from = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return head.requestsSince(OrderCode::Readings, from) >= 5; }, 30));
    model.change([](FakeHeadModel::State &s) { s.fixedClock.reset(); });
    const std::size_t published = watch.lines().size();
    ASSERT_TRUE(WaitFor([&] { return watch.lines().size() >= published + 2; }, 30));
    ASSERT_TRUE(monitor.terminate()) << monitor.log();

    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder());
    EXPECT_TRUE(files.passed()) << files.report();
    std::size_t atThatSecond = 0;
    for (const TcapteursInfos &p : files.points)
        atThatSecond += std::fabs(p.DateSysteme - stopped) < OneSecond / 2 ? 1 : 0;
    std::cout << "[ figures  ] " << atThatSecond
              << " readings stored at the second the head's clock gave five polls\n";
    EXPECT_EQ(atThatSecond, 1u);
}

} // namespace
