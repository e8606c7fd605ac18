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
    DatabaseRegistry.read(RegSetting::NbMonthtoLoad, SetupInfos.NbMonthtoLoad);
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

// Each read keeps the default already in place when the value is missing, unreadable or
// outside its entry's range.
void ReadConfig(TSetupInfos &s) {
    auto &r = DatabaseRegistry;
    auto &hw = s.SetupInfos_HW;
    r.read(RegSetting::PortCom, hw.PortCOM);
    r.read(RegSetting::BlueTooth, hw.OverBlueTooth);
    r.read(RegSetting::DateDisplay, s.RangeDateDisplay);
    hw.OffsetLevelLight = 0.0025;
    r.read(RegSetting::Offset_Photodiode, hw.OffsetLevelLight);
    r.read(RegSetting::InterVal_REC_EEP_sec, hw.InterVal_Rec_EEPROM.DefaultValue);
    r.read(RegSetting::VerboseLevel, s.Log.VerboseLevel);
    r.read(RegSetting::DisplayMag, s.MagniDisplay);
}

void ReadThresholds(TSetupInfos &s) {
    auto &r = DatabaseRegistry;
    r.read(RegSetting::SeuilCloudy, s.SeuilCloudy);
    r.read(RegSetting::SeuilVeryCloudy, s.SeuilVeryCloudy);
    ClarityIIData.CloudyThreshT = ClarityData.CloudyThreshT = s.SeuilCloudy;
    ClarityIIData.VCloudyThreshT = ClarityData.VCloudyThreshT = s.SeuilVeryCloudy;
    r.read(RegSetting::SeuilWindy, s.SeuilWindy_km);
    r.read(RegSetting::SeuilVeryWindy, s.SeuilVeryWindy_km);
    ClarityIIData.WindyThreshSpeed = s.SeuilWindy_km;
    ClarityIIData.VWindyThreshSpeed = s.SeuilVeryWindy_km;
}

void ReadStoringAndFiles(TSetupInfos &s) {
    auto &r = DatabaseRegistry;
    r.read(RegSetting::IntSAVDATAS_Min, s.TimeMinIntSavDatas);
    r.read(RegSetting::UnderSampleDataFactor, s.UnderSampleDataFactor);
    r.read(RegSetting::FileVAvuvArezovVersion, s.FileVAvuvArezovVersion);
    if (r.read(RegSetting::BoltWoodFileName, s.BoltWoodFileName) &&
        !IsFullFileName(s.BoltWoodFileName)) {
        // The dialog refuses such a name; one written by hand would have every write go to a
        // folder that depends on where the program was started.
        const std::string fallback = DefaultBoltWoodFileName();
        LogMessage("Weather file name \"" + s.BoltWoodFileName + "\" is no full path: " + fallback +
                   " is used");
        s.BoltWoodFileName = fallback;
    }
    r.read(RegSetting::RH_Correction, s.SetupInfos_HW.RH_Correction);
    s.FileDataStored = DataPath;
}

void ReadWebPublish(TSetupInfos &s) {
    auto &r = DatabaseRegistry;
    auto &web = s.SetupWebPublish;
    r.read(RegSetting::WebpublishEnabled, web.Enabled);
    r.read(RegSetting::Hostname, web.HostName);
    r.read(RegSetting::Login, web.login);
    // "Pass" is not read here: the password lives in the keyring (an old value in the file is
    // moved there when the password is first needed).
    r.read(RegSetting::RemotePath, web.RemotePath);
    r.read(RegSetting::PassiveFTP, web.PassiveFTP);
    r.read(RegSetting::intervallSec, web.IntervallSec);
    r.read(RegSetting::JpegCompress, web.CompressionLevelJPEG);
    r.read(RegSetting::Lx_AllGraphs, web.Lx_AllGraphs);
    r.read(RegSetting::Ly_AllGraphs, web.Ly_AllGraphs);
    r.read(RegSetting::Lx_GrWspeed, web.Lx_GrWspeed);
    r.read(RegSetting::Ly_GrWspeed, web.Ly_GrWspeed);
    r.read(RegSetting::L_GrWDir, web.L_GrWDir);
}

void ReadSounds(TSetupInfos &s) {
    auto &r = DatabaseRegistry;
    s.Sound_at_RelayClose = "BadCond_relayClose.wav";
    s.Soft_OnRelayClose.clear();
    s.Sound_on_goodCond = "GoodConditions.wav";
    s.Sound_on_BadCond = "BadConditions.wav";
    r.read(RegSetting::Sound_at_RelayClose, s.Sound_at_RelayClose);
    r.read(RegSetting::Soft_OnRelayClose, s.Soft_OnRelayClose);
    r.read(RegSetting::Sound_on_goodCond, s.Sound_on_goodCond);
    r.read(RegSetting::Sound_on_BadCond, s.Sound_on_BadCond);
}

} // namespace

StartupSettings ReadStartupSettings(TDateTime now) {
    TSetupInfos &s = SetupInfos;
    SetWindowDefaults(s);
    StartupSettings settings;
    DatabaseRegistry.read(RegSetting::CurrentLang, settings.CurrentLang);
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

std::optional<HistoryLoadError> LoadHistory() {
    try {
        LoadDataFiles(DataPath, SetupInfos.NbMonthtoLoad, DataStation);
        return std::nullopt;
    } catch (const std::exception &e) {
        // What the load kept (the months it could read) stays: the data files know which
        // months are held whole, so the next save neither loses nor empties the others.
        return HistoryLoadError{e.what(), ExceptionStackLines(e)};
    }
}

std::vector<Tcommand> StartupOrders() {
    return {TCom_GetVersion, TCom_DownLoadData, TCom_SetDate};
}
