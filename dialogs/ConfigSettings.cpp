#include "dialogs/ConfigSettings.h"

#include "model/RegistryKeys.h"

ConfigSettings ConfigSettingsFrom(const TSetupInfos &setup) {
    const auto &hw = setup.SetupInfos_HW;
    const auto &rc = setup.RoofCloserCriterias;
    ConfigSettings s;
    s.PortCOM = hw.PortCOM;
    s.OverBlueTooth = hw.OverBlueTooth;
    s.OffsetLevelLight = hw.OffsetLevelLight;
    s.InterVal_Rec_EEPROM = hw.InterVal_Rec_EEPROM.DefaultValue;
    s.RangeDateDisplay = setup.RangeDateDisplay;
    s.FileDataStored = setup.FileDataStored;
    s.TimeMinIntSavDatas = setup.TimeMinIntSavDatas;
    s.UnderSampleDataFactor = setup.UnderSampleDataFactor;
    s.NbMonthtoLoad = setup.NbMonthtoLoad;
    s.VerboseLevel = setup.Log.VerboseLevel;
    s.InterValLightPoolSec = setup.InterValLightPoolSec;
    s.MagniDisplay = setup.MagniDisplay;
    s.DisableHeater = hw.DisableHeater.DefaultValue;
    s.SeuilCloudy = setup.SeuilCloudy;
    s.SeuilVeryCloudy = setup.SeuilVeryCloudy;
    s.SeuilWindy_km = setup.SeuilWindy_km;
    s.SeuilVeryWindy_km = setup.SeuilVeryWindy_km;
    s.FileVAvuvArezovVersion = setup.FileVAvuvArezovVersion;
    s.BoltWoodFileName = setup.BoltWoodFileName;
    s.RH_Correction = hw.RH_Correction;
    s.CriteriaEnabled = rc.Enabled.DefaultValue;
    s.CriteriaTempSky = rc.TempSky.DefaultValue;
    s.CriteriaRH = rc.RH.DefaultValue;
    s.CriteriaWind = rc.Wind.DefaultValue;
    s.CriteriaLight = rc.Light.DefaultValue;
    s.Sound_at_RelayClose = setup.Sound_at_RelayClose;
    s.Soft_OnRelayClose = setup.Soft_OnRelayClose;
    s.Sound_on_goodCond = setup.Sound_on_goodCond;
    s.Sound_on_BadCond = setup.Sound_on_BadCond;
    return s;
}

void ReloadWishedHeadValues(ConfigSettings &s, TDatabaseRegistry &store) {
    store.read(RegSetting::DiodeIntegrationTimeSec, s.InterValLightPoolSec);
    s.DisableHeater = false;
    store.read(RegSetting::Disableheater, s.DisableHeater);
    // The start-up's default: opening the dialog must not change what the head is asked for.
    s.InterVal_Rec_EEPROM = 60;
    store.read(RegSetting::InterVal_REC_EEP_secDialog, s.InterVal_Rec_EEPROM);
    s.CriteriaEnabled = false;
    s.CriteriaTempSky = -20.0;
    s.CriteriaRH = 100;
    s.CriteriaWind = 100;
    s.CriteriaLight = false;
    store.read(RegSetting::CloseCriteriaEnabled, s.CriteriaEnabled);
    store.read(RegSetting::CloseCriteriaTempSky, s.CriteriaTempSky);
    store.read(RegSetting::CloseCriteriaRH, s.CriteriaRH);
    store.read(RegSetting::CloseCriteriaWind, s.CriteriaWind);
    store.read(RegSetting::CloseCriteriaLight, s.CriteriaLight);
}

void ApplyConfigSettings(const ConfigSettings &s, TSetupInfos &setup) {
    auto &hw = setup.SetupInfos_HW;
    auto &rc = setup.RoofCloserCriterias;
    hw.PortCOM = s.PortCOM;
    hw.OverBlueTooth = s.OverBlueTooth;
    hw.OffsetLevelLight = s.OffsetLevelLight;
    hw.InterVal_Rec_EEPROM.DefaultValue = s.InterVal_Rec_EEPROM;
    setup.RangeDateDisplay = s.RangeDateDisplay;
    setup.FileDataStored = s.FileDataStored;
    setup.TimeMinIntSavDatas = s.TimeMinIntSavDatas;
    setup.UnderSampleDataFactor = s.UnderSampleDataFactor;
    setup.NbMonthtoLoad = s.NbMonthtoLoad;
    setup.Log.VerboseLevel = s.VerboseLevel;
    setup.InterValLightPoolSec = s.InterValLightPoolSec;
    setup.MagniDisplay = s.MagniDisplay;
    hw.DisableHeater.DefaultValue = s.DisableHeater;
    setup.SeuilCloudy = s.SeuilCloudy;
    setup.SeuilVeryCloudy = s.SeuilVeryCloudy;
    setup.SeuilWindy_km = s.SeuilWindy_km;
    setup.SeuilVeryWindy_km = s.SeuilVeryWindy_km;
    setup.FileVAvuvArezovVersion = s.FileVAvuvArezovVersion;
    setup.BoltWoodFileName = s.BoltWoodFileName;
    hw.RH_Correction = s.RH_Correction;
    rc.Enabled.DefaultValue = s.CriteriaEnabled;
    rc.TempSky.DefaultValue = s.CriteriaTempSky;
    rc.RH.DefaultValue = s.CriteriaRH;
    rc.Wind.DefaultValue = s.CriteriaWind;
    rc.Light.DefaultValue = s.CriteriaLight;
    setup.Sound_at_RelayClose = s.Sound_at_RelayClose;
    setup.Soft_OnRelayClose = s.Soft_OnRelayClose;
    setup.Sound_on_goodCond = s.Sound_on_goodCond;
    setup.Sound_on_BadCond = s.Sound_on_BadCond;
}

void WriteConfigSettings(const ConfigSettings &s, TDatabaseRegistry &store) {
    namespace R = RegSetting;
    store.write(R::PortCom, s.PortCOM);
    store.write(R::BlueTooth, s.OverBlueTooth);
    store.write(R::Offset_Photodiode, s.OffsetLevelLight);
    store.write(R::InterVal_REC_EEP_sec, s.InterVal_Rec_EEPROM);
    store.write(R::DateDisplay, s.RangeDateDisplay);
    store.write(R::FileData, s.FileDataStored);
    store.write(R::IntSAVDATAS_Min, s.TimeMinIntSavDatas);
    store.write(R::UnderSampleDataFactor, s.UnderSampleDataFactor);
    store.write(R::NbMonthtoLoad, s.NbMonthtoLoad);
    store.write(R::VerboseLevel, s.VerboseLevel);
    store.write(R::DiodeIntegrationTimeSec, s.InterValLightPoolSec);
    store.write(R::DisplayMag, s.MagniDisplay);
    store.write(R::Disableheater, s.DisableHeater);
    store.write(R::CloseCriteriaEnabled, s.CriteriaEnabled);
    store.write(R::CloseCriteriaTempSky, s.CriteriaTempSky);
    store.write(R::CloseCriteriaRH, s.CriteriaRH);
    store.write(R::CloseCriteriaWind, s.CriteriaWind);
    store.write(R::CloseCriteriaLight, s.CriteriaLight);
    store.write(R::SeuilCloudy, s.SeuilCloudy);
    store.write(R::SeuilVeryCloudy, s.SeuilVeryCloudy);
    store.write(R::SeuilWindy, s.SeuilWindy_km);
    store.write(R::SeuilVeryWindy, s.SeuilVeryWindy_km);
    store.write(R::FileVAvuvArezovVersion, s.FileVAvuvArezovVersion);
    store.write(R::BoltWoodFileName, s.BoltWoodFileName);
    store.write(R::RH_Correction, s.RH_Correction);
    store.write(R::Sound_at_RelayClose, s.Sound_at_RelayClose);
    store.write(R::Soft_OnRelayClose, s.Soft_OnRelayClose);
    store.write(R::Sound_on_goodCond, s.Sound_on_goodCond);
    store.write(R::Sound_on_BadCond, s.Sound_on_BadCond);
}

void ApplyThresholds(const ConfigSettings &s, TClarityIIData &clarityII, TClarityData &clarity) {
    clarityII.CloudyThreshT = clarity.CloudyThreshT = s.SeuilCloudy;
    clarityII.VCloudyThreshT = clarity.VCloudyThreshT = s.SeuilVeryCloudy;
    clarityII.WindyThreshSpeed = s.SeuilWindy_km;
    clarityII.VWindyThreshSpeed = s.SeuilVeryWindy_km;
}
