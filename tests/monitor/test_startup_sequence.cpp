// The start-up settings with their defaults, the command line and the start-up order list.
#include "monitor/StartupSequence.h"

#include "tests/support/TestHome.h"

#include "model/AutomationState.h"
#include "model/Folders.h"
#include "model/ModelUtilities.h"
#include "model/SettingsStore.h"
#include "observatory/WeatherFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class StartupSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A settings file of this test's own.
        setenv("XDG_CONFIG_HOME", MakeTestFolder("settings").c_str(), 1);
        DataDeclaraInit();
        VavuvarezovVarsInit();
        DataPath = MakeTestFolder("data") + "/";
    }
};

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
    EXPECT_NE(s.BoltWoodFileName, GetTempDirectory() + "recfile.txt");
    EXPECT_EQ(s.FileDataStored, DataPath);
    EXPECT_EQ(s.SetupWebPublish.IntervallSec, 60u);
    EXPECT_EQ(s.SetupWebPublish.login, "yuzu");
    EXPECT_TRUE(s.SetupWebPublish.PassiveFTP);
    EXPECT_EQ(s.SetupWebPublish.CompressionLevelJPEG, 100);
    EXPECT_EQ(s.Sound_at_RelayClose, "BadCond_relayClose.wav");
    EXPECT_EQ(s.Sound_on_Rainning, "Rain_pending.wav"); // not read: the module's default
    EXPECT_EQ(ClarityIIData.CloudyThreshT, -20);
    EXPECT_EQ(ClarityData.VCloudyThreshT, -7);
    EXPECT_EQ(ClarityIIData.VWindyThreshSpeed, 15);
}

TEST_F(StartupSettingsTest, StoredValuesAreReadAndUnsafeOnesRefused) {
    auto &r = DatabaseRegistry;
    r.WriteCFGtoRegister("\\Config", std::int32_t{1036}, "CurrentLang");
    r.WriteCFGtoRegister("\\Config", Word{4}, "PortCom");
    r.WriteCFGtoRegister("\\Config", std::int32_t{-15}, "SeuilCloudy");
    r.WriteCFGtoRegister("\\Config", std::int32_t{25}, "SeuilVeryWindy");
    r.WriteCFGtoRegister("\\Config", std::int32_t{1}, "VerboseLevel");
    r.WriteCFGtoRegister("\\Config", Word{0}, "UnderSampleDataFactor");
    r.WriteCFGtoRegister("\\Config", Word{7}, "FileVAvuvArezovVersion");
    r.WriteCFGtoRegister("\\Config", std::string("/tmp/w.txt"), "BoltWoodFileName");
    r.WriteCFGtoRegister("\\Config\\Sounds", std::string("/opt/close.sh"), "Soft_OnRelayClose");
    r.WriteCFGtoRegister("\\Webpublish", std::string("ftp.example.net"), "Hostname");

    StartupSettings settings = ReadStartupSettings(Now());
    const TSetupInfos &s = SetupInfos;
    EXPECT_EQ(settings.CurrentLang, 1036);
    EXPECT_EQ(s.SetupInfos_HW.PortCOM, 4);
    EXPECT_EQ(s.SeuilCloudy, -15);
    EXPECT_EQ(ClarityIIData.CloudyThreshT, -15);
    EXPECT_EQ(ClarityData.CloudyThreshT, -15);
    EXPECT_EQ(ClarityIIData.VWindyThreshSpeed, 25);
    EXPECT_EQ(s.Log.VerboseLevel, LogExpert);
    EXPECT_EQ(s.UnderSampleDataFactor, 3);                  // 0 counts as missing
    EXPECT_EQ(s.FileVAvuvArezovVersion, VavuvArezovI_File); // no such format
    EXPECT_EQ(s.BoltWoodFileName, "/tmp/w.txt");
    EXPECT_EQ(s.Soft_OnRelayClose, "/opt/close.sh");
    EXPECT_EQ(s.SetupWebPublish.HostName, "ftp.example.net");
}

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
    EXPECT_EQ(StartupOrders(),
              (std::vector<Tcommand>{TCom_GetVersion, TCom_DownLoadData, TCom_SetDate}));
}

} // namespace
