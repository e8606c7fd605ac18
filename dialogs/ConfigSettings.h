// The settings the configuration dialog edits, as one copy taken from the settings record and
// committed back to it, to the settings store and to the automation records on "Ok".
#pragma once

#include "model/AutomationState.h"
#include "model/Records.h"
#include "model/SettingsStore.h"

#include <cstdint>
#include <string>

struct ConfigSettings {
    // "\Config"
    Word PortCOM = 1;
    bool OverBlueTooth = false;
    double OffsetLevelLight = 0.0025;
    std::int32_t InterVal_Rec_EEPROM = 60; // what the head is asked to use (DefaultValue)
    double RangeDateDisplay = 1;
    std::string FileDataStored;
    std::int32_t TimeMinIntSavDatas = 30;
    Word UnderSampleDataFactor = 3;
    Word NbMonthtoLoad = 1;
    TlogVerbose VerboseLevel = LogBasic;
    Cardinal InterValLightPoolSec = 60;
    bool MagniDisplay = false;
    bool DisableHeater = false; // DefaultValue
    std::int32_t SeuilCloudy = -20;
    std::int32_t SeuilVeryCloudy = -7;
    std::int32_t SeuilWindy_km = 5;
    std::int32_t SeuilVeryWindy_km = 15;
    TFileVersionDataCS FileVAvuvArezovVersion = VavuvArezovI_File;
    std::string BoltWoodFileName;
    double RH_Correction = 1;
    // "\CloseCriteria": the roof-close criteria the head is asked to use (DefaultValue).
    bool CriteriaEnabled = false;
    double CriteriaTempSky = -20;
    Byte CriteriaRH = 100;
    Byte CriteriaWind = 100;
    bool CriteriaLight = false;
    // "\Config\Sounds"
    std::string Sound_at_RelayClose;
    std::string Soft_OnRelayClose;
    std::string Sound_on_goodCond;
    std::string Sound_on_BadCond;

    bool operator==(const ConfigSettings &) const = default;
};

// What the settings record holds now.
ConfigSettings ConfigSettingsFrom(const TSetupInfos &setup);
// The values read from the store only when the dialog opens: the light poll period (the one in
// force when missing) and the wished head values (recording interval 60 s as at start-up,
// heater allowed, criteria off, -20 °C, 100 %, 100 km/h, no light criterion).
void ReloadWishedHeadValues(ConfigSettings &settings, TDatabaseRegistry &store);
// Writes the copy into the record; the caller holds the data lock.
void ApplyConfigSettings(const ConfigSettings &settings, TSetupInfos &setup);
// Every value under its name; the caller groups the writes in one store update.
void WriteConfigSettings(const ConfigSettings &settings, TDatabaseRegistry &store);
// The cloud and wind thresholds the automation server publishes.
void ApplyThresholds(const ConfigSettings &settings, TClarityIIData &clarityII,
                     TClarityData &clarity);
