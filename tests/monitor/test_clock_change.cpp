// The real monitor against the fake head across a daylight-saving change of the PC's time zone:
// the head's clock keeps the time it was set to, so the monitor sets it again, and within a
// weather period the weather line's time stamps and age and the stored times are right. What
// the head recorded while it could not be read is read before that clock order.
//
// The monitor runs in a zone one hour east of UTC in winter and two in summer, whose change
// falls a few seconds after the monitor has started; the fake head, in this process, counts
// from the time the monitor set, as a real head's clock does.
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeHeadRecorder.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/MonitorProgram.h"
#include "tests/support/MonthFiles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WeatherFileWatch.h"

#include "model/DateTime.h"
#include "model/NumberText.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/ComTimings.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The first request on a port just opened waits the latest a reply can come, in real time.
const std::int64_t kOpenWaitSeconds =
    std::chrono::duration_cast<std::chrono::seconds>(TComTimings{}.LateReplyLimit).count();

// The day number of 1970-01-01, the Unix epoch.
constexpr double kUnixEpochDay = 25569.0;

std::int64_t UtcSecondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "n/hh:mm:ss" of a POSIX zone rule: day of the year from 0 (leap days counted) and time, of
// the wall-clock time `unixSeconds` + `offset`.
std::string RuleMoment(std::int64_t unixSeconds, int offsetSeconds) {
    const std::time_t wall = static_cast<std::time_t>(unixSeconds + offsetSeconds);
    std::tm t{};
    gmtime_r(&wall, &t);
    return Format("%d/%.2d:%.2d:%.2d", t.tm_yday, t.tm_hour, t.tm_min, t.tm_sec);
}

// The rule's other change, half a year away.
std::string FarMoment(std::int64_t unixSeconds) {
    const std::time_t far = static_cast<std::time_t>(unixSeconds + 182 * 86400);
    std::tm t{};
    gmtime_r(&far, &t);
    return Format("%d/02:00:00", t.tm_yday);
}

struct ZoneChange {
    const char *name;
    bool spring; // into summer time (clocks go forward)
    int offsetAfter() const { return spring ? 7200 : 3600; }
    // The zone, with the change at `changeUtc`: the start of summer time is given in winter
    // time, its end in summer time.
    std::string zone(std::int64_t changeUtc) const {
        return spring ? "XST-1XDT," + RuleMoment(changeUtc, 3600) + "," + FarMoment(changeUtc)
                      : "XST-1XDT," + FarMoment(changeUtc) + "," + RuleMoment(changeUtc, 7200);
    }
};

void PrintTo(const ZoneChange &change, std::ostream *out) {
    *out << change.name;
}

// A layout I line: the reading's time stamp, its age and the time the line was written.
struct WeatherLine {
    TDateTime stamp = 0;
    long age = 0;
    TDateTime written = 0;
};

WeatherLine ParseLineI(const std::string &line) {
    WeatherLine parsed;
    parsed.stamp = EncodeDateTime(std::stoi(line.substr(0, 4)), std::stoi(line.substr(5, 2)),
                                  std::stoi(line.substr(8, 2)), std::stoi(line.substr(11, 2)),
                                  std::stoi(line.substr(14, 2)), std::stoi(line.substr(17, 2)));
    parsed.age = std::stol(line.substr(47, 5));
    parsed.written = StrToFloat(line.substr(53, 11)); // a point whatever the locale
    return parsed;
}

class DaylightSavingChange : public ::testing::TestWithParam<ZoneChange> {};

TEST_P(DaylightSavingChange, TheHeadsClockIsSetAgainAndReadingsAreStampedRight) {
    const ZoneChange change = GetParam();
    FakeSensorHead head;
    FakeHeadModel model(head);
    MonitorProgram monitor(MakeTestFolder(change.name));
    ASSERT_TRUE(monitor.busRunning());
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    WritePortMapping(1, head.slavePath());
    DatabaseRegistry.write(RegSetting::PortCom, Word{1});
    DatabaseRegistry.write(RegSetting::IntSAVDATAS_Min, std::int32_t{600});
    DatabaseRegistry.write(RegSetting::UnderSampleDataFactor, Word{1});
    DatabaseRegistry.write(RegSetting::BoltWoodFileName, weatherFile);
    DatabaseRegistry.write(RegSetting::FileVAvuvArezovVersion, VavuvArezovI_File);

    // Long enough for the start-up list to set the clock before the change (its first request
    // on the port just opened waits the latest a reply can come).
    const std::int64_t changeUtc = UtcSecondsNow() + 12 + kOpenWaitSeconds;
    monitor.setEnvironment("TZ", change.zone(changeUtc));
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    ASSERT_LT(UtcSecondsNow(), changeUtc) << "the start-up ended after the change";
    ASSERT_EQ(monitor.logCount("Set PC Date & reset EEPROM pointer"), 1u);

    // From the second weather period after the change on (a period is 1 s at 20 times the
    // speed; the poll under way at the change may still bring the head's old time), the lines
    // observatory software reads.
    while (UtcSecondsNow() < changeUtc + 2)
        std::this_thread::sleep_for(50ms);
    WeatherFileWatch watch(weatherFile);
    ASSERT_TRUE(WaitFor([&] { return watch.lines().size() >= 4; }, 20)) << monitor.log();
    std::size_t offLines = 0;
    for (const std::string &text : watch.lines()) {
        const WeatherLine line = ParseLineI(text);
        const bool off = std::fabs(line.written - line.stamp) > 3 * OneSecond || line.age > 3;
        offLines += off ? 1 : 0;
        EXPECT_FALSE(off) << text;
    }
    std::cout << "[ figures  ] " << change.name << ": " << offLines << " of "
              << watch.lines().size() << " weather lines off after the change\n";

    const double closedAt =
        kUnixEpochDay + static_cast<double>(UtcSecondsNow() + change.offsetAfter()) / 86400.0;
    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    EXPECT_EQ(monitor.logCount("Set PC Date & reset EEPROM pointer"), 3u) // start, change, close
        << monitor.log();
    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder());
    EXPECT_TRUE(files.passed()) << files.report();
    // The readings of the last seconds are stored at their time, and every reading published
    // after the change is stored.
    std::size_t lastSeconds = 0;
    for (const TcapteursInfos &p : files.points)
        lastSeconds +=
            (p.DateSysteme > closedAt - 6 * OneSecond && p.DateSysteme < closedAt + 2 * OneSecond)
                ? 1
                : 0;
    EXPECT_GE(lastSeconds, 2u);
    const std::vector<long long> stored = SecondsOf(files.points);
    const std::set<long long> kept(stored.begin(), stored.end());
    for (long long second : watch.readingSeconds())
        EXPECT_EQ(kept.count(second), 1u) << second;
}

// The head silent from a few seconds before the change to a few seconds after it, recording on
// at the time it was set to: once it answers again, what it recorded meanwhile is read before the
// clock order of the change resets its memory, and stored once.
TEST_P(DaylightSavingChange, RecordsOfASilenceAcrossTheChangeAreReadBeforeTheClockIsSet) {
    const ZoneChange change = GetParam();
    FakeSensorHead head;
    FakeHeadModel model(head);
    MonitorProgram monitor(MakeTestFolder(std::string(change.name) + "-silence"));
    ASSERT_TRUE(monitor.busRunning());
    WritePortMapping(1, head.slavePath());
    DatabaseRegistry.write(RegSetting::PortCom, Word{1});
    DatabaseRegistry.write(RegSetting::IntSAVDATAS_Min, std::int32_t{600});
    DatabaseRegistry.write(RegSetting::UnderSampleDataFactor, Word{1});

    const std::int64_t changeUtc = UtcSecondsNow() + 14 + kOpenWaitSeconds;
    monitor.setEnvironment("TZ", change.zone(changeUtc));
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    FakeHeadRecorder recorder(model, 250ms);
    while (UtcSecondsNow() < changeUtc - 4)
        std::this_thread::sleep_for(50ms);
    ASSERT_GE(monitor.logCount("Start getting [Weather Data]"), 2u) << monitor.log();

    model.setSilent(true);
    const TDateTime silentFrom = model.clockNow();
    while (UtcSecondsNow() < changeUtc + 4)
        std::this_thread::sleep_for(50ms);
    model.setSilent(false);
    const TDateTime silentTo = model.clockNow();
    const auto back = std::chrono::steady_clock::now();
    // The clock order of the change, or that of a poll planned before it which waited for the
    // silent head (the link waits the latest a reply can come after each unanswered request)
    // and downloads first: either resets the memory.
    ASSERT_TRUE(WaitFor(
        [&] {
            return monitor.logCount("-> set date before this poll") > 0 ||
                   head.firstRequestAfter(OrderCode::SetDate, back).has_value();
        },
        30))
        << monitor.log();
    const std::size_t readings = monitor.logCount("End getting [Weather Data]");
    ASSERT_TRUE(monitor.waitForLog("End getting [Weather Data]", readings + 3, 30s))
        << monitor.log();
    recorder.stop();
    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    // The first clock order once the head answered came after the records were read.
    std::size_t readFirst = 0;
    bool clockSet = false;
    for (const auto &r : head.transcript()) {
        if (r.time < back)
            continue;
        if (r.code() == OrderCode::SetDate) {
            clockSet = true;
            break;
        }
        readFirst += r.code() == OrderCode::ReadRecord ? 1 : 0;
    }
    EXPECT_TRUE(clockSet);

    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder());
    EXPECT_TRUE(files.passed()) << files.report();
    // From the newest poll before the silence on, nobody read the head.
    const TDateTime lastPoll = NewestPolledReading(files.points, silentFrom);
    ASSERT_GT(lastPoll, 0);
    std::vector<FakeHeadRecord> unread;
    for (const FakeHeadRecord &record : recorder.records())
        if (record.point.time > lastPoll && record.point.time < silentTo)
            unread.push_back(record);
    const RecordsKept kept = KeptAmong(unread, files.points);
    std::cout << "[ figures  ] " << change.name << ": " << unread.size()
              << " records made while the head was silent, " << kept.once << " stored once, "
              << kept.more << " more than once, " << kept.missing << " not stored\n";
    EXPECT_GE(unread.size(), 20u);
    EXPECT_GE(readFirst, unread.size());
    EXPECT_EQ(kept.once, unread.size());
    EXPECT_EQ(KeptAmong(recorder.records(), files.points).more, 0u);
}

INSTANTIATE_TEST_SUITE_P(Changes, DaylightSavingChange,
                         ::testing::Values(ZoneChange{"Spring", true}, ZoneChange{"Autumn", false}),
                         [](const ::testing::TestParamInfo<ZoneChange> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
