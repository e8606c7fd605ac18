// The real Brumacast program against the fake head, ended or put to sleep from outside: SIGTERM,
// logind's sleep and wake on a stand-in system bus, the last automation client leaving; and the
// real window closed in this process, with the head answering and with the head gone silent.
#include "monitor/MainForm_Sky.h"
#include "monitor/PowerWiring.h"
#include "monitor/TerminationSignals.h"

#include "tests/monitor/LogindStandIn.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/MonthFiles.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WeatherFileWatch.h"
#include "tests/support/WindowTestKit.h"

#include "model/AtomicFile.h"
#include "model/AutomationState.h"
#include "model/Conversions.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "observatory/AutomationServer.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"
#include "sensorlink/SensorOrders.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using powertest::LogindStandIn;

// The points of the monthly files of the last two months in `folder`.
std::size_t StoredPoints(const std::string &folder) {
    // Loads into a fresh station of its own, so the DataStation that the program or the window
    // fills is neither read nor changed.
    TTDataStation stored;
    // Any exception from the load counts as zero points, so a folder with nothing saved yet reads
    // as empty rather than failing the test.
    try {
        LoadDataFiles(folder, 2, stored);
    } catch (const std::exception &) {
        return 0;
    }
    return stored.Points.size();
}

// `count` records a minute apart on whole minutes, the newest a few minutes ago: what the head
// stored while no PC listened.
std::vector<FakeMemoryPoint> RecordsOfTheLastDays(std::size_t count) {
    // The offset from midnight is floored to whole minutes, then five minutes are taken off: at
    // 14:37:42, lastMinute is 14:37:00 and newest is 14:32:00.
    const DateParts day = DecodeDate(Now());
    const TDateTime lastMinute =
        std::floor((Now() - EncodeDate(day.year, day.month, day.day)) / OneMinute) * OneMinute;
    const TDateTime newest = EncodeDate(day.year, day.month, day.day) + lastMinute - 5 * OneMinute;
    std::vector<FakeMemoryPoint> records(count);
    // Record i lies (count - 1 - i) minutes before newest, so the records run oldest first and the
    // last one is newest; with 3000 records the first is 2999 minutes, about two days, earlier.
    for (std::size_t i = 0; i < count; ++i) {
        records[i].time = newest - static_cast<double>(count - 1 - i) * OneMinute;
        // i % 60 gives humidities cycling from 20 to 79, so neighbouring records differ.
        records[i].humidity = 20 + static_cast<double>(i % 60);
    }
    return records;
}

// How often each record of the head is found in the monthly files of `folder`.
struct RecordsKept {
    // For each head record: found in exactly one stored point, in several, or in none.
    std::size_t once = 0, more = 0, missing = 0;
};
RecordsKept KeptInFiles(const std::string &folder, const std::vector<FakeMemoryPoint> &records) {
    TTDataStation stored;
    try {
        // A load error leaves stored empty, so every record then counts as missing.
        LoadDataFiles(folder, 2, stored);
    } catch (const std::exception &) {
    }
    // Times are rounded to whole seconds on both sides, so a stored point and its record match
    // despite floating error in the day-fraction values.
    std::map<long long, std::size_t> seen; // whole seconds -> points
    for (const TcapteursInfos &p : stored.Points)
        ++seen[std::llround(p.DateSysteme / OneSecond)];
    RecordsKept kept;
    for (const FakeMemoryPoint &r : records) {
        const auto found = seen.find(std::llround(r.time / OneSecond));
        const std::size_t n = found == seen.end() ? 0 : found->second;
        (n == 0 ? kept.missing : n == 1 ? kept.once : kept.more) += 1;
    }
    return kept;
}

// The program as a separate process: its own home, settings and port table, the fake head on
// COM1, every reading kept, no periodic save during the test, polls 20 times faster.
class ProgramShutdown : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = MakeTestFolder("shutdown-e2e");
        MakeProgramHome(m_home);
        // An unset XDG_CONFIG_HOME is saved as an empty string.
        m_savedConfigHome = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
        // Set before the registry writes below, so they land under the test home's config folder.
        setenv("XDG_CONFIG_HOME", (m_home + "/config").c_str(), 1);
        StoreFrenchInterface();
        WritePortMapping(1, m_head.slavePath());
        // 600 keeps the periodic save from running during a test; the file-size test lowers it to
        // 1 to force one.
        DatabaseRegistry.write(RegSetting::IntSAVDATAS_Min, std::int32_t{600});
        DatabaseRegistry.write(RegSetting::UnderSampleDataFactor, Word{1});
        // The weather file lies in the test home; the head-ahead test watches it and deletes it
        // between cases.
        DatabaseRegistry.write(RegSetting::BoltWoodFileName, m_home + "/weather.txt");
    }
    void TearDown() override {
        // A test that stopped on a failed assertion can leave the program running; it is killed
        // here, with up to 5 s for it to end.
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
        setenv("XDG_CONFIG_HOME", m_savedConfigHome.c_str(), 1);
    }

    // On the X display `display` when one is given, else offscreen.
    void start(const QStringList &arguments = {}, const std::string &systemBus = {},
               const std::string &display = {}) {
        // With a display given, QT_QPA_PLATFORM is removed so that Qt uses that X display instead
        // of the offscreen platform.
        QProcessEnvironment env = IsolatedProgramEnvironment(m_home);
        if (!display.empty()) {
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        }
        env.insert(QStringLiteral("BRUMACAST_POLL_SCALE"), QStringLiteral("20"));
        // The program registers on the private session bus, which the automation tests also reach
        // through m_session.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QString::fromStdString(m_session.address()));
        // No system bus unless the test gives one: the program must carry on without.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                   QString::fromStdString(systemBus.empty() ? "unix:path=" + m_home + "/no-bus"
                                                            : systemBus));
        m_program.setProcessEnvironment(env);
        // The child's stderr is forwarded to the test's own output; its stdout stays on the
        // QProcess channel.
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(QStringLiteral(BRUMACAST_BINARY_DIR "/Brumacast"), arguments);
        // A failed ASSERT here returns from start() only, so the caller goes on to its own waits,
        // which then fail as well.
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }

    // Today's whole log is read on every call, so counts include lines from earlier starts in the
    // same test; the restart tests compare against a count taken before.
    std::string log() const { return ReadFileText(m_home + "/docs/Kestrix/Logs/" + LogFileName()); }
    std::string dataFolder() const { return m_home + "/docs/Kestrix/Datas/"; }

    // Readings evaluated (and kept in memory) since the start.
    bool readingsKept(std::size_t count, int seconds = 30) {
        // A reading is kept after its poll starts, so one start more than count is taken as proof
        // that count polls have ended.
        return WaitUntil(
            [&] { return CountOccurrences(log(), "Start getting [Weather Data]") >= count + 1; },
            seconds * 1000);
    }
    // Polls the process state through WaitUntil rather than blocking in waitForFinished.
    bool exited(int seconds = 30) {
        return WaitUntil([&] { return m_program.state() == QProcess::NotRunning; }, seconds * 1000);
    }

    std::string m_home;
    std::string m_savedConfigHome;
    FakeSensorHead m_head;
    FakeHeadModel m_model{m_head};
    PrivateSessionBus m_session;
    QProcess m_program;
};

// The session ending the monitor (SIGTERM) and the user's Ctrl-C in the terminal it runs from
// (SIGINT) close it alike.
class ProgramEndedBySignal : public ProgramShutdown, public ::testing::WithParamInterface<int> {};

TEST_P(ProgramEndedBySignal, SavesTheReadingsKeptSinceTheLastSaveAndSetsTheClock) {
    const int signal = GetParam();
    // The signal's name is both the test name and the text expected in "saving datas (...)".
    const std::string name = TerminationSignals::Name(signal);
    ASSERT_TRUE(m_session.isRunning());
    start();
    ASSERT_TRUE(
        WaitUntil([&] { return CountOccurrences(log(), "Startup complete...") == 1; }, 30000))
        << log();
    // The system bus address points at nothing, so the program logs this once and carries on
    // without sleep handling.
    EXPECT_EQ(CountOccurrences(log(), "No system bus"), 1u);
    ASSERT_TRUE(readingsKept(3));
    EXPECT_EQ(StoredPoints(dataFolder()), 0u); // nothing saved yet: all of it is in memory

    // Only clock requests made after this instant count, whatever the start-up sent.
    const auto signalled = Clock::now();
    ASSERT_EQ(::kill(static_cast<pid_t>(m_program.processId()), signal), 0);
    ASSERT_TRUE(exited()) << log();
    // A normal exit with code 0 means the close steps ran to their end, rather than the signal
    // killing the process.
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);

    EXPECT_GE(StoredPoints(dataFolder()), 3u);
    EXPECT_EQ(m_head.requestsSince(OrderCode::SetDate, signalled), 1u);
    const std::string text = log();
    EXPECT_NE(text.find("saving datas (" + name + ")"), std::string::npos);
    EXPECT_NE(text.find("Thread set date complete"), std::string::npos);
    // Exactly one save, even though the signal and the window's close both lead to it.
    EXPECT_EQ(CountOccurrences(text, "Data saved"), 1u);
}

// The name generator gives the cases readable names such as SIGTERM and SIGINT.
INSTANTIATE_TEST_SUITE_P(Signals, ProgramEndedBySignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(TerminationSignals::Name(info.param));
                         });

// The monitor's display goes away under it (its X server ends, a remote desktop drops): it closes
// as at the end of the session, alone or in the same breath as a termination signal (Ctrl-C in a
// terminal that shares its group with the display).
class ProgramLosingItsDisplay : public ProgramShutdown,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(ProgramLosingItsDisplay, SavesSetsTheClockAndEndsWithStatusZero) {
    const bool withSignal = GetParam();
    ChildProgram xserver;
    // With -displayfd 1, Xvfb picks a free display and writes its number on stdout;
    // firstLineWithin returns it, or an empty string after 30 s.
    ASSERT_TRUE(xserver.start(
        "Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"}))
        << xserver.error();
    const std::string number = xserver.firstLineWithin(30000);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
    ASSERT_TRUE(m_session.isRunning());
    start({}, {}, ":" + number);
    ASSERT_TRUE(
        WaitUntil([&] { return CountOccurrences(log(), "Startup complete...") == 1; }, 30000))
        << log();
    ASSERT_TRUE(readingsKept(3));

    const auto lost = Clock::now();
    // With the parameter set, SIGTERM goes first, so the signal and the lost display arrive almost
    // together.
    if (withSignal) {
        ASSERT_EQ(::kill(static_cast<pid_t>(m_program.processId()), SIGTERM), 0);
    }
    ::kill(xserver.pid(), SIGKILL);
    ASSERT_TRUE(exited()) << log();
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << log();
    EXPECT_EQ(m_program.exitCode(), 0) << log();
    EXPECT_GE(StoredPoints(dataFolder()), 3u);
    EXPECT_GE(m_head.requestsSince(OrderCode::SetDate, lost), 1u);
    const std::string text = log();
    // Two causes arriving together must still close the application only once.
    EXPECT_EQ(CountOccurrences(text, "Application closed"), 1u) << text;
    // The save is logged before the close ends.
    EXPECT_LT(text.rfind("Data saved"), text.rfind("Application closed")) << text;
}

INSTANTIATE_TEST_SUITE_P(Display, ProgramLosingItsDisplay, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "WithSigterm" : "Alone");
                         });

// The session may end the monitor while its window is still being made: the signal waits for
// the window and closes it as any other, and the history loaded stays whole.
TEST_F(ProgramShutdown, ASigtermWhileTheWindowIsMadeClosesItOnceItIsUp) {
    // A long month, so the load keeps the window in the making for a while.
    constexpr std::size_t kHistory = 200000;
    // 200000 points one second apart from midnight on the month's first day, a span of about 2.3
    // days.
    const DateParts today = DecodeDate(Now());
    std::vector<TcapteursInfos> history(kHistory);
    for (std::size_t i = 0; i < kHistory; ++i) {
        history[i].DateSysteme =
            EncodeDate(today.year, today.month, 1) + static_cast<double>(i) * OneSecond;
        history[i].ValueTempDeg = 4.5F;
    }
    fs::create_directories(dataFolder());
    // The month is written whole before the program starts, so its load is what keeps the start-up
    // busy.
    WriteFileAtomically(DataFileName(dataFolder(), today.year, today.month),
                        EncodeDataFile(history));
    ASSERT_TRUE(m_session.isRunning());
    start();
    // The signal follows as soon as the load begins, while the window is still being made.
    ASSERT_TRUE(WaitUntil([&] { return CountOccurrences(log(), "Data load...") == 1; }, 30000))
        << log();
    ASSERT_EQ(::kill(static_cast<pid_t>(m_program.processId()), SIGTERM), 0);
    // Only printed: the test passes whichever way the race falls.
    const bool duringTheStart = CountOccurrences(log(), "Startup complete...") == 0;
    ASSERT_TRUE(exited()) << log();
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << log();
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_NE(log().find("saving datas (SIGTERM)"), std::string::npos) << log();
    // Every point of the loaded history is back on disk after the close.
    EXPECT_GE(StoredPoints(dataFolder()), kHistory);
    std::cout << "[ figures  ] signal sent " << (duringTheStart ? "during" : "after")
              << " the start-up\n";
}

// A head whose clock runs ahead of the PC's stamps its readings in months the PC has not
// reached: at the close every reading published is in its own month's file all the same.
TEST_F(ProgramShutdown, ReadingsOfAHeadAheadOfThePcReachTheirMonthsAtSigterm) {
    const DateParts today = DecodeDate(Now());
    // The month after the current one, wrapping the year: in December, 12 % 12 + 1 gives 1 and the
    // year goes up by one.
    const int next = today.month % 12 + 1, nextYear = today.year + (today.month == 12 ? 1 : 0);
    struct Case {
        const char *name;
        // The first case's end is midnight after the last day of next month; the second is
        // midnight on the first of January next year.
        TDateTime monthEnd; // the head's clock passes it while the test runs
    } cases[] = {
        {"a month's end the PC has not reached",
         EncodeDate(nextYear, next, DaysInMonth(nextYear, next)) + 1},
        {"the year's end", EncodeDate(today.year + 1, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no data and no weather file, so only this run's readings are
        // checked.
        fs::remove_all(dataFolder());
        fs::remove(m_home + "/weather.txt");
        // The log carries the earlier cases' start-ups, so the wait below looks for a count above
        // this one.
        const std::size_t startsBefore = CountOccurrences(log(), "Startup complete...");
        start();
        ASSERT_TRUE(WaitUntil(
            [&] { return CountOccurrences(log(), "Startup complete...") > startsBefore; }, 30000))
            << log();
        WeatherFileWatch published(m_home + "/weather.txt");
        m_model.change([&](FakeHeadModel::State &s) {
            // TDateTime counts days, so times 86400 gives seconds; the offset puts the head's
            // clock 4 s short of the month's end.
            s.clockOffsetSeconds = std::round((c.monthEnd - Now()) * 86400.0) - 4;
        });
        const DateParts after = DecodeDate(c.monthEnd);
        // The boundary in whole seconds on the same scale as the reading times published in the
        // weather file.
        const long long boundary = std::llround(c.monthEnd * 86400.0);
        ASSERT_TRUE(WaitUntil(
            [&] {
                // The wait ends once a published reading is at least 3 s past the boundary and at
                // least one lies in the 10 s before it; the two lower_bound calls differ only when
                // some reading falls in that window.
                const auto seconds = published.readingSeconds();
                return !seconds.empty() && *seconds.rbegin() >= boundary + 3 &&
                       seconds.lower_bound(boundary - 10) != seconds.lower_bound(boundary);
            },
            30000))
            << log();
        // Taken before the program ends, so only readings the program had published are required
        // on disk.
        const std::set<long long> seen = published.readingSeconds();
        m_program.terminate();
        ASSERT_TRUE(exited()) << log();
        EXPECT_EQ(m_program.exitCode(), 0);

        const MonthFilesCheck files = CheckMonthFiles(dataFolder());
        EXPECT_TRUE(files.passed()) << files.report();
        const std::vector<long long> stored = SecondsOf(files.points);
        std::size_t ahead = 0, missing = 0;
        for (long long second : seen) {
            // Readings from 10 s before the boundary on count as the head being ahead.
            ahead += second >= boundary - 10 ? 1 : 0;
            missing += std::find(stored.begin(), stored.end(), second) == stored.end() ? 1 : 0;
        }
        std::cout << "[ figures  ] " << c.name << ": " << seen.size() << " readings published ("
                  << ahead << " stamped from 10 s before the month's end on), " << missing
                  << " of them not in a monthly file\n";
        EXPECT_GT(ahead, 0u);
        EXPECT_EQ(missing, 0u);
        // The month after the boundary must have a file of its own.
        EXPECT_TRUE(FileExists(DataFileName(dataFolder(), after.year, after.month)));
    }
}

TEST_F(ProgramShutdown, SleepAndWakeFromTheSystemBusStopAndRestartThePolls) {
    // Needs python3-dbusmock for the logind bus; without it the test is skipped, not failed.
    if (!powertest::DbusmockAvailable())
        GTEST_SKIP() << "python3-dbusmock is not installed";
    LogindStandIn logind;
    ASSERT_TRUE(logind.ready);
    start({}, logind.bus.address());
    ASSERT_TRUE(
        WaitUntil([&] { return CountOccurrences(log(), "Startup complete...") == 1; }, 30000));
    // One inhibitor held once the program is up.
    ASSERT_TRUE(logind.waitInhibitors(1));
    ASSERT_TRUE(readingsKept(2));

    // PrepareForSleep with true starts the suspend steps, whose clock order logs "SetTime DS
    // done!".
    logind.emitSignal(QStringLiteral("PrepareForSleep"), true);
    ASSERT_TRUE(WaitUntil([&] { return CountOccurrences(log(), "SetTime DS done!") == 1; }, 20000))
        << log();
    EXPECT_TRUE(logind.waitInhibitors(0)); // the system may sleep now
    EXPECT_GE(StoredPoints(dataFolder()), 2u);
    // Asleep: three poll periods pass without a weather request.
    const auto asleep = Clock::now();
    const std::size_t pollsAsleep = m_head.requestsSince(OrderCode::Readings, asleep);
    // The predicate is never true: a plain 3 s wait.
    WaitUntil([] { return false; }, 3000);
    EXPECT_EQ(m_head.requestsSince(OrderCode::Readings, asleep), pollsAsleep);

    const auto woke = Clock::now();
    // PrepareForSleep with false is the wake; the resume list ends with a second "Startup
    // complete...".
    logind.emitSignal(QStringLiteral("PrepareForSleep"), false);
    ASSERT_TRUE(
        WaitUntil([&] { return CountOccurrences(log(), "Startup complete...") == 2; }, 30000))
        << log();
    EXPECT_TRUE(logind.waitInhibitors(1));
    // The resume list: wake-up and version first, the clock last.
    const auto transcript = m_head.transcript();
    std::vector<std::uint8_t> afterWake;
    for (const auto &r : transcript)
        if (r.time >= woke)
            afterWake.push_back(r.code());
    ASSERT_GE(afterWake.size(), 3u);
    // The first request after the wake is the version request that wakes the head.
    EXPECT_EQ(afterWake[0], OrderCode::Version);
    EXPECT_EQ(m_head.requestsSince(OrderCode::SetDate, woke), 1u);
    // And the polls are back.
    EXPECT_TRUE(
        WaitUntil([&] { return m_head.requestsSince(OrderCode::Readings, woke) >= 2; }, 20000));
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

TEST_F(ProgramShutdown, AnAutomationStartedMonitorSavesBeforeItExitsWhenItsLastClientLeaves) {
    ASSERT_TRUE(m_session.isRunning());
    // Started with -Embedding, as the test's name has it an automation-started monitor, which ends
    // when its last client leaves.
    start({QStringLiteral("-Embedding")});
    ASSERT_TRUE(
        WaitUntil([&] { return CountOccurrences(log(), "Startup complete...") == 1; }, 30000));

    QDBusConnection client = m_session.connect(QStringLiteral("last-client"));
    // A property read on the server's object; the retry covers the time the program needs to
    // register on the session bus.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("ClarityII.VavuvArezovII"), QStringLiteral("/VavuvArezovII"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("ClarityII.IVavuvArezovII") << QStringLiteral("FirmwareVersion");
    ASSERT_TRUE(WaitUntil(
        [&] { return CallAndWait(client, get, 2000).type() == QDBusMessage::ReplyMessage; }));
    ASSERT_TRUE(readingsKept(3));

    const auto released = Clock::now();
    QDBusMessage release = QDBusMessage::createMethodCall(
        QStringLiteral("ClarityII.VavuvArezovII"), QStringLiteral("/VavuvArezovII"),
        QStringLiteral("ClarityII.IVavuvArezovII"), QStringLiteral("Release"));
    // Release, then dropping the connection, leaves no client alive, which starts the close.
    CallAndWait(client, release, 5000);
    PrivateSessionBus::disconnect(QStringLiteral("last-client"));

    ASSERT_TRUE(exited()) << log();
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_GE(StoredPoints(dataFolder()), 3u);
    EXPECT_EQ(m_head.requestsSince(OrderCode::SetDate, released), 1u);
    const std::string text = log();
    // The save must be found after the closing line, so it belongs to this close.
    const auto closing = text.find("Last automation object released: closing");
    ASSERT_NE(closing, std::string::npos);
    EXPECT_NE(text.find("Data saved", closing), std::string::npos);
}

// A head slow to give its records: each one takes a few milliseconds more.
void SlowRecords(FakeSensorHead &head, bool slow) {
    // An empty callback removes any delay set before.
    if (!slow) {
        head.setOnRequest({});
        return;
    }
    head.setOnRequest([](const FakeSensorHead::Request &request) {
        // 3 ms per record read: 3000 records take at least 9 s, time enough to cut the download
        // after 900.
        if (request.code() == OrderCode::ReadRecord)
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
    });
}

constexpr std::size_t kStoredRecords = 3000;
constexpr std::size_t kReadBeforeTheCut = 900;

void ReportFigures(const char *cut, std::size_t readBefore, const RecordsKept &kept) {
    std::cout << "[ figures  ] " << cut << ": " << kStoredRecords << " records in the head, "
              << readBefore << " read before the cut; after the restart " << kept.once
              << " in the monthly files once, " << kept.more << " more than once, " << kept.missing
              << " lost\n";
}

TEST_F(ProgramShutdown, ALongDownloadCutBySigtermLeavesTheRestInTheHeadForTheNextStart) {
    const auto records = RecordsOfTheLastDays(kStoredRecords);
    m_model.recordPoints(records);
    SlowRecords(m_head, true);
    start();
    // The default time point counts every ReadRecord request since the fake head began.
    ASSERT_TRUE(WaitUntil(
        [&] { return m_head.requestsSince(OrderCode::ReadRecord, {}) >= kReadBeforeTheCut; },
        60000))
        << log();
    const auto cut = Clock::now();
    m_program.terminate();
    ASSERT_TRUE(exited()) << log();
    // Counted after the exit, so it also holds records read while the program closed.
    const std::size_t readBefore = m_head.requestsSince(OrderCode::ReadRecord, {});
    ASSERT_LT(readBefore, kStoredRecords);
    // Any clock order after the cut would have reset the head's pointer with records still unread.
    const bool clockSet = m_head.requestsSince(OrderCode::SetDate, cut) != 0;

    // The next start downloads what is left, and the close after it sets the clock.
    SlowRecords(m_head, false);
    start();
    // Kept as a value so the figures print before the checks.
    const bool started =
        WaitUntil([&] { return CountOccurrences(log(), "Startup complete...") == 1; }, 60000);
    const auto restarted = Clock::now();
    m_program.terminate();
    ASSERT_TRUE(exited()) << log();
    const RecordsKept kept = KeptInFiles(dataFolder(), records);
    ReportFigures("SIGTERM", readBefore, kept);

    EXPECT_FALSE(clockSet);
    EXPECT_NE(log().find("Clock order left out, the head keeps its records: some are still unread"),
              std::string::npos);
    EXPECT_TRUE(started) << log();
    // Every record was stored exactly once across the two runs: none lost to the cut and none
    // written twice.
    EXPECT_EQ(kept.once, kStoredRecords);
    EXPECT_EQ(kept.more + kept.missing, 0u);
    EXPECT_EQ(m_head.requestsSince(OrderCode::SetDate, restarted), 1u);
    // The clock order of the second close emptied the head's memory: the pointer is back at 0.
    EXPECT_EQ(m_model.state().pointer, 0u);
}

TEST_F(ProgramShutdown, ALongDownloadCutBySleepGoesOnAtTheWake) {
    if (!powertest::DbusmockAvailable())
        GTEST_SKIP() << "python3-dbusmock is not installed";
    LogindStandIn logind;
    ASSERT_TRUE(logind.ready);
    const auto records = RecordsOfTheLastDays(kStoredRecords);
    m_model.recordPoints(records);
    SlowRecords(m_head, true);
    start({}, logind.bus.address());
    ASSERT_TRUE(logind.waitInhibitors(1));
    ASSERT_TRUE(WaitUntil(
        [&] { return m_head.requestsSince(OrderCode::ReadRecord, {}) >= kReadBeforeTheCut; },
        60000))
        << log();

    const auto cut = Clock::now();
    logind.emitSignal(QStringLiteral("PrepareForSleep"), true);
    ASSERT_TRUE(
        WaitUntil([&] { return CountOccurrences(log(), "Starts to hibernate") >= 2; }, 30000))
        << log();
    // Read only after the inhibitor is gone, so the count covers every record read before the
    // sleep.
    ASSERT_TRUE(logind.waitInhibitors(0)) << log(); // the suspend steps are over
    const std::size_t readBefore = m_head.requestsSince(OrderCode::ReadRecord, {});
    const bool clockSet = m_head.requestsSince(OrderCode::SetDate, cut) != 0;

    // Awake again: the resume list reads the whole memory, then sets the clock.
    SlowRecords(m_head, false);
    logind.emitSignal(QStringLiteral("PrepareForSleep"), false);
    // The first start-up was cut by the sleep before it logged its own completion, so the resume's
    // is the first.
    const bool resumed =
        WaitUntil([&] { return CountOccurrences(log(), "Startup complete...") == 1; }, 60000);
    m_program.terminate();
    ASSERT_TRUE(exited()) << log();
    const RecordsKept kept = KeptInFiles(dataFolder(), records);
    ReportFigures("PrepareForSleep", readBefore, kept);

    EXPECT_FALSE(clockSet);
    EXPECT_TRUE(resumed) << log();
    EXPECT_EQ(kept.once, kStoredRecords);
    EXPECT_EQ(kept.more + kept.missing, 0u);
}

TEST_F(ProgramShutdown, AFileSizeLimitFailsTheSaveWithAnErrorAndTheMonitorGoesOn) {
    // This month on disk, larger than the file size the monitor may write.
    constexpr rlim_t kLimit = 100000;
    const TDateTime now = Now();
    const DateParts today = DecodeDate(now);
    const TDateTime monthStart = EncodeDate(today.year, today.month, 1);
    std::vector<TcapteursInfos> month(2000);
    for (std::size_t i = 0; i < month.size(); ++i)
        month[i].DateSysteme = monthStart + (now - monthStart) * static_cast<double>(i) / 2000.0;
    const std::string monthFile = DataFileName(dataFolder(), today.year, today.month);
    fs::create_directories(dataFolder());
    WriteFileAtomically(monthFile, EncodeDataFile(month));
    // The month already exceeds the limit, so any rewrite of it goes past it.
    ASSERT_GT(fs::file_size(monthFile), kLimit);
    // Brings a periodic save within the wait below.
    DatabaseRegistry.write(RegSetting::IntSAVDATAS_Min, std::int32_t{1});
    // The modifier runs in the child between fork and exec, so the limit binds the program only,
    // not the test process.
    m_program.setChildProcessModifier([] {
        // A write past this limit raises SIGXFSZ, which ends a process by default; the state check
        // below tells such a death from the logged error.
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    start();

    // The periodic save fails with an error and the polls go on.
    const std::string failed = "Erreur lors de la sauvegarde périodique";
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The wait also ends if the program dies, rather than running its full 30 s.
            return log().find(failed) != std::string::npos ||
                   m_program.state() == QProcess::NotRunning;
        },
        30000));
    ASSERT_EQ(m_program.state(), QProcess::Running) << "exit status " << m_program.exitStatus();
    ASSERT_NE(log().find(failed), std::string::npos) << log();
    // More polls after the failure show the monitor went on.
    const std::size_t polls = CountOccurrences(log(), "Start getting [Weather Data]");
    EXPECT_TRUE(WaitUntil(
        [&] { return CountOccurrences(log(), "Start getting [Weather Data]") > polls; }, 20000));

    m_program.terminate();
    ASSERT_TRUE(exited()) << log();
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    // The month on disk is whole, and nothing half-written lies beside it.
    EXPECT_EQ(ReadDataFile(monthFile).size(), month.size());
    for (const auto &entry : fs::directory_iterator(dataFolder()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// The real window in this process, closed as the close box closes it.
class WindowClose : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = StartWindowModules("window-close");
        WritePortMapping(1, m_head.slavePath());
        // Port 1 is the one the mapping above ties to the fake head.
        DatabaseRegistry.write(RegSetting::PortCom, Word{1});
        DatabaseRegistry.write(RegSetting::IntSAVDATAS_Min, std::int32_t{600});
        DatabaseRegistry.write(RegSetting::UnderSampleDataFactor, Word{1});
        // Read by the window in this process; TearDown unsets it.
        setenv("BRUMACAST_POLL_SCALE", "20", 1);
    }
    void TearDown() override {
        unsetenv("BRUMACAST_POLL_SCALE");
        // Resets the data globals the window filled, so the next test starts empty.
        DataDeclaraInit();
    }
    std::string log() const { return ReadFileText(LogPath + LogFileName()); }
    std::size_t pointsInMemory() const {
        // Taken because the window's threads add points under DataStation.Lock.
        std::lock_guard<std::mutex> guard(DataStation.Lock);
        return DataStation.Points.size();
    }

    FakeSensorHead m_head;
    FakeHeadModel m_model{m_head};
};

TEST_F(WindowClose, ClosingSavesTheKeptReadingsAndSetsTheClock) {
    TMainForm_Sky window({QStringLiteral("Brumacast")});
    window.show();
    // An active main timer marks the start-up as ended.
    ASSERT_TRUE(WaitUntil([&] { return window.TimerMain.isActive(); }, 30000)) << log();
    ASSERT_TRUE(WaitUntil([&] { return pointsInMemory() >= 2; }, 30000));
    const std::size_t kept = pointsInMemory();

    const auto closed = Clock::now();
    // close() returns true when the close went through.
    EXPECT_TRUE(window.close());

    EXPECT_FALSE(window.TimerMain.isActive());
    EXPECT_FALSE(window.TimerSAVDataPeriodic.isActive());
    EXPECT_EQ(m_head.requestsSince(OrderCode::SetDate, closed), 1u);
    EXPECT_GE(StoredPoints(DataPath), kept);
    // The readings leave memory once written.
    EXPECT_EQ(pointsInMemory(), 0u);
    EXPECT_FALSE(FormReady);
    // A second close finds it done: no second clock, no second save.
    EXPECT_TRUE(window.close());
    EXPECT_EQ(m_head.requestsSince(OrderCode::SetDate, closed), 1u);
    EXPECT_EQ(CountOccurrences(log(), "Data saved"), 1u);
}

TEST_F(WindowClose, ClosingWhileTheHeadIsSilentEndsWithinTheBoundAndStillSaves) {
    TMainForm_Sky window({QStringLiteral("Brumacast")});
    ASSERT_TRUE(WaitUntil([&] { return window.TimerMain.isActive(); }, 30000)) << log();
    ASSERT_TRUE(WaitUntil([&] { return pointsInMemory() >= 1; }, 30000));
    const std::size_t kept = pointsInMemory();

    // The head goes silent; the next poll waits for a reply that never comes.
    for (int i = 0; i < 50; ++i)
        m_head.injectFault(FakeSensorHead::Fault::NoAnswer);
    const std::size_t before = m_head.transcript().size();
    // A request made after the faults means a poll is now waiting for its reply.
    ASSERT_TRUE(WaitUntil([&] { return m_head.transcript().size() > before; }, 20000));

    const auto start = Clock::now();
    EXPECT_TRUE(window.close());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(25)); // 10 s + 15 s at the very most

    EXPECT_GE(StoredPoints(DataPath), kept);
    EXPECT_NE(log().find("Data saved"), std::string::npos);
    EXPECT_NE(log().find("ComObjRs232 destroyed"), std::string::npos);
}

// Answers the "COM Server Warning" box when it comes up; records what it showed.
struct WarningAnswer {
    // The button to click; title, default button and count record what the box showed.
    QMessageBox::StandardButton answer = QMessageBox::No;
    QString title;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    int shown = 0;
};

void AnswerWarningWhenShown(WarningAnswer &answer, QObject *context) {
    // The timer belongs to context and polls every 10 ms, so it keeps firing while close() waits
    // on the modal box.
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [&answer, poll] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Other modal widgets are left alone; only the box named "ComServerWarning" is answered.
        if (box == nullptr || box->objectName() != QStringLiteral("ComServerWarning"))
            return;
        // The timer stops and deletes itself after one answer, so a later box is not answered by
        // it; answer must stay alive until then.
        poll->stop();
        poll->deleteLater();
        ++answer.shown;
        answer.title = box->windowTitle();
        // Read before the click, while the box still exists.
        answer.defaultButton = box->standardButton(box->defaultButton());
        box->button(answer.answer)->click();
    });
    poll->start(10);
}

TEST_F(WindowClose, WithClientsTheWarningComesFirstAndNoKeepsTheMonitorMeasuring) {
    PrivateSessionBus session;
    ASSERT_TRUE(session.isRunning());
    {
        // The automation server runs on the private session bus.
        AutomationServer server(session.connect(QStringLiteral("warning-server")));
        ASSERT_TRUE(server.start(false));
        TMainForm_Sky window({QStringLiteral("Brumacast")});
        // A system bus connection to a path with nothing behind it, named so it can be dropped
        // after the window is gone.
        QDBusConnection noSystemBus = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/system-bus"), QStringLiteral("warning-system"));
        TerminationSignals termination;
        // Ties the window's shutdown to the server, the missing system bus and the termination
        // signals, as the program does.
        PowerWiring wiring(window.shutdown(), &window, noSystemBus, &server, termination);
        ASSERT_TRUE(WaitUntil([&] { return window.TimerMain.isActive(); }, 30000)) << log();

        // A client holds an object.
        QDBusConnection client = session.connect(QStringLiteral("warning-client"));
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("ClarityII.VavuvArezovII"), QStringLiteral("/VavuvArezovII"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("ClarityII.IVavuvArezovII") << QStringLiteral("FirmwareVersion");
        // A successful property read gives the client a live object, which makes the close ask
        // first.
        ASSERT_EQ(CallAndWait(client, get).type(), QDBusMessage::ReplyMessage);
        ASSERT_TRUE(server.objectsAlive());

        const auto asked = Clock::now();
        WarningAnswer no;
        no.answer = QMessageBox::No;
        AnswerWarningWhenShown(no, &window);
        // Answering No cancels the close, so close() returns false.
        EXPECT_FALSE(window.close());
        EXPECT_EQ(no.shown, 1);
        EXPECT_EQ(no.title, QStringLiteral("COM Server Warning"));
        // No is the default button.
        EXPECT_EQ(no.defaultButton, QMessageBox::No);
        // Nothing of the close ran: still measuring, no clock, nothing saved.
        EXPECT_TRUE(window.TimerMain.isActive());
        EXPECT_EQ(m_head.requestsSince(OrderCode::SetDate, asked), 0u);
        EXPECT_EQ(CountOccurrences(log(), "Data saved"), 0u);
        EXPECT_TRUE(FormReady);

        WarningAnswer yes;
        yes.answer = QMessageBox::Yes;
        AnswerWarningWhenShown(yes, &window);
        // Answering Yes lets the same close run to its end.
        EXPECT_TRUE(window.close());
        EXPECT_EQ(yes.shown, 1);
        EXPECT_EQ(m_head.requestsSince(OrderCode::SetDate, asked), 1u);
        EXPECT_EQ(CountOccurrences(log(), "Data saved"), 1u);
        PrivateSessionBus::disconnect(QStringLiteral("warning-client"));
    }
    // Dropped only after the scope ends, once the window and the server are gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("warning-system"));
    PrivateSessionBus::disconnect(QStringLiteral("warning-server"));
}

} // namespace
