// The real Brumacast program against the fake sensor head, checked from the outside: its log,
// the monthly data file, infodata.txt, the weather file, the relay's sound and program, the
// automation property SecondsSinceGoodData while the head is silent, and the recovery.
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WindowTestKit.h"

#include "model/DataFiles.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/PortTable.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Latin-1 file text as UTF-8, for comparing with our own texts.
std::string Latin1ToUtf8(const std::string &text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = MakeTestFolder("e2e");
        MakeProgramHome(m_home);
        // The settings and the port table are files under the configuration folder: written
        // here for the program to read.
        setenv("XDG_CONFIG_HOME", (m_home + "/config").c_str(), 1);
        StoreFrenchInterface();
        WritePortMapping(1, m_head.slavePath());
        auto &store = DatabaseRegistry;
        store.write(RegSetting::IntSAVDATAS_Min, std::int32_t{1});
        store.write(RegSetting::BoltWoodFileName, weatherFile());
        store.write(RegSetting::Sound_at_RelayClose, std::string("relay-closed.wav"));
        store.write(RegSetting::Soft_OnRelayClose, relayScript());
        std::ofstream(relayScript()) << "#!/bin/sh\necho closed >> '" << relayRuns() << "'\n";
        fs::permissions(relayScript(), fs::perms::owner_all, fs::perm_options::replace);
        m_model.change([](FakeHeadModel::State &s) {
            s.ambient = 17.25;
            s.humidity = 45.0;
        });
    }

    void TearDown() override {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            if (!m_program.waitForFinished(10000))
                m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    void start(const std::string &runtimeFolder = {}) {
        QProcessEnvironment env = IsolatedProgramEnvironment(m_home);
        if (!runtimeFolder.empty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtimeFolder));
        env.insert(QStringLiteral("BRUMACAST_POLL_SCALE"), QStringLiteral("20"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QString::fromStdString(m_bus.address()));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(QStringLiteral(BRUMACAST_BINARY_DIR "/Brumacast"), {});
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }

    std::string weatherFile() const { return m_home + "/weather.txt"; }
    std::string relayScript() const { return m_home + "/relay.sh"; }
    std::string relayRuns() const { return m_home + "/relay-runs.txt"; }
    std::string dataFolder() const { return m_home + "/docs/Kestrix/Datas/"; }
    std::string log() const { return ReadFileText(m_home + "/docs/Kestrix/Logs/" + LogFileName()); }

    // Waits for the weather file to be rewritten `times` times (one per evaluated reading).
    bool readingsEvaluated(int times, int seconds) {
        std::string last = ReadFileText(weatherFile());
        int seen = 0;
        return WaitFor(
            [&] {
                const std::string now = ReadFileText(weatherFile());
                if (!now.empty() && now != last) {
                    last = now;
                    ++seen;
                }
                return seen >= times;
            },
            seconds);
    }

    int secondsSinceGoodData() {
        QDBusConnection bus = m_bus.connect(QStringLiteral("e2e"));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("ClarityII.VavuvArezovII"), QStringLiteral("/VavuvArezovII"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("ClarityII.IVavuvArezovII")
             << QStringLiteral("SecondsSinceGoodData");
        QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return -1;
        return reply.arguments().at(0).value<QDBusVariant>().variant().toInt();
    }

    std::string m_home;
    FakeSensorHead m_head;
    FakeHeadModel m_model{m_head};
    PrivateSessionBus m_bus;
    QProcess m_program;
};

TEST_F(EndToEnd, MonitorPollsStoresPublishesSignalsTheRelayAndRecovers) {
    ASSERT_TRUE(m_bus.isRunning());
    start();
    ASSERT_TRUE(WaitFor([&] { return CountOccurrences(log(), "Startup complete...") == 1; }, 30))
        << log();
    EXPECT_EQ(CountOccurrences(log(), "Opened COM1"), 1u);

    // Readings are stored one in three and saved by the shortened periodic save.
    ASSERT_TRUE(
        WaitFor([&] { return CountOccurrences(log(), "Periodic datasave done") >= 1; }, 30));
    TTDataStation stored;
    ASSERT_TRUE(WaitFor(
        [&] {
            LoadDataFiles(dataFolder(), 1, stored);
            return !stored.Points.empty();
        },
        30));
    const TcapteursInfos point = stored.Points.back();
    EXPECT_NEAR(point.ValueTempDeg, 17.25, 0.2);
    EXPECT_NEAR(point.Humidity, 45.0, 1.0);

    ASSERT_TRUE(readingsEvaluated(1, 20));
    const std::string info = Latin1ToUtf8(ReadFileText(dataFolder() + "infodata.txt"));
    EXPECT_NE(info.find("TempExt (°C)         = " + Format("%2.2f", point.ValueTempDeg)),
              std::string::npos)
        << info;
    EXPECT_NE(ReadFileText(weatherFile()).find(Format("%2.1f", point.ValueTempDeg)),
              std::string::npos)
        << ReadFileText(weatherFile());

    // The relay closes: its sound and its program once, however many readings follow.
    m_model.change([](FakeHeadModel::State &s) { s.roofSwitch = true; });
    ASSERT_TRUE(WaitFor([&] { return fs::exists(relayRuns()); }, 20));
    ASSERT_TRUE(readingsEvaluated(4, 30));
    EXPECT_EQ(CountOccurrences(ReadFileText(relayRuns()), "closed"), 1u);
    EXPECT_EQ(CountOccurrences(log(), "Play sound : relay-closed.wav"), 1u);

    // The head stops answering: errors are logged and the last good reading ages.
    for (int i = 0; i < 8; ++i)
        m_head.injectFault(FakeSensorHead::Fault::NoAnswer);
    ASSERT_TRUE(WaitFor([&] { return CountOccurrences(log(), "Error : ") >= 2; }, 30)) << log();
    const int agedOnce = secondsSinceGoodData();
    ASSERT_TRUE(WaitFor([&] { return secondsSinceGoodData() >= agedOnce + 2; }, 30, 50));

    // The head answers again: readings come back and the age drops.
    ASSERT_TRUE(readingsEvaluated(2, 60));
    EXPECT_LT(secondsSinceGoodData(), agedOnce + 2);
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

// A head whose every reply carries more bytes than the monitor reads of it: the start-up (version,
// memory download, clock) and the polls go as with replies of the exact length.
class LongerReplies : public EndToEnd, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LongerReplies, MonitorStartsDownloadsAndPolls) {
    m_head.padReplies(GetParam());
    const TDateTime first = std::floor(Now() * 1440.0) / 1440.0 - 10 * OneMinute;
    std::vector<FakeMemoryPoint> records(5);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].time = first + static_cast<double>(i) * OneMinute;
        records[i].humidity = 20.0 + static_cast<double>(i);
    }
    m_model.recordPoints(records);
    start();
    ASSERT_TRUE(WaitFor([&] { return CountOccurrences(log(), "Startup complete...") == 1; }, 30))
        << log();
    EXPECT_EQ(CountOccurrences(log(), "Version 1.11"), 1u) << log();
    EXPECT_EQ(CountOccurrences(log(), "EEPROM nb records     = 5"), 1u) << log();
    EXPECT_TRUE(m_model.state().lastSetDate.has_value());

    // The polls are evaluated, and stored by the periodic save beside the records.
    ASSERT_TRUE(readingsEvaluated(2, 30));
    std::vector<TcapteursInfos> downloaded, polled;
    ASSERT_TRUE(WaitFor(
        [&] {
            TTDataStation stored;
            LoadDataFiles(dataFolder(), 2, stored);
            downloaded.clear();
            polled.clear();
            for (const TcapteursInfos &p : stored.Points)
                (p.PowerVolts == 0 ? downloaded : polled).push_back(p);
            return !polled.empty();
        },
        30));
    ASSERT_EQ(downloaded.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_NEAR(downloaded[i].DateSysteme, records[i].time, OneSecond / 10);
        EXPECT_NEAR(downloaded[i].Humidity, records[i].humidity, 0.1);
    }
    for (const TcapteursInfos &p : polled) {
        EXPECT_NEAR(p.ValueTempDeg, 17.25, 0.2);
        EXPECT_NEAR(p.Humidity, 45.0, 1.0);
    }
    EXPECT_EQ(CountOccurrences(log(), "Error : "), 0u) << log();
}

INSTANTIATE_TEST_SUITE_P(ExtraBytes, LongerReplies, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<std::size_t> &info) {
                             return std::to_string(info.param) + "More";
                         });

} // namespace

// What only publishing uses is loaded when it is first needed: every start would otherwise pay
// for the libraries before the window shows.
TEST_F(EndToEnd, TheStartLoadsNeitherTheUploadNorTheKeyringLibrary) {
    start();
    ASSERT_TRUE(WaitFor([&] { return CountOccurrences(log(), "Startup complete...") == 1; }, 30))
        << log();
    const std::string maps =
        ReadFileText("/proc/" + std::to_string(m_program.processId()) + "/maps");
    ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libcurl"), std::string::npos);
    EXPECT_EQ(maps.find("libsecret"), std::string::npos);
}

TEST_F(EndToEnd, NoSingleInstanceSocketPossibleIsSaidInsteadOfAborting) {
    // A runtime folder whose socket path cannot fit a local socket's address.
    const std::string runtime = m_home + "/run/" + std::string(110, 'r');
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    start(runtime);
    ASSERT_TRUE(
        WaitFor([&] { return log().find("CheckSingleInstance : ") != std::string::npos; }, 20))
        << log();
    // The program waits on its message to the user rather than dying where nobody sees it.
    EXPECT_EQ(m_program.state(), QProcess::Running);
    EXPECT_EQ(log().find("Startup complete..."), std::string::npos);
}
