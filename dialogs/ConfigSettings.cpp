/*
 * Moves the dialog's settings copy between the settings record, the settings store and the
 * automation records. One template pairs each copy field with its place in the record, so
 * ConfigSettingsFrom and ApplyConfigSettings copy the same 29 fields in opposite directions. For
 * the head's values the pairing uses DefaultValue, which is what the head is asked to use, not the
 * value it reported. ReloadWishedHeadValues runs after ConfigSettingsFrom and overrides a few
 * fields from the store. WriteConfigSettings writes each of the 29 fields under its store name.
 */
#include "dialogs/ConfigSettings.h"

#include "model/RegistryKeys.h"

namespace {

// Each field of the copy beside its place in the settings record, listed once for both ways.
template <typename Settings, typename Setup, typename Visit>
void pairFields(Settings &s, Setup &setup, Visit visit) {
    // Settings and Setup are deduced with their constness, so one list binds a const record in one
    // direction and a const copy in the other.
    auto &hw = setup.SetupInfos_HW;
    auto &rc = setup.RoofCloserCriterias;
    visit(s.PortCOM, hw.PortCOM);
    visit(s.OverBlueTooth, hw.OverBlueTooth);
    visit(s.OffsetLevelLight, hw.OffsetLevelLight);
    // Fields with Valid and Value pair through DefaultValue only; reported Values never enter or
    // leave the copy.
    visit(s.InterVal_Rec_EEPROM, hw.InterVal_Rec_EEPROM.DefaultValue);
    visit(s.RangeDateDisplay, setup.RangeDateDisplay);
    visit(s.FileDataStored, setup.FileDataStored);
    visit(s.TimeMinIntSavDatas, setup.TimeMinIntSavDatas);
    visit(s.UnderSampleDataFactor, setup.UnderSampleDataFactor);
    visit(s.NbMonthtoLoad, setup.NbMonthtoLoad);
    visit(s.VerboseLevel, setup.Log.VerboseLevel);
    visit(s.InterValLightPoolSec, setup.InterValLightPoolSec);
    visit(s.MagniDisplay, setup.MagniDisplay);
    visit(s.DisableHeater, hw.DisableHeater.DefaultValue);
    visit(s.SeuilCloudy, setup.SeuilCloudy);
    visit(s.SeuilVeryCloudy, setup.SeuilVeryCloudy);
    visit(s.SeuilWindy_km, setup.SeuilWindy_km);
    visit(s.SeuilVeryWindy_km, setup.SeuilVeryWindy_km);
    visit(s.FileVAvuvArezovVersion, setup.FileVAvuvArezovVersion);
    visit(s.BoltWoodFileName, setup.BoltWoodFileName);
    visit(s.RH_Correction, hw.RH_Correction);
    visit(s.CriteriaEnabled, rc.Enabled.DefaultValue);
    visit(s.CriteriaTempSky, rc.TempSky.DefaultValue);
    visit(s.CriteriaRH, rc.RH.DefaultValue);
    visit(s.CriteriaWind, rc.Wind.DefaultValue);
    visit(s.CriteriaLight, rc.Light.DefaultValue);
    visit(s.Sound_at_RelayClose, setup.Sound_at_RelayClose);
    visit(s.Soft_OnRelayClose, setup.Soft_OnRelayClose);
    visit(s.Sound_on_goodCond, setup.Sound_on_goodCond);
    visit(s.Sound_on_BadCond, setup.Sound_on_BadCond);
}

} // namespace

ConfigSettings ConfigSettingsFrom(const TSetupInfos &setup) {
    ConfigSettings s;
    pairFields(s, setup, [](auto &mine, const auto &theirs) { mine = theirs; });
    return s;
}

void ReloadWishedHeadValues(ConfigSettings &s, TDatabaseRegistry &store) {
    // No default is set first, so when the key is missing, the record's value stays.
    store.read(RegSetting::DiodeIntegrationTimeSec, s.InterValLightPoolSec);
    // Each default is set before its read, so a key missing from the store yields the default
    // rather than the record's value.
    s.DisableHeater = false;
    store.read(RegSetting::Disableheater, s.DisableHeater);
    // The start-up's default: opening the dialog must not change what the head is asked for.
    s.InterVal_Rec_EEPROM = 60;
    store.read(RegSetting::InterVal_REC_EEP_secDialog, s.InterVal_Rec_EEPROM);
    // All five criteria get their defaults before any is read, so a store holding only some of
    // them still yields a full set.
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
    // The same pairing as ConfigSettingsFrom, reversed, so a field copied in is always copied
    // back.
    pairFields(s, setup, [](const auto &mine, auto &theirs) { theirs = mine; });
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
    // Cloud thresholds go to both records; wind thresholds go only to clarityII, and TClarityData
    // gets none here.
    clarityII.CloudyThreshT = clarity.CloudyThreshT = s.SeuilCloudy;
    clarityII.VCloudyThreshT = clarity.VCloudyThreshT = s.SeuilVeryCloudy;
    clarityII.WindyThreshSpeed = s.SeuilWindy_km;
    clarityII.VWindyThreshSpeed = s.SeuilVeryWindy_km;
}
