// The real monitor (offscreen, polls and saves 20 times faster) against faults from outside: the
// head's line faults, the port that goes and comes back, a full disk, a settings file that cannot
// be written, and kill -9 during its saves. After each: the monthly files are whole, in order and
// hold only the head's true values and every reading published; the weather file, read all along
// by a reader of its own, was never empty or half written; and the monitor went on by itself.
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/FtpTestServer.h"
#include "tests/support/HeadWeather.h"
#include "tests/support/MonitorProgram.h"
#include "tests/support/MonthFiles.h"
#include "tests/support/MountNamespace.h"
#include "tests/support/SmallDocuments.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WeatherFileWatch.h"

#include "model/AtomicFile.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/DateTime.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "monitor/ShutdownCoordinator.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"
#include "webpublish/FtpLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace HeadWeather;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Fault = FakeSensorHead::Fault;

// The fake head measuring the test's weather, and the monitor in a home of its own.
struct Station {
    explicit Station(const std::string &hint)
        : monitor(MakeTestFolder(hint)) {
        SetTheWeather(model);
    }
    FakeSensorHead head;
    FakeHeadModel model{head};
    MonitorProgram monitor;
};

// Every reading observatory software was shown is in the files.
void ExpectEveryPublishedReadingStored(const WeatherFileWatch &watch,
                                       const MonthFilesCheck &files) {
    const std::vector<long long> stored = SecondsOf(files.points);
    const std::set<long long> kept(stored.begin(), stored.end());
    std::size_t missing = 0;
    for (long long second : watch.readingSeconds())
        missing += kept.count(second) == 0 ? 1 : 0;
    EXPECT_EQ(missing, 0u) << watch.readingSeconds().size() << " readings published, "
                           << stored.size() << " stored";
}

void ExpectNoBadRead(const WeatherFileWatch &watch) {
    const auto bad = watch.badReads();
    EXPECT_TRUE(bad.empty()) << bad.size() << " of " << watch.reads() << " reads, first: \""
                             << (bad.empty() ? std::string() : bad.front()) << "\"";
    EXPECT_GT(watch.reads(), 100u);
}

std::size_t ReadingRequests(const FakeSensorHead &head) {
    const auto transcript = head.transcript();
    return static_cast<std::size_t>(
        std::count_if(transcript.begin(), transcript.end(),
                      [](const auto &r) { return r.code() == OrderCode::Readings; }));
}

// Waits until `count` readings newer than the last one seen now were published.
bool NewReadings(const WeatherFileWatch &watch, std::size_t count, std::chrono::seconds limit) {
    const std::size_t before = watch.lines().size();
    return WaitFor([&] { return watch.lines().size() >= before + count; },
                   static_cast<int>(limit.count()), 20);
}

// `count` records of the test's weather a minute apart in the head's memory, the oldest `oldest`
// minutes ago.
std::vector<FakeMemoryPoint> RecordsAMinuteApart(std::size_t count, std::size_t oldest) {
    std::vector<FakeMemoryPoint> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        records[i].time = Now() - static_cast<double>(oldest - i) * OneMinute;
        records[i].ambient = kAmbient;
        records[i].humidity = kHumidity;
    }
    return records;
}

struct LineFault {
    Fault fault;
    int times; // requests in a row it hits
    std::chrono::milliseconds delay;
};
struct LineFaultGroup {
    const char *name;
    std::vector<LineFault> faults;
};

// An automation client reads the ambient temperature once the monitor's bus name is taken (the
// server starts when the window shows).
void ExpectAnAutomationAnswer(const MonitorProgram &monitor) {
    const QString connectionName = QStringLiteral("automation-client");
    QDBusConnection client = monitor.bus().connect(connectionName);
    const QString service = QStringLiteral("ClarityII.VavuvArezovII");
    EXPECT_TRUE(
        WaitFor([&] { return client.interface()->isServiceRegistered(service).value(); }, 20));
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QStringLiteral("/VavuvArezovII"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("ClarityII.IVavuvArezovII") << QStringLiteral("AmbientT");
    const QDBusMessage reply = client.call(get, QDBus::Block, 5000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    PrivateSessionBus::disconnect(connectionName);
}

// Test names and reports show a group by its name.
void PrintTo(const LineFaultGroup &group, std::ostream *out) {
    *out << group.name;
}

// Groups of faults, each run against one monitor, one fault after the other.
class LineFaults : public ::testing::TestWithParam<LineFaultGroup> {};

TEST_P(LineFaults, NoneStoresABadValueAndThePollsComeBackAfterEach) {
    // The group's name alone: the monitor's single-instance socket lies in the station's folder,
    // and a local socket's path holds at most 107 bytes, CI's temporary folder included.
    Station station(GetParam().name);
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    ASSERT_TRUE(monitor.busRunning());
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    WeatherFileWatch watch(weatherFile);
    ASSERT_TRUE(NewReadings(watch, 2, 20s));

    const std::size_t errors = monitor.logCount("Error : ");
    for (const LineFault &f : GetParam().faults) {
        const std::size_t requests = head.transcript().size();
        for (int i = 0; i < f.times; ++i)
            head.injectFault(f.fault, f.delay);
        // Every fault was served, then the monitor publishes readings again by itself. After
        // each unanswered request the next waits the latest a reply can come (7 s).
        ASSERT_TRUE(head.waitForRequests(requests + static_cast<std::size_t>(f.times), 120s))
            << static_cast<int>(f.fault);
        EXPECT_TRUE(NewReadings(watch, 1, 30s))
            << "no reading after fault " << static_cast<int>(f.fault) << "\n"
            << monitor.log();
        ASSERT_TRUE(monitor.running());
    }
    EXPECT_GE(monitor.logCount("Error : "), errors + GetParam().faults.size());

    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), FromTheHead);
    EXPECT_TRUE(files.passed()) << files.report();
    EXPECT_GE(files.points.size(), GetParam().faults.size());
    ExpectEveryPublishedReadingStored(watch, files);
    ExpectNoBadRead(watch);
}

// Each fault on a whole poll's requests. The head silent for several polls; a late reply comes
// half a second after its request gave up, when the next one may already be on its way.
INSTANTIATE_TEST_SUITE_P(Faults, LineFaults,
                         ::testing::Values(LineFaultGroup{"SilenceAndLateReplies",
                                                          {{Fault::NoAnswer, 8, 0ms},
                                                           {Fault::Late, 3, 1500ms},
                                                           {Fault::Late, 1, 1200ms},
                                                           {Fault::NoAnswer, 1, 0ms}}},
                                           LineFaultGroup{"DamagedFrames",
                                                          {{Fault::BadChecksum, 3, 0ms},
                                                           {Fault::WrongStart, 3, 0ms},
                                                           {Fault::ShortHeader, 3, 0ms},
                                                           {Fault::ShortBody, 3, 0ms},
                                                           {Fault::LengthZero, 3, 0ms},
                                                           {Fault::LengthAbove22, 3, 0ms},
                                                           {Fault::JunkBefore, 3, 0ms},
                                                           {Fault::Split, 3, 0ms}}}),
                         [](const ::testing::TestParamInfo<LineFaultGroup> &info) {
                             return info.param.name;
                         });

TEST(PortFaults, APortThatGoesAndComesBackIsOpenedAgainByItself) {
    auto head = std::make_unique<FakeSensorHead>();
    auto model = std::make_unique<FakeHeadModel>(*head);
    SetTheWeather(*model);
    MonitorProgram monitor(MakeTestFolder("port-faults"));
    // The port table names a link, as /dev/serial/by-id names the adapter whatever device it
    // gets when it comes back.
    const std::string link = monitor.home() + "/ttyHead";
    fs::create_symlink(head->slavePath(), link);
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(link, weatherFile);
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    WeatherFileWatch watch(weatherFile);
    ASSERT_TRUE(NewReadings(watch, 2, 20s));

    // The cable is pulled: its name goes, the line hangs up and every poll fails.
    const std::size_t errors = monitor.logCount("Error : ");
    fs::remove(link);
    model.reset();
    head->hangUp();
    ASSERT_TRUE(monitor.waitForLog("Error : ", errors + 3, 30s)) << monitor.log();

    // Plugged in again, as another device behind the same name.
    head = std::make_unique<FakeSensorHead>();
    model = std::make_unique<FakeHeadModel>(*head);
    SetTheWeather(*model);
    fs::create_symlink(head->slavePath(), link + ".new");
    fs::rename(link + ".new", link);
    EXPECT_TRUE(NewReadings(watch, 3, 30s)) << monitor.log();
    EXPECT_EQ(monitor.logCount("COM1 reopened"), 1u) << monitor.log();

    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), FromTheHead);
    EXPECT_TRUE(files.passed()) << files.report();
    ExpectEveryPublishedReadingStored(watch, files);
    ExpectNoBadRead(watch);
}

TEST(DiskFaults, AFullDiskFailsTheSavesWithoutLosingAReadingAndTheSavesAfterItKeepThemAll) {
    Station station("disk-full");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    const std::string &home = monitor.home();
    const auto documents = SmallDocuments(monitor, "brumacast-full");
    if (!documents->ready())
        GTEST_SKIP() << documents->error();
    const MountNamespace &space = *documents;
    const std::string weatherFile = home + "/docs/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    monitor.start({}, space.enterCommand());
    ASSERT_TRUE(monitor.waitForLog("Periodic datasave done", 1, 40s)) << monitor.log();
    WeatherFileWatch watch(monitor.seen(weatherFile));
    ASSERT_TRUE(NewReadings(watch, 2, 20s));

    // The disk fills up for a few saves. Readings taken before are still in memory only; the
    // polls go on, and fail while the information file cannot be written.
    ASSERT_TRUE(FillUp(monitor.seen(home + "/docs/filler")));
    const std::size_t pollsBefore = ReadingRequests(head);
    ASSERT_TRUE(WaitFor([&] { return ReadingRequests(head) >= pollsBefore + 8; }, 30, 20));
    ASSERT_TRUE(monitor.running());
    const MonthFilesCheck whileFull = CheckMonthFiles(monitor.dataFolder(), FromTheHead);
    EXPECT_TRUE(whileFull.passed()) << whileFull.report();
    fs::remove(monitor.seen(home + "/docs/filler"));

    // Room again: the next saves succeed and the readings come back on their own.
    const std::size_t saves = monitor.logCount("Periodic datasave done");
    ASSERT_TRUE(monitor.waitForLog("Periodic datasave done", saves + 1, 30s)) << monitor.log();
    EXPECT_TRUE(NewReadings(watch, 2, 20s));

    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), FromTheHead);
    EXPECT_TRUE(files.passed()) << files.report();
    // What memory held when the disk filled reached the files once it had room again.
    EXPECT_GT(files.points.size(), whileFull.points.size());
    ExpectEveryPublishedReadingStored(watch, files);
    ExpectNoBadRead(watch);
    for (const auto &entry : fs::directory_iterator(monitor.dataFolder()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST(SettingsFaults, ASettingsFileThatCannotBeWrittenStopsNothingAndTheCloseSaysSo) {
    Station station("settings-read-only");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    const std::string &home = monitor.home();
    const std::string weatherFile = home + "/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    const std::string settingsFile = DatabaseRegistry.FileName();
    const std::string settings = ReadFileText(settingsFile);
    ASSERT_FALSE(settings.empty());
    // Root ignores file modes: the configuration folder is made read-only by a mount instead.
    MountNamespace space("mount --bind " + home + "/config " + home +
                         "/config; mount -o remount,bind,ro " + home + "/config");
    if (!space.ready())
        GTEST_SKIP() << space.error();
    monitor.start({}, space.enterCommand());
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    WeatherFileWatch watch(weatherFile);
    ASSERT_TRUE(NewReadings(watch, 3, 20s));
    ASSERT_TRUE(monitor.waitForLog("Periodic datasave done", 1, 20s));

    // The close writes the graph scales: that fails, is said, and nothing else of the close is
    // lost.
    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    const std::string log = monitor.log();
    const auto notSaved = log.find("Registry not saved -> ");
    ASSERT_NE(notSaved, std::string::npos) << log;
    // The cause names the file and the system's reason, in the locale's words.
    const std::string cause = log.substr(notSaved, log.find('\n', notSaved) - notSaved);
    EXPECT_NE(cause.find(settingsFile), std::string::npos) << cause;
    EXPECT_NE(cause.find(std::strerror(EROFS)), std::string::npos) << cause;
    EXPECT_EQ(log.find("Registry saved"), std::string::npos) << log;
    EXPECT_NE(log.find("Data saved"), std::string::npos) << log;
    EXPECT_EQ(ReadFileText(settingsFile), settings);
    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), FromTheHead);
    EXPECT_TRUE(files.passed()) << files.report();
    ExpectEveryPublishedReadingStored(watch, files);
    ExpectNoBadRead(watch);
}

// A settings file and a port table that are FIFOs once held the start in open() for good: no
// window, no bus name. The monitor now starts on every default, its log says why, the port's
// error names the port table, and it answers automation clients and closes as usual.
TEST(SettingsFaults, FifosForTheSettingsFileAndThePortTableStopNothing) {
    Station station("settings-fifo");
    MonitorProgram &monitor = station.monitor;
    const std::string settings = DatabaseRegistry.FileName();
    fs::create_directories(fs::path(settings).parent_path());
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(PortsConfPath().c_str(), 0600), 0);
    monitor.start();
    // "Ne peut ouvrir le port COM1 !", in the interface's language, and why.
    ASSERT_TRUE(monitor.waitForLog("! -> " + PortsConfPath() + " : not a regular file", 1, 30s))
        << monitor.log();
    EXPECT_NE(monitor.log().find("Settings store: " + settings +
                                 " : not a regular file -> every setting keeps its default"),
              std::string::npos)
        << monitor.log();

    ExpectAnAutomationAnswer(monitor);
    EXPECT_TRUE(monitor.terminate(20s)) << monitor.log();
    EXPECT_TRUE(fs::is_fifo(settings));
    EXPECT_TRUE(fs::is_fifo(PortsConfPath()));
}

// A weather file in a folder other users can write to: a FIFO planted at its temporary name once
// blocked the main thread for good (no poll, no automation answer, SIGTERM ignored). A FIFO at
// the file's own name is refused at each reading (never opened, never replaced); one at the
// old temporary name is no file of ours and is left alone.
TEST(WeatherFileFaults, FifosPlantedAtTheFileAndItsOldTemporaryNameStopNothing) {
    Station station("weather-fifo");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    const std::string shared = monitor.home() + "/shared";
    fs::create_directories(shared);
    const std::string weatherFile = shared + "/recfile.txt";
    ASSERT_EQ(::mkfifo(weatherFile.c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((weatherFile + ".tmp").c_str(), 0666), 0);
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    const std::size_t polls = monitor.logCount("Start getting [Weather Data]");
    EXPECT_TRUE(monitor.waitForLog("Start getting [Weather Data]", polls + 3, 20s));
    EXPECT_TRUE(monitor.waitForLog("CSII/I file has failed", 1, 20s)) << monitor.log();

    ExpectAnAutomationAnswer(monitor);

    EXPECT_TRUE(monitor.waitForLog("Periodic datasave done", 1, 20s));
    EXPECT_TRUE(monitor.terminate(20s)) << monitor.log();
    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), FromTheHead);
    EXPECT_TRUE(files.passed()) << files.report();
    EXPECT_GE(files.points.size(), 3u);
    EXPECT_TRUE(fs::is_fifo(weatherFile));
    EXPECT_TRUE(fs::is_fifo(weatherFile + ".tmp"));
    EXPECT_NE(monitor.log().find(weatherFile + " : not a regular file"), std::string::npos)
        << monitor.log();
}

// The file images of the points, for comparing what two reads of the files hold.
std::set<std::array<std::uint8_t, kDataRecordSize>> Images(const std::vector<TcapteursInfos> &ps) {
    std::set<std::array<std::uint8_t, kDataRecordSize>> images;
    for (const TcapteursInfos &p : ps) {
        std::array<std::uint8_t, kDataRecordSize> image{};
        EncodeDataRecord(p, DataRecordBytes(image.data(), image.size()));
        images.insert(image);
    }
    return images;
}

// A point the monitor could have stored from the fake head, at `time` (in whole seconds).
TcapteursInfos HeadPoint(TDateTime time) {
    TcapteursInfos p;
    p.DateSysteme = std::floor(time / OneSecond) * OneSecond;
    p.ValueTempDeg = static_cast<Single>(kAmbient);
    p.Humidity = static_cast<Single>(kHumidity);
    p.ValidWindGUST = true;
    p.WindSpeedMax_ms = static_cast<Single>(kGustMs);
    p.DirSpeedMax_deg = static_cast<Single>(22.5 * kSector);
    p.PowerRainDet = kDryingPower;
    return p;
}

// A long history: each save of this month writes megabytes, so a kill often lands inside one.
void WriteLongHistory(const std::string &dataFolder) {
    const TDateTime now = Now();
    const DateParts today = DecodeDate(now);
    const TDateTime monthStart = EncodeDate(today.year, today.month, 1);
    constexpr std::size_t kPoints = 60000;
    std::vector<TcapteursInfos> month(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) // up to a minute ago
        month[i] = HeadPoint(monthStart + (now - 60 * OneSecond - monthStart) *
                                              static_cast<double>(i) / kPoints);
    fs::create_directories(dataFolder);
    WriteFileAtomically(DataFileName(dataFolder, today.year, today.month), EncodeDataFile(month));
}

TEST(KilledDuringSaves, EveryMonthFileStaysLoadableWithEveryReadingOfTheLastCompletedSave) {
    Station station("kill-during-save");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    WriteLongHistory(monitor.dataFolder());
    std::mt19937 random(18);
    std::uniform_int_distribution<int> delayMs(0, 12);

    constexpr int kRounds = 6;
    int leftHalfWritten = 0;
    for (int round = 0; round < kRounds; ++round) {
        monitor.start();
        ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1 + round, 40s)) << monitor.log();
        // A save completes: what it wrote is what the files must keep.
        const std::size_t saved = monitor.logCount("Periodic datasave done");
        ASSERT_TRUE(monitor.waitForLog("Periodic datasave done", saved + 1, 20s));
        const MonthFilesCheck completed = CheckMonthFiles(monitor.dataFolder(), PlausibleValues);
        ASSERT_TRUE(completed.passed()) << completed.report();
        // The next one starts: killed a few milliseconds into it.
        const std::size_t saving = monitor.logCount("Saving -> ");
        ASSERT_TRUE(WaitFor([&] { return monitor.logCount("Saving -> ") > saving; }, 20, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        monitor.kill();

        const MonthFilesCheck after = CheckMonthFiles(monitor.dataFolder(), PlausibleValues);
        EXPECT_TRUE(after.passed()) << "round " << round << ": " << after.report();
        const auto before = Images(completed.points), now = Images(after.points);
        EXPECT_TRUE(std::includes(now.begin(), now.end(), before.begin(), before.end()))
            << "round " << round << ": " << completed.points.size() << " points saved, "
            << after.points.size() << " after the kill";
        for (const auto &entry : fs::directory_iterator(monitor.dataFolder()))
            leftHalfWritten += entry.path().extension() == ".tmp" ? 1 : 0;
    }
    std::cout << "[ figures  ] " << kRounds << " kills during saves, " << leftHalfWritten
              << " of them inside a write (a temporary file left)\n";

    // The next start takes it all up again, and its close leaves nothing half written.
    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", kRounds + 1, 40s)) << monitor.log();
    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    const MonthFilesCheck last = CheckMonthFiles(monitor.dataFolder(), PlausibleValues);
    EXPECT_TRUE(last.passed()) << last.report();
    for (const auto &entry : fs::directory_iterator(monitor.dataFolder()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// The month files of a data folder and what stands beside them (none of the tests below puts
// its month in another month than the test's own clock says).
std::string ThisMonthFile(const std::string &dataFolder) {
    const DateParts today = DecodeDate(Now());
    return DataFileName(dataFolder, today.year, today.month);
}
std::string LastMonthFile(const std::string &dataFolder) {
    const DateParts today = DecodeDate(Now());
    return today.month == 1 ? DataFileName(dataFolder, today.year - 1, 12)
                            : DataFileName(dataFolder, today.year, today.month - 1);
}

// Five points of this month before now: up to an hour apart, all after the month's start.
std::vector<TcapteursInfos> EarlierThisMonth() {
    const TDateTime now = Now();
    const DateParts today = DecodeDate(now);
    const TDateTime monthStart = EncodeDate(today.year, today.month, 1);
    const TDateTime step = std::min(OneHour, (now - monthStart) / 10);
    std::vector<TcapteursInfos> points;
    for (int i = 1; i <= 5; ++i)
        points.push_back(HeadPoint(monthStart + i * step));
    return points;
}

// Each of the points is in the files, once.
void ExpectEachOnce(const std::vector<TcapteursInfos> &points, const MonthFilesCheck &files) {
    const auto images = Images(files.points);
    for (const auto &point : Images(points))
        EXPECT_EQ(images.count(point), 1u);
}

std::size_t StorUploads(const FtpTestServer &server) {
    return CountOccurrences(server.commands(), "STOR ");
}

// Publishing to a local server every second.
void PublishTo(const FtpTestServer &server, MonitorProgram &monitor) {
    using namespace RegSetting;
    DatabaseRegistry.write(WebpublishEnabled, true);
    DatabaseRegistry.write(Hostname, std::string("127.0.0.1"));
    DatabaseRegistry.write(Login, server.options().User);
    DatabaseRegistry.write(Pass, server.options().Password);
    DatabaseRegistry.write(RemotePath, std::string("/"));
    DatabaseRegistry.write(intervallSec, Cardinal{1});
    monitor.setEnvironment("BRUMACAST_FTP_PORT", std::to_string(server.port()));
}

// Ends the monitor with SIGTERM and says how long it took; true when it ended with 0.
bool TerminateTimed(MonitorProgram &monitor, double &seconds) {
    const auto start = Clock::now();
    const bool ended = monitor.terminate(30s);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ended;
}

// Starts the monitor, lets it poll and publish twice (seven images each), and closes it; returns
// how long the close took, in seconds.
double PollPublishTwiceAndClose(MonitorProgram &monitor, const std::string &weatherFile,
                                const FtpTestServer &server) {
    monitor.start();
    WeatherFileWatch watch(weatherFile);
    EXPECT_TRUE(NewReadings(watch, 3, 30s));
    EXPECT_TRUE(WaitFor([&] { return StorUploads(server) >= 14; }, 60, 20))
        << StorUploads(server) << " files uploaded";
    double seconds = 0;
    EXPECT_TRUE(TerminateTimed(monitor, seconds));
    return seconds;
}

// This month's file holds a point of last month (left by an older version); last month's file
// cannot be read (a FIFO here, as root reads any file; the user's case was a file of root's,
// mode 600). Every save writes this month all the same, keeping that point until last month's
// file can hold it; the failure is shown once, said again by the close, and the run's readings
// are in this month's file after it.
TEST(FileFaults, AMonthThatCannotBeReadKeepsNoOtherMonthFromTheSaves) {
    Station station("month-unreadable");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    const std::string thisMonth = ThisMonthFile(monitor.dataFolder());
    const std::string lastMonth = LastMonthFile(monitor.dataFolder());
    std::vector<TcapteursInfos> stored = EarlierThisMonth();
    const DateParts today = DecodeDate(Now());
    stored.insert(stored.begin(), HeadPoint(EncodeDate(today.year, today.month, 1) - OneHour));
    fs::create_directories(monitor.dataFolder());
    WriteFileAtomically(thisMonth, EncodeDataFile(stored));
    ASSERT_EQ(::mkfifo(lastMonth.c_str(), 0600), 0);

    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    WeatherFileWatch watch(weatherFile);
    ASSERT_TRUE(NewReadings(watch, 3, 20s));
    const std::size_t saves = monitor.logCount("Periodic datasave start");
    ASSERT_TRUE(monitor.waitForLog("Periodic datasave start", saves + 3, 30s)) << monitor.log();
    ASSERT_TRUE(NewReadings(watch, 1, 20s));

    double seconds = 0;
    ASSERT_TRUE(TerminateTimed(monitor, seconds)) << monitor.log();
    std::cout << "[ figures  ] close in " << seconds << " s\n";
    const std::string log = monitor.log();
    // In the interface's language (English by default).
    EXPECT_EQ(CountOccurrences(log, "Error during the periodic save -> "), 1u) << log;
    EXPECT_GE(CountOccurrences(log, "Periodic datasave -> not saved yet : "), 2u) << log;
    const auto closeFailure = log.find("Error while closing the application: ");
    ASSERT_NE(closeFailure, std::string::npos) << log;
    EXPECT_NE(log.find(lastMonth, closeFailure), std::string::npos) << log;
    EXPECT_TRUE(fs::is_fifo(lastMonth));

    // The point of last month stays where it was, with the month's own points.
    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), FromTheHead);
    EXPECT_EQ(files.problems, std::vector<std::string>{fs::path(thisMonth).filename().string() +
                                                       " point 0: not in the file's month"})
        << files.report();
    ExpectEveryPublishedReadingStored(watch, files);
    ExpectNoBadRead(watch);
    ExpectEachOnce(stored, files);
}

// This month's file has a 600 KB tail of garbage, a folder stands at the name it is kept aside
// under, and the data folder has less room left than the tail: it is kept aside all the same
// (under the next free name, as a second name for the file), its points load, and the run's
// readings join them in its file.
TEST(FileFaults, ADamagedTailIsKeptAsideOnANearlyFullDiskWhateverStandsAtItsName) {
    Station station("tail-full");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    const std::string &home = monitor.home();
    const auto documents = SmallDocuments(monitor, "brumacast-tail");
    if (!documents->ready())
        GTEST_SKIP() << documents->error();
    const MountNamespace &space = *documents;
    const std::string weatherFile = home + "/docs/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    const std::string thisMonth = ThisMonthFile(monitor.dataFolder());
    const std::vector<TcapteursInfos> stored = EarlierThisMonth();
    std::vector<std::uint8_t> image = EncodeDataFile(stored);
    std::mt19937 random(28);
    for (int i = 0; i < 600 * 1024; ++i)
        image.push_back(static_cast<std::uint8_t>(random()));
    fs::create_directories(monitor.dataFolder());
    WriteFileAtomically(thisMonth, image);
    fs::create_directories(thisMonth + ".damaged");
    // Room for the logs and a month of readings, not for a copy of the tail.
    const std::string filler = monitor.seen(home + "/docs/filler");
    ASSERT_TRUE(FillUp(filler));
    fs::resize_file(filler, fs::file_size(filler) - 400 * 1024);

    monitor.start({}, space.enterCommand());
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    WeatherFileWatch watch(monitor.seen(weatherFile));
    ASSERT_TRUE(NewReadings(watch, 3, 20s));
    const std::size_t saves = monitor.logCount("Periodic datasave done");
    ASSERT_TRUE(monitor.waitForLog("Periodic datasave done", saves + 1, 30s)) << monitor.log();
    double seconds = 0;
    ASSERT_TRUE(TerminateTimed(monitor, seconds)) << monitor.log();
    const std::string log = monitor.log();
    EXPECT_EQ(log.find("not kept aside"), std::string::npos) << log;
    EXPECT_EQ(log.find(" not saved -> "), std::string::npos) << log;

    EXPECT_TRUE(fs::is_directory(thisMonth + ".damaged"));
    EXPECT_EQ(ReadFileText(thisMonth + ".damaged1"), std::string(image.begin(), image.end()));
    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), FromTheHead);
    EXPECT_TRUE(files.passed()) << files.report();
    EXPECT_GE(files.points.size(), stored.size() + 3);
    ExpectEveryPublishedReadingStored(watch, files);
    ExpectEachOnce(stored, files);
}

// This month's file is a FIFO while the head holds three records of this month: the download's
// look-up of the records stored before never waits on it. The start-up goes on (the records
// stay in memory for the saves to try again), the polls follow, the close is prompt, and no
// clock order erases the head's records while their month is not on disk.
TEST(FileFaults, AFifoAtTheMonthFileHoldsNoOrderOfTheDownloadBack) {
    Station station("download-fifo");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    station.model.recordPoints(RecordsAMinuteApart(3, 3));
    const std::string thisMonth = ThisMonthFile(monitor.dataFolder());
    fs::create_directories(monitor.dataFolder());
    ASSERT_EQ(::mkfifo(thisMonth.c_str(), 0600), 0);

    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    const auto transcript = head.transcript();
    EXPECT_EQ(std::count_if(transcript.begin(), transcript.end(),
                            [](const auto &r) { return r.code() == OrderCode::SetDate; }),
              0)
        << monitor.log();
    const std::size_t polls = ReadingRequests(head);
    EXPECT_TRUE(WaitFor([&] { return ReadingRequests(head) >= polls + 3; }, 20, 20))
        << monitor.log();
    WeatherFileWatch watch(weatherFile);
    EXPECT_TRUE(NewReadings(watch, 2, 20s));

    double seconds = 0;
    ASSERT_TRUE(TerminateTimed(monitor, seconds)) << monitor.log();
    std::cout << "[ figures  ] close in " << seconds << " s\n";
    const std::string log = monitor.log();
    EXPECT_NE(log.find(thisMonth + " not searched for records stored before -> Cannot open " +
                       thisMonth + " : not a regular file"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("still running"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_fifo(thisMonth));
}

// Something that is no file stands at this month's file name (a folder, a link to /dev/zero):
// every save fails, yet the close keeps the run's readings in a file beside it, says where, and
// ends with 0. The next start, the fault gone, merges them into the month's file, and the file
// beside it goes.
TEST(FileFaults, AMonthThatCannotBeWrittenKeepsTheRunsReadingsBesideItForTheNextStart) {
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a link to /dev/zero");
        Station station(folder ? "month-folder" : "month-devzero");
        FakeSensorHead &head = station.head;
        MonitorProgram &monitor = station.monitor;
        const std::string weatherFile = monitor.home() + "/recfile.txt";
        ConfigureHeadOnCom1(head.slavePath(), weatherFile);
        const std::string thisMonth = ThisMonthFile(monitor.dataFolder());
        const std::string kept = thisMonth + kPendingSuffix;
        fs::create_directories(monitor.dataFolder());
        if (folder)
            fs::create_directories(thisMonth);
        else
            fs::create_symlink("/dev/zero", thisMonth);

        monitor.start();
        ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
        std::set<long long> published;
        {
            WeatherFileWatch watch(weatherFile);
            ASSERT_TRUE(NewReadings(watch, 4, 20s));
            const std::size_t saves = monitor.logCount("Periodic datasave start");
            ASSERT_TRUE(monitor.waitForLog("Periodic datasave start", saves + 1, 30s));
            ASSERT_TRUE(NewReadings(watch, 1, 20s));
            ASSERT_TRUE(monitor.terminate()) << monitor.log();
            published = watch.readingSeconds();
        }
        EXPECT_NE(monitor.log().find("kept in " + kept + ", merged at the next start"),
                  std::string::npos)
            << monitor.log();
        std::set<long long> inBeside;
        if (fs::is_regular_file(fs::symlink_status(kept))) {
            const DecodedDataFile beside = DecodeDataFile(ReadWholeFile(kept, kMaxMonthFileBytes));
            EXPECT_TRUE(beside.Intact());
            for (long long second : SecondsOf(beside.Points))
                inBeside.insert(second);
        }
        const auto keptBeside = std::count_if(published.begin(), published.end(),
                                              [&](long long s) { return inBeside.count(s) != 0; });
        std::cout << "[ figures  ] " << published.size() << " readings published, " << keptBeside
                  << " of them kept beside the month's file\n";
        EXPECT_EQ(static_cast<std::size_t>(keptBeside), published.size());

        // The fault goes: the next start takes the readings up into the month's file.
        fs::remove_all(thisMonth);
        monitor.start();
        ASSERT_TRUE(monitor.waitForLog("Startup complete...", 2, 30s)) << monitor.log();
        WeatherFileWatch watch(weatherFile);
        ASSERT_TRUE(NewReadings(watch, 2, 20s));
        const std::size_t saved = monitor.logCount("Periodic datasave done");
        ASSERT_TRUE(monitor.waitForLog("Periodic datasave done", saved + 1, 30s)) << monitor.log();
        ASSERT_TRUE(monitor.terminate()) << monitor.log();
        EXPECT_FALSE(fs::exists(fs::symlink_status(kept)));
        const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), FromTheHead);
        EXPECT_TRUE(files.passed()) << files.report();
        ExpectEveryPublishedReadingStored(watch, files);
        const std::vector<long long> stored = SecondsOf(files.points);
        const std::multiset<long long> storedOnce(stored.begin(), stored.end());
        for (long long second : published)
            EXPECT_EQ(storedOnce.count(second), 1u) << second;
    }
}

// The data folder stops taking any file (mounted read-only) between two saves: nothing can keep
// the readings taken since the last one. The close says how many points no file took, and the
// monitor ends with the status that says so.
TEST(FileFaults, ADataFolderThatTakesNoFileEndsTheMonitorWithTheStatusThatSaysSo) {
    Station station("data-read-only");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    // No periodic save during the test (every 30 s at the test's pace).
    DatabaseRegistry.write(RegSetting::IntSAVDATAS_Min, std::int32_t{10});
    const std::string folder = monitor.dataFolder();
    fs::create_directories(folder);
    // Root ignores file modes: the folder is made read-only by a mount instead.
    MountNamespace space("mount --bind " + folder + " " + folder);
    if (!space.ready())
        GTEST_SKIP() << space.error();
    monitor.start({}, space.enterCommand());
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    WeatherFileWatch watch(weatherFile);
    ASSERT_TRUE(NewReadings(watch, 4, 20s)) << monitor.log();
    QStringList remount = space.enterCommand();
    const QString nsenter = remount.takeFirst();
    remount << QStringLiteral("mount") << QStringLiteral("-o") << QStringLiteral("remount,bind,ro")
            << QString::fromStdString(folder);
    ASSERT_EQ(QProcess::execute(nsenter, remount), 0);
    const std::size_t published = watch.readingSeconds().size();

    EXPECT_FALSE(monitor.terminate());
    EXPECT_FALSE(monitor.running());
    EXPECT_EQ(monitor.exitCode(), kExitPointsNotKept);
    const std::string log = monitor.log();
    const std::string said = " point(s) of the history kept in no file -> exit status 74";
    const auto line = log.find(said);
    std::size_t notKept = 0;
    if (line != std::string::npos) {
        const std::size_t from = log.rfind(" : ", line) + 3;
        notKept = std::stoul(log.substr(from, line - from));
    }
    std::cout << "[ figures  ] " << published << " readings published, " << notKept
              << " said kept in no file, exit status " << monitor.exitCode() << "\n";
    EXPECT_GE(notKept, published) << log;
    EXPECT_FALSE(fs::exists(ThisMonthFile(folder)));
}

// The head still holds six records an earlier run stored (its clock order never came), stored
// then with the gain and divider of a light poll where they carry no light value. This start
// finds the month's file unreadable (a FIFO in its place) and reads them as new points. Once the
// file is back, the saves store each record once.
TEST(FileFaults, RecordsReadAgainWhileTheirMonthCouldNotBeSearchedAreStoredOnce) {
    Station station("records-again");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    std::vector<FakeMemoryPoint> records = RecordsAMinuteApart(6, 10);
    for (FakeMemoryPoint &record : records)
        record.lightCounter.reset();
    station.model.recordPoints(records);
    const std::string thisMonth = ThisMonthFile(monitor.dataFolder());
    // A record gives no rain sensor, detector or supply value: a reading does.
    const auto recordsIn = [](const std::vector<TcapteursInfos> &points) {
        std::vector<TcapteursInfos> found;
        for (const TcapteursInfos &p : points)
            if (p.PowerVolts == 0 && p.PowerRainDet == 0)
                found.push_back(p);
        return found;
    };

    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    ASSERT_TRUE(monitor.terminate()) << monitor.log();
    DecodedDataFile month = DecodeDataFile(ReadWholeFile(thisMonth, kMaxMonthFileBytes));
    ASSERT_EQ(recordsIn(month.Points).size(), records.size()) << monitor.log();
    for (TcapteursInfos &p : month.Points)
        if (p.PowerVolts == 0 && p.PowerRainDet == 0) {
            p.GainLight = kLightGain;
            p.DividLight = kLightDivider;
            p.LightValueAbs = 12345;
        }
    const std::string away = monitor.home() + "/month-away.bin";
    WriteFileAtomically(away, EncodeDataFile(month.Points));
    fs::remove(thisMonth);
    ASSERT_EQ(::mkfifo(thisMonth.c_str(), 0600), 0);
    station.model.recordPoints(records);

    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 2, 30s)) << monitor.log();
    ASSERT_NE(monitor.log().find(thisMonth + " not searched for records stored before"),
              std::string::npos)
        << monitor.log();
    fs::remove(thisMonth);
    fs::rename(away, thisMonth);
    const std::size_t started = monitor.logCount("Periodic datasave start");
    ASSERT_TRUE(monitor.waitForLog("Periodic datasave start", started + 1, 30s));
    const std::size_t saved = monitor.logCount("Periodic datasave done");
    ASSERT_TRUE(monitor.waitForLog("Periodic datasave done", saved + 1, 30s)) << monitor.log();
    ASSERT_TRUE(monitor.terminate()) << monitor.log();

    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), PlausibleValues);
    EXPECT_TRUE(files.passed()) << files.report();
    const std::vector<long long> seconds = SecondsOf(recordsIn(files.points));
    const std::set<long long> once(seconds.begin(), seconds.end());
    EXPECT_EQ(seconds.size(), records.size());
    EXPECT_EQ(once.size(), records.size());
}

// FIFOs at today's day log and FTP log: the main thread never waits on the first, the upload
// thread never on the second. The monitor polls, writes the weather file, publishes again and
// again, and ends promptly; the FIFOs stay as they are.
TEST(FileFaults, FifosAtTheDayLogAndTheFtpLogStopNeitherThePollsNorThePublishing) {
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    Station station("log-fifos");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    PublishTo(server, monitor);
    const std::string logs = monitor.home() + "/docs/Kestrix/Logs/";
    fs::create_directories(logs);
    const std::string dayLog = logs + LogFileName(), ftpLog = logs + FtpLogFileName(Now());
    ASSERT_EQ(::mkfifo(dayLog.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(ftpLog.c_str(), 0600), 0);

    const double seconds = PollPublishTwiceAndClose(monitor, weatherFile, server);
    std::cout << "[ figures  ] " << StorUploads(server) << " files uploaded, close in " << seconds
              << " s\n";
    EXPECT_TRUE(fs::is_fifo(dayLog));
    EXPECT_TRUE(fs::is_fifo(ftpLog));
}

// A sparse month file of 256 MB (a header, five points, then nothing): read no further than any
// month's file can be, its points load, the file is kept aside as it is (a second name, no copy
// of its size), and the month is written with its points and the run's readings.
TEST(FileFaults, AMonthFileLargerThanAnyMonthIsReadUpToItsBoundAndKeptAsideUncopied) {
    Station station("month-sparse");
    FakeSensorHead &head = station.head;
    MonitorProgram &monitor = station.monitor;
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(head.slavePath(), weatherFile);
    const std::string thisMonth = ThisMonthFile(monitor.dataFolder());
    const std::vector<TcapteursInfos> stored = EarlierThisMonth();
    fs::create_directories(monitor.dataFolder());
    WriteFileAtomically(thisMonth, EncodeDataFile(stored));
    constexpr std::uintmax_t kSize = 256u << 20;
    fs::resize_file(thisMonth, kSize);

    const auto start = Clock::now();
    monitor.start();
    WeatherFileWatch watch(weatherFile);
    ASSERT_TRUE(NewReadings(watch, 1, 60s)) << monitor.log();
    const double firstReading = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    std::string peak;
    {
        std::ifstream status("/proc/" + std::to_string(monitor.pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                peak = line.substr(6);
    }
    ASSERT_TRUE(NewReadings(watch, 2, 20s));
    double seconds = 0;
    ASSERT_TRUE(TerminateTimed(monitor, seconds)) << monitor.log();
    std::cout << "[ figures  ] first reading after " << firstReading << " s, peak memory" << peak
              << ", close in " << seconds << " s\n";

    struct stat aside {};
    ASSERT_EQ(::stat((thisMonth + ".damaged").c_str(), &aside), 0) << monitor.log();
    EXPECT_EQ(static_cast<std::uintmax_t>(aside.st_size), kSize);
    EXPECT_LT(aside.st_blocks * 512, 1 << 20) << "a copy of the file was written";
    const MonthFilesCheck files = CheckMonthFiles(monitor.dataFolder(), FromTheHead);
    EXPECT_TRUE(files.passed()) << files.report();
    EXPECT_EQ(files.files, 1u);
    ExpectEveryPublishedReadingStored(watch, files);
    ExpectEachOnce(stored, files);
}

const char *const kImages[] = {"last_WindSpeed.jpg", "last_SkyCloud.jpg", "last_SkyLight.jpg",
                               "last_Humidity.jpg",  "last_Temp.jpg",     "last_WindDisplay.jpg",
                               "last_overview.jpg"};

void Link(const std::string &to, const std::string &at) {
    fs::remove(at);
    fs::create_symlink(to, at);
}

// The user keeps the monitor's files elsewhere through links of their own: this month's file
// and its ".back", the settings file (among dotfiles) and its lock, the information file, the
// weather file, the seven images, the day log and the FTP log, each a link into another folder,
// most of them to nothing yet. The monitor runs, saves, publishes and closes: every link is still
// a link, and the file it leads to holds what the monitor wrote.
TEST(FileFaults, LinksOfTheUsersAtEveryFileItWritesAreWrittenThroughAndKept) {
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    Station station("links-kept");
    MonitorProgram &monitor = station.monitor;
    const std::string disk = monitor.home() + "/disk/";
    fs::create_directories(disk);
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    Link(disk + "recfile.txt", weatherFile);
    ConfigureHeadOnCom1(station.head.slavePath(), weatherFile);
    PublishTo(server, monitor);
    const std::string settings = DatabaseRegistry.FileName();
    fs::rename(settings, disk + "Brumacast.reg");
    Link(disk + "Brumacast.reg", settings);
    Link(disk + "Brumacast.reg.lock", settings + ".lock");

    const std::string data = monitor.dataFolder(), docs = monitor.home() + "/docs/Kestrix/";
    for (const std::string &folder : {data, docs + "Jpeg/", docs + "Logs/"})
        fs::create_directories(folder);
    const std::vector<TcapteursInfos> stored = EarlierThisMonth();
    WriteFileAtomically(disk + "month.bin", EncodeDataFile(stored));
    const std::string thisMonth = ThisMonthFile(data);
    const std::string dayLog = docs + "Logs/" + LogFileName(),
                      ftpLog = docs + "Logs/" + FtpLogFileName(Now());
    WriteFileAtomically(disk + "day.log", std::string("earlier\r\n"));
    std::vector<std::pair<std::string, std::string>> links = {
        {thisMonth, "month.bin"},
        {thisMonth + ".back", "month.back"},
        {data + "infodata.txt", "infodata.txt"},
        {dayLog, "day.log"},
        {ftpLog, "ftp.log"}};
    for (const char *image : kImages)
        links.emplace_back(docs + "Jpeg/" + image, image);
    for (const auto &[name, target] : links)
        Link(disk + target, name);

    monitor.start();
    ASSERT_TRUE(monitor.waitForLog("Startup complete...", 1, 30s)) << monitor.log();
    WeatherFileWatch watch(weatherFile);
    ASSERT_TRUE(NewReadings(watch, 3, 20s));
    const std::size_t saves = monitor.logCount("Periodic datasave done");
    ASSERT_TRUE(monitor.waitForLog("Periodic datasave done", saves + 2, 30s)) << monitor.log();
    EXPECT_TRUE(WaitFor([&] { return StorUploads(server) >= 14; }, 60, 20))
        << StorUploads(server) << " files uploaded";
    double seconds = 0;
    ASSERT_TRUE(TerminateTimed(monitor, seconds)) << monitor.log();
    const std::string log = monitor.log();
    EXPECT_EQ(log.find("Registry not saved"), std::string::npos) << log;

    links.emplace_back(weatherFile, "recfile.txt");
    links.emplace_back(settings, "Brumacast.reg");
    links.emplace_back(settings + ".lock", "Brumacast.reg.lock");
    for (const auto &[name, target] : links) {
        EXPECT_TRUE(fs::is_symlink(name)) << name << " is no longer a link";
        EXPECT_TRUE(fs::is_regular_file(disk + target)) << target << " not written";
    }
    const MonthFilesCheck files = CheckMonthFiles(data, FromTheHead);
    EXPECT_TRUE(files.passed()) << files.report();
    ExpectEveryPublishedReadingStored(watch, files);
    ExpectEachOnce(stored, files);
    EXPECT_GT(fs::file_size(disk + "month.back"), 8u);
    EXPECT_EQ(ReadFileText(disk + "day.log").rfind("earlier\r\n", 0), 0u);
    EXPECT_NE(ReadFileText(disk + "day.log").find("Startup complete..."), std::string::npos);
    EXPECT_NE(ReadFileText(disk + "ftp.log").find("Ok, file put !"), std::string::npos);
    EXPECT_EQ(ReadFileText(disk + "infodata.txt").rfind("Fileversion", 0), 0u);
    EXPECT_NE(ReadFileText(disk + "Brumacast.reg").find("GraphicScales"), std::string::npos);
    for (const char *image : kImages)
        EXPECT_EQ(ReadFileText(disk + image).substr(0, 2), "\xFF\xD8") << image;
    std::vector<std::string> left;
    for (const auto &entry : fs::recursive_directory_iterator(monitor.home()))
        if (entry.path().filename().string().find(".brumacast-") != std::string::npos)
            left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
}

// Run as root, with the logs and the settings lock led into another user's files: today's log
// is root's own link to another user's file, the FTP log that user's link to their own file, and
// the settings lock that user's link to nothing yet. Root appends to neither file and creates
// nothing: the lines are lost, the settings are not saved and the close says so; the polls and
// the publishing go on.
TEST(FileFaults, RootNeverWritesIntoAnotherUsersFileThroughALink) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user need root";
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    Station station("links-theirs");
    MonitorProgram &monitor = station.monitor;
    const std::string weatherFile = monitor.home() + "/recfile.txt";
    ConfigureHeadOnCom1(station.head.slavePath(), weatherFile);
    PublishTo(server, monitor);
    const uid_t them = 65534;
    const std::string theirs = monitor.home() + "/theirs/";
    fs::create_directories(theirs);
    fs::permissions(theirs, fs::perms::all);
    const std::string docs = monitor.home() + "/docs/Kestrix/";
    fs::create_directories(docs + "Logs/");
    const std::string dayLog = docs + "Logs/" + LogFileName(),
                      ftpLog = docs + "Logs/" + FtpLogFileName(Now()),
                      lock = DatabaseRegistry.FileName() + ".lock";
    for (const char *file : {"day.log", "ftp.log"}) {
        WriteFileAtomically(theirs + file, std::string("theirs\n"));
        ASSERT_EQ(::chown((theirs + file).c_str(), them, them), 0);
    }
    Link(theirs + "day.log", dayLog);
    Link(theirs + "ftp.log", ftpLog);
    Link(theirs + "lock", lock);
    for (const std::string &link : {ftpLog, lock})
        ASSERT_EQ(::lchown(link.c_str(), them, them), 0);

    const double seconds = PollPublishTwiceAndClose(monitor, weatherFile, server);
    const auto day = fs::file_size(theirs + "day.log"), ftp = fs::file_size(theirs + "ftp.log");
    std::cout << "[ figures  ] their day log " << day << " bytes, their FTP log " << ftp
              << " bytes (7 before), lock " << (fs::exists(theirs + "lock") ? "made" : "not made")
              << ", close in " << seconds << " s\n";
    EXPECT_EQ(ReadFileText(theirs + "day.log"), "theirs\n");
    EXPECT_EQ(ReadFileText(theirs + "ftp.log"), "theirs\n");
    EXPECT_FALSE(fs::exists(theirs + "lock"));
    for (const std::string &link : {dayLog, ftpLog, lock})
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    struct stat st {};
    ASSERT_EQ(::stat((theirs + "day.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, them);
}

// fakestation --com 1 with a port table that is a FIFO or a link to /dev/zero: it says why the
// port cannot be mapped and ends with 1, at once, leaving the table as it is.
TEST(FileFaults, FakestationRefusesAPortTableThatIsNoRegularFile) {
    const std::string config = MakeTestFolder("fakestation") + "/config";
    const std::string table = config + "/Brumacast/ports.conf";
    fs::create_directories(config + "/Brumacast");
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link to /dev/zero");
        fs::remove(table);
        if (fifo)
            ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", table);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(BRUMACAST_BINARY_DIR "/fakestation"),
                   {QStringLiteral("--com"), QStringLiteral("1")});
        ASSERT_TRUE(tool.waitForFinished(20000)) << "still running";
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 1);
        const std::string errors = tool.readAllStandardError().toStdString();
        EXPECT_NE(errors.find("COM1 not mapped -> " + table + " : not a regular file"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(fifo ? fs::is_fifo(table) : fs::is_symlink(table), true);
    }
}

} // namespace
