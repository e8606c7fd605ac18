#include "monitor/StartupSequence.h"

#include "model/AutomationState.h"
#include "model/DataFiles.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "observatory/WeatherFile.h"

#include <filesystem>
#include <mutex>

bool IsSimulationSwitch(const QStringList &arguments) {
    return arguments.size() > 1 && arguments.at(1) == QStringLiteral("/Sim=1");
}

bool DebugMarkerPresent() {
    std::error_code ec;
    return std::filesystem::is_regular_file(LogPath + "debug.txt", ec);
}

void ReadMonthsToLoad() {
    DatabaseRegistry.ReadValueRegisterDFset("\\Config", SetupInfos.NbMonthtoLoad, "NbMonthtoLoad",
                                            varWord);
    LogMessage(Format("Amount of months to load : %d", SetupInfos.NbMonthtoLoad));
}

namespace {

void SetWindowDefaults(TSetupInfos &s) {
    auto &web = s.SetupWebPublish;
    web.Enabled = false;
    web.HostName = kDefaultFtpHost;
    web.login = "yuzu";
    web.PassWord = "yuzu";
    web.RemotePath = "/";
    web.PassiveFTP = true;
    web.IntervallSec = 60;
    web.CompressionLevelJPEG = 100;
    web.Lx_AllGraphs = 815;
    web.Ly_AllGraphs = 525;
    web.Lx_GrWspeed = 575;
    web.Ly_GrWspeed = 450;
    web.L_GrWDir = 465;
    s.TimeMinIntSavDatas = 30;
    s.UnderSampleDataFactor = 3;
    s.FileVAvuvArezovVersion = VavuvArezovI_File;
    // Not the shared temporary folder: another user could put a link there in our name.
    s.BoltWoodFileName = DefaultBoltWoodFileName();
}

void ReadConfig(TSetupInfos &s) {
    auto &r = DatabaseRegistry;
    auto &hw = s.SetupInfos_HW;
    r.ReadValueRegisterDFset("\\Config", hw.PortCOM, "PortCom", varWord);
    r.ReadValueRegisterDFset("\\Config", hw.OverBlueTooth, "BlueTooth", varBoolean);
    r.ReadValueRegisterDFset("\\Config", s.RangeDateDisplay, "DateDisplay", varDouble);
    hw.OffsetLevelLight = 0.0025;
    r.ReadValueRegisterDFset("\\Config", hw.OffsetLevelLight, "Offset_Photodiode", varDouble);
    r.ReadValueRegisterDFset("\\Config", hw.InterVal_Rec_EEPROM.DefaultValue,
                             "InterVal_REC_EEP_sec", varInteger);
    // Only the low byte holds the level.
    std::int32_t verbose = s.Log.VerboseLevel;
    if (r.ReadValueRegisterDFset("\\Config", verbose, "VerboseLevel", varInteger))
        s.Log.VerboseLevel = static_cast<TlogVerbose>(verbose & 0xFF);
    r.ReadValueRegisterDFset("\\Config", s.MagniDisplay, "DisplayMag", varBoolean);
}

void ReadThresholds(TSetupInfos &s) {
    auto &r = DatabaseRegistry;
    r.ReadValueRegisterDFset("\\Config", s.SeuilCloudy, "SeuilCloudy", varInteger);
    r.ReadValueRegisterDFset("\\Config", s.SeuilVeryCloudy, "SeuilVeryCloudy", varInteger);
    ClarityIIData.CloudyThreshT = ClarityData.CloudyThreshT = s.SeuilCloudy;
    ClarityIIData.VCloudyThreshT = ClarityData.VCloudyThreshT = s.SeuilVeryCloudy;
    r.ReadValueRegisterDFset("\\Config", s.SeuilWindy_km, "SeuilWindy", varInteger);
    r.ReadValueRegisterDFset("\\Config", s.SeuilVeryWindy_km, "SeuilVeryWindy", varInteger);
    ClarityIIData.WindyThreshSpeed = s.SeuilWindy_km;
    ClarityIIData.VWindyThreshSpeed = s.SeuilVeryWindy_km;
}

void ReadStoringAndFiles(TSetupInfos &s) {
    auto &r = DatabaseRegistry;
    r.ReadValueRegisterDFset("\\Config", s.TimeMinIntSavDatas, "IntSAVDATAS_Min", varInteger);
    // 0 would never store a reading (or wrap the countdown): only an edited store holds it.
    Word factor = s.UnderSampleDataFactor;
    if (r.ReadValueRegisterDFset("\\Config", factor, "UnderSampleDataFactor", varWord) &&
        factor != 0)
        s.UnderSampleDataFactor = factor;
    Word format = s.FileVAvuvArezovVersion;
    if (r.ReadValueRegisterDFset("\\Config", format, "FileVAvuvArezovVersion", varWord) &&
        format <= VavuvArezovII_File)
        s.FileVAvuvArezovVersion = static_cast<TFileVersionDataCS>(format);
    r.ReadValueRegisterDFset("\\Config", s.BoltWoodFileName, "BoltWoodFileName", varString);
    r.ReadValueRegisterDFset("\\Config", s.SetupInfos_HW.RH_Correction, "RH_Correction", varDouble);
    s.FileDataStored = DataPath;
}

void ReadWebPublish(TSetupInfos &s) {
    auto &r = DatabaseRegistry;
    auto &web = s.SetupWebPublish;
    r.ReadValueRegisterDFset("\\Webpublish", web.Enabled, "Enabled", varBoolean);
    r.ReadValueRegisterDFset("\\Webpublish", web.HostName, "Hostname", varString);
    r.ReadValueRegisterDFset("\\Webpublish", web.login, "Login", varString);
    r.ReadValueRegisterDFset("\\Webpublish", web.PassWord, "Pass", varString);
    r.ReadValueRegisterDFset("\\Webpublish", web.RemotePath, "RemotePath", varString);
    r.ReadValueRegisterDFset("\\Webpublish", web.PassiveFTP, "PassiveFTP", varBoolean);
    Word interval = static_cast<Word>(web.IntervallSec);
    if (r.ReadValueRegisterDFset("\\Webpublish", interval, "intervallSec", varWord))
        web.IntervallSec = interval;
    r.ReadValueRegisterDFset("\\Webpublish", web.CompressionLevelJPEG, "JpegCompress", varByte);
    r.ReadValueRegisterDFset("\\Webpublish", web.Lx_AllGraphs, "Lx_AllGraphs", varInteger);
    r.ReadValueRegisterDFset("\\Webpublish", web.Ly_AllGraphs, "Ly_AllGraphs", varInteger);
    r.ReadValueRegisterDFset("\\Webpublish", web.Lx_GrWspeed, "Lx_GrWspeed", varInteger);
    r.ReadValueRegisterDFset("\\Webpublish", web.Ly_GrWspeed, "Ly_GrWspeed", varInteger);
    r.ReadValueRegisterDFset("\\Webpublish", web.L_GrWDir, "L_GrWDir", varInteger);
}

void ReadSounds(TSetupInfos &s) {
    auto &r = DatabaseRegistry;
    s.Sound_at_RelayClose = "BadCond_relayClose.wav";
    s.Soft_OnRelayClose.clear();
    s.Sound_on_goodCond = "GoodConditions.wav";
    s.Sound_on_BadCond = "BadConditions.wav";
    r.ReadValueRegisterDFset("\\Config\\Sounds", s.Sound_at_RelayClose, "Sound_at_RelayClose",
                             varString);
    r.ReadValueRegisterDFset("\\Config\\Sounds", s.Soft_OnRelayClose, "Soft_OnRelayClose",
                             varString);
    r.ReadValueRegisterDFset("\\Config\\Sounds", s.Sound_on_goodCond, "Sound_on_goodCond",
                             varString);
    r.ReadValueRegisterDFset("\\Config\\Sounds", s.Sound_on_BadCond, "Sound_on_BadCond", varString);
}

} // namespace

StartupSettings ReadStartupSettings(TDateTime now) {
    TSetupInfos &s = SetupInfos;
    SetWindowDefaults(s);
    StartupSettings settings;
    DatabaseRegistry.ReadValueRegisterDFset("\\Config", settings.CurrentLang, "CurrentLang",
                                            varInteger);
    ReadConfig(s);
    ReadThresholds(s);
    ReadStoringAndFiles(s);
    ReadWebPublish(s);
    settings.StatsFrom = now - 5;
    settings.StatsTo = now;
    DatabaseRegistry.read(RegSetting::DateDeb, settings.StatsFrom);
    DatabaseRegistry.read(RegSetting::DateFin, settings.StatsTo);
    ReadSounds(s);
    return settings;
}

std::string LoadHistory() {
    try {
        LoadDataFiles(DataPath, SetupInfos.NbMonthtoLoad, DataStation);
        return {};
    } catch (const Exception &e) {
        // What the load kept (the months it could read) stays: the data files know which
        // months are held whole, so the next save neither loses nor empties the others.
        return e.Message();
    } catch (const std::exception &e) {
        return e.what();
    }
}

std::vector<Tcommand> StartupOrders() {
    return {TCom_GetVersion, TCom_DownLoadData, TCom_SetDate};
}
