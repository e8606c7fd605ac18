// The start-up settings with their defaults, the command line and the start-up order list.
#include "monitor/StartupSequence.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include "model/AutomationState.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/ModelUtilities.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "observatory/WeatherFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// This fixture gives each test its own settings file and data folder, so values stored by one test
// never reach the next.
class StartupSettingsTest : public ::testing::Test {
protected:
    // setenv comes first so that whatever the two init calls, and later reads, find under
    // XDG_CONFIG_HOME is the fresh test folder. DataPath is set last, with its trailing slash, and
    // the default FileDataStored must equal it.
    void SetUp() override {
        // A settings file of this test's own.
        setenv("XDG_CONFIG_HOME", MakeTestFolder("settings").c_str(), 1);
        DataDeclaraInit();
        VavuvarezovVarsInit();
        DataPath = MakeTestFolder("data") + "/";
    }
};

// With an empty settings file every value comes from the defaults, and the statistics window is
// derived from the given date: StatsFrom is now minus 5 days and StatsTo is now. For example, 4
// April 2010 gives 30 March to 4 April.
TEST_F(StartupSettingsTest, MissingValuesKeepTheirDefaults) {
    const TDateTime now = EncodeDate(2010, 4, 4);
    StartupSettings settings = ReadStartupSettings(now);
    EXPECT_EQ(settings.CurrentLang, 1033);
    EXPECT_EQ(settings.StatsFrom, now - 5);
    EXPECT_EQ(settings.StatsTo, now);
    const TSetupInfos &s = SetupInfos;
    EXPECT_EQ(s.SetupInfos_HW.PortCOM, 1);
    EXPECT_EQ(s.SetupInfos_HW.OffsetLevelLight, 0.0025);
    EXPECT_EQ(s.TimeMinIntSavDatas, 30);
    EXPECT_EQ(s.UnderSampleDataFactor, 3);
    EXPECT_EQ(s.FileVAvuvArezovVersion, VavuvArezovI_File);
    EXPECT_EQ(s.BoltWoodFileName, DefaultBoltWoodFileName());
    // The default weather file name must differ from a bare recfile.txt in the temp folder.
    EXPECT_NE(s.BoltWoodFileName, GetTempDirectory() + "recfile.txt");
    EXPECT_EQ(s.FileDataStored, DataPath);
    EXPECT_EQ(s.SetupWebPublish.IntervallSec, 60u);
    EXPECT_EQ(s.SetupWebPublish.login, "yuzu");
    EXPECT_TRUE(s.SetupWebPublish.PassiveFTP);
    EXPECT_EQ(s.SetupWebPublish.CompressionLevelJPEG, 100);
    EXPECT_EQ(s.Sound_at_RelayClose, "BadCond_relayClose.wav");
    EXPECT_EQ(s.Sound_on_Rainning, "Rain_pending.wav"); // not read: the module's default
    // Cloud and wind thresholds are also checked in ClarityData and ClarityIIData, not only in
    // SetupInfos.
    EXPECT_EQ(ClarityIIData.CloudyThreshT, -20);
    EXPECT_EQ(ClarityData.VCloudyThreshT, -7);
    EXPECT_EQ(ClarityIIData.VWindyThreshSpeed, 15);
}

// Each value is written with its stored type (int32, Word, Cardinal, Byte, string) and read back.
// The range test below refuses 65536 for the upload interval, 0 for JPEG quality and 2e9 for the
// wind rose. So 65535, 1 and 10000 here are values that must still be kept.
TEST_F(StartupSettingsTest, StoredValuesAreRead) {
    auto &r = DatabaseRegistry;
    r.write(RegSetting::CurrentLang, std::int32_t{1036});
    r.write(RegSetting::PortCom, Word{4});
    // One stored cloud threshold must show up in SetupInfos.SeuilCloudy and in both ClarityData
    // and ClarityIIData.
    r.write(RegSetting::SeuilCloudy, std::int32_t{-15});
    r.write(RegSetting::SeuilVeryWindy, std::int32_t{25});
    r.write(RegSetting::VerboseLevel, LogExpert);
    r.write(RegSetting::FileVAvuvArezovVersion, VavuvArezovII_File);
    r.write(RegSetting::BoltWoodFileName, std::string("/tmp/w.txt"));
    r.write(RegSetting::Soft_OnRelayClose, std::string("/opt/close.sh"));
    r.write(RegSetting::Hostname, std::string("ftp.example.net"));
    r.write(RegSetting::intervallSec, Cardinal{65535});
    r.write(RegSetting::JpegCompress, Byte{1});
    r.write(RegSetting::L_GrWDir, std::int32_t{10000});

    StartupSettings settings = ReadStartupSettings(Now());
    const TSetupInfos &s = SetupInfos;
    EXPECT_EQ(settings.CurrentLang, 1036);
    EXPECT_EQ(s.SetupInfos_HW.PortCOM, 4);
    EXPECT_EQ(s.SeuilCloudy, -15);
    EXPECT_EQ(ClarityIIData.CloudyThreshT, -15);
    EXPECT_EQ(ClarityData.CloudyThreshT, -15);
    EXPECT_EQ(ClarityIIData.VWindyThreshSpeed, 25);
    EXPECT_EQ(s.Log.VerboseLevel, LogExpert);
    EXPECT_EQ(s.FileVAvuvArezovVersion, VavuvArezovII_File);
    EXPECT_EQ(s.BoltWoodFileName, "/tmp/w.txt");
    EXPECT_EQ(s.Soft_OnRelayClose, "/opt/close.sh");
    EXPECT_EQ(s.SetupWebPublish.HostName, "ftp.example.net");
    EXPECT_EQ(s.SetupWebPublish.IntervallSec, 65535u);
    EXPECT_EQ(s.SetupWebPublish.CompressionLevelJPEG, 1);
    EXPECT_EQ(s.SetupWebPublish.L_GrWDir, 10000);
}

// What an edited or damaged settings file may hold: every such value keeps its default.
TEST_F(StartupSettingsTest, StoredValuesOutsideTheirRangeKeepTheDefault) {
    const TSetupInfos &s = SetupInfos;
    const TSetupWebPublish &web = s.SetupWebPublish;
    // A Row pairs a raw text entry with a getter for the field it should set and the value
    // expected after reading.
    struct Row {
        const char *what;
        std::string_view section, name;
        std::string text;
        std::function<std::int64_t()> value;
        std::int64_t expected;
    };
    // Builds a Row from a RegSetting descriptor, taking its Section and Name. The getter is
    // wrapped so that fields of any integer type compare as int64.
    auto row = [](const char *what, const auto &setting, std::string text, auto value,
                  std::int64_t expected) {
        return Row{what,
                   setting.Section,
                   setting.Name,
                   std::move(text),
                   [value] { return static_cast<std::int64_t>(value()); },
                   expected};
    };
    // Values are written as text rather than typed, so each row exercises a reader's range check.
    // For example, "70000" exceeds 16 bits, so the recording interval keeps 60, and "99" is too
    // small for the image height, which keeps 525.
    const Row rows[] = {
        row(
            "log level 7", RegSetting::VerboseLevel, "7", [&] { return s.Log.VerboseLevel; },
            LogBasic),
        row(
            "13 months", RegSetting::NbMonthtoLoad, "13", [&] { return s.NbMonthtoLoad; }, 1),
        row(
            "no under-sampling", RegSetting::UnderSampleDataFactor, "0",
            [&] { return s.UnderSampleDataFactor; }, 3),
        row(
            "no such weather file layout", RegSetting::FileVAvuvArezovVersion, "7",
            [&] { return s.FileVAvuvArezovVersion; }, VavuvArezovI_File),
        row(
            "save period below zero", RegSetting::IntSAVDATAS_Min, "-5",
            [&] { return s.TimeMinIntSavDatas; }, 30),
        row(
            "cloud threshold", RegSetting::SeuilCloudy, "-51", [&] { return s.SeuilCloudy; }, -20),
        row(
            "recording interval beyond 16 bits", RegSetting::InterVal_REC_EEP_sec, "70000",
            [&] { return s.SetupInfos_HW.InterVal_Rec_EEPROM.DefaultValue; }, 60),
        row(
            "JPEG quality 0", RegSetting::JpegCompress, "0",
            [&] { return web.CompressionLevelJPEG; }, 100),
        row(
            "upload period beyond 16 bits", RegSetting::intervallSec, "65536",
            [&] { return web.IntervallSec; }, 60),
        row(
            "image width of 2e9", RegSetting::Lx_AllGraphs, "2000000000",
            [&] { return web.Lx_AllGraphs; }, 815),
        row(
            "image height below 100", RegSetting::Ly_AllGraphs, "99",
            [&] { return web.Ly_AllGraphs; }, 525),
        row(
            "wind graph width", RegSetting::Lx_GrWspeed, "10001", [&] { return web.Lx_GrWspeed; },
            575),
        row(
            "wind graph height", RegSetting::Ly_GrWspeed, "-450", [&] { return web.Ly_GrWspeed; },
            450),
        row(
            "wind rose side", RegSetting::L_GrWDir, "2000000000", [&] { return web.L_GrWDir; },
            465),
    };
    // ASSERT stops the test if any write fails, because the later checks would then only see
    // defaults and pass for the wrong reason.
    for (const Row &r : rows)
        ASSERT_TRUE(
            DatabaseRegistry.WriteText(std::string(r.section), std::string(r.name), r.text));

    // Both readers are called, since the rows cover NbMonthtoLoad as well as the other start-up
    // settings.
    ReadMonthsToLoad();
    ReadStartupSettings(Now());
    // The row's description follows each failure, so the message names the setting that was not
    // refused.
    for (const Row &r : rows)
        EXPECT_EQ(r.value(), r.expected) << r.what;
}

// A weather file name the configuration dialog refuses (empty: a ".tmp" in whatever folder the
// program was started from; relative), or one far longer than any path (10 MB once froze the
// window and went twice into the log at every reading): the default, and a line that says why.
TEST_F(StartupSettingsTest, AWeatherFileNameThatIsNoFullPathFallsBackToTheDefault) {
    // The log goes to a fresh folder, so the checks below see only lines written by this test.
    LogPath = MakeTestFolder("logs") + "/";
    // This is 10 << 20, that is 10,485,760, letters after a leading slash: a full path in form,
    // but far longer than any real one.
    const std::string huge = "/" + std::string(10 << 20, 'a');
    // Empty, relative and huge names are each stored and then read, and each must give the
    // default.
    for (const std::string &stored : {std::string(), std::string("recfile.txt"), huge}) {
        ASSERT_TRUE(DatabaseRegistry.write(RegSetting::BoltWoodFileName, stored));
        ReadStartupSettings(Now());
        // Only the first 20 characters go into a failure message, which keeps the huge name out of
        // the test output.
        EXPECT_EQ(SetupInfos.BoltWoodFileName, DefaultBoltWoodFileName()) << stored.substr(0, 20);
    }
    const std::string log = ReadFileText(LogPath + LogFileName());
    // Under 10000 bytes for three readings shows that the huge value was never copied into the
    // log.
    EXPECT_LT(log.size(), 10000u);
    EXPECT_NE(log.find("Weather file name \"\" is no full path: " + DefaultBoltWoodFileName() +
                       " is used"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Weather file name \"recfile.txt\" is no full path"), std::string::npos)
        << log;
    // The huge value is refused when read from the settings store, reported with its byte count
    // instead of the full-path message.
    EXPECT_NE(log.find("\\Config\\BoltWoodFileName : a value of 10485763 bytes refused"),
              std::string::npos)
        << log;
}

// Only an exact, case-sensitive "/Sim=1" directly after the program name turns simulation on. A
// later position, other casing, a missing argument or an empty list all give false.
TEST(StartupCommandLine, SimulationOnlyAsTheExactFirstArgument) {
    struct Row {
        QStringList args;
        bool sim;
    };
    const Row rows[] = {
        {{QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")}, true},
        {{QStringLiteral("Brumacast"), QStringLiteral("/SIM=1")}, false},
        {{QStringLiteral("Brumacast"), QStringLiteral("-x"), QStringLiteral("/Sim=1")}, false},
        {{QStringLiteral("Brumacast")}, false},
        {{}, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(IsSimulationSwitch(row.args), row.sim)
            << row.args.join(QLatin1Char(' ')).toStdString();
    // The start-up order list must be exactly these three commands, in this order: version, data
    // download, then date.
    EXPECT_EQ(StartupOrders(),
              (std::vector<Tcommand>{TCom_GetVersion, TCom_DownLoadData, TCom_SetDate}));
}

} // namespace
