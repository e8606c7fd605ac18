/*
 * Holds the module's globals and their start-up values, places dates in months, marks months
 * unsaved and matches decoded head records. DataDeclaraInit fills the settings from
 * DefaultSetupInfos, resets the light and state globals and empties the history under its lock.
 * DataDeclaraExit clears the settings and empties the history, releasing its memory. MarkUnsaved
 * leaves locking to its caller.
 */
#include "model/Records.h"

#include <tuple>

TSetupInfos SetupInfos;
TcapteursInfos CapteursInfos;
TTDataStation DataStation;
bool SimulationMode = false;
bool DebugMode = false;
bool FormReady = false;
Cardinal EEPROMNbRecords = 0;
TDateTime LightPrevDate = 0;
std::optional<BootClock::time_point> LightPrevTick;
Cardinal LightDeltaCounter = 0;
Cardinal LightPrevCounter = 0;
Byte LightPrevGain = 255;
Byte LightPrevDivid = 255;

bool MonthIndexOf(TDateTime date, std::int64_t &index) {
    // NaN fails both comparisons of IsUsableDate, so it is refused like infinities, and DecodeDate
    // never sees such values.
    if (!IsUsableDate(date))
        return false;
    const DateParts d = DecodeDate(date);
    // A date in March 2024 gives 2024 x 12 + 2 = 24290.
    index = MonthIndex(d.year, d.month);
    return true;
}

void MarkUnsaved(TTDataStation &Data, TDateTime date) {
    std::int64_t month = 0;
    if (MonthIndexOf(date, month))
        Data.Months[month].Unsaved = ++Data.LastChange;
}

bool SameHeadRecord(const TcapteursInfos &a, const TcapteursInfos &b) {
    const auto recordFields = [](const TcapteursInfos &p) {
        // std::tie makes tuples of references compared field by field; the light counter and the
        // gain and divider are not in it.
        return std::tie(p.DateSysteme, p.ValueTempDeg, p.Humidity, p.DewPoint, p.ValueSkyVolts,
                        p.ValueSkyDeg, p.DeltaTempDeg, p.RainStatus, p.ValidWindGUST,
                        p.WindSpeedMax_ms, p.DirSpeedMax_deg, p.ValidLight, p.Lumex,
                        p.ValueTempFceDeg, p.ValueCanVolts, p.ValueCanDeg, p.PowerVolts,
                        p.PowerRainDet);
    };
    // A record has no rain sensor, detector or supply value: a reading of a poll has them.
    const auto decoded = [](const TcapteursInfos &p) {
        return p.ValueTempFceDeg == 0 && p.ValueCanVolts == 0 && p.ValueCanDeg == 0 &&
               p.PowerVolts == 0 && p.PowerRainDet == 0;
    };
    // Only a's zeros are tested: b's same fields are in the tuple, so a nonzero one there fails
    // the comparison.
    if (!decoded(a) || recordFields(a) != recordFields(b))
        return false;
    // Without a light value the gain and divider are the live reading's.
    return !a.ValidLight || (a.GainLight == b.GainLight && a.DividLight == b.DividLight);
}

TSetupInfos DefaultSetupInfos() {
    TSetupInfos s;
    auto &hw = s.SetupInfos_HW;
    hw.PortCOM = 1;
    hw.OverBlueTooth = false;
    // Of the head-side triples only DefaultValue is set; Value stays 0 and Valid false.
    hw.InterVal_Rec_EEPROM.DefaultValue = 60;
    hw.AdresseEEPROM.DefaultValue = 0;
    hw.Gain_stage1_IR.DefaultValue = 32;
    hw.Gain_stage2_IR.DefaultValue = 47;
    hw.RH_Correction = 1.0;
    hw.Version = "??";
    s.Log.VerboseLevel = LogBasic;
    s.InterValQuickPoolSec = 20;
    s.InterValLightPoolSec = 60;
    auto &rc = s.RoofCloserCriterias;
    rc.Enabled.DefaultValue = false;
    rc.TempSky.DefaultValue = -10.0;
    rc.RH.DefaultValue = 90;
    rc.Wind.DefaultValue = 5;
    rc.Light.DefaultValue = false;
    s.SeuilCloudy = -20;
    s.SeuilVeryCloudy = -7;
    s.SeuilWindy_km = 5;
    s.SeuilVeryWindy_km = 15;
    s.Sound_at_RelayClose = "BadCond_relayClose.wav";
    s.Soft_OnRelayClose.clear();
    s.Sound_on_goodCond = "GoodConditions.wav";
    s.Sound_on_BadCond = "BadConditions.wav";
    s.Sound_on_Rainning = "Rain_pending.wav";
    s.SeuilNight = 18.0;
    s.SeuilDawn = 14.0;
    s.SeuilDay = 6.8;
    s.SeuilHumidity = 70.0;
    s.SeuilDry = 50.0;
    s.RangeDateDisplay = 1.0;
    s.MagniDisplay = false;
    s.Unit_Fahrenheit = false;
    s.Unit_Mph = false;
    s.NbMonthtoLoad = 1;
    return s;
}

void DataDeclaraInit() {
    FormReady = false;
    SetupInfos = DefaultSetupInfos();
    LightPrevGain = 255;
    LightPrevDivid = 255;
    LightPrevDate = 0;
    LightPrevTick.reset();
    LightDeltaCounter = 0;
    LightPrevCounter = 0;
    EEPROMNbRecords = 0;
    SimulationMode = false;
    DebugMode = false;
    CapteursInfos = TcapteursInfos{};
    // The lock covers only the emptying of the history; LastChange and MonthsFolder keep their
    // values.
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    DataStation.Points.clear();
    DataStation.Months.clear();
}

void DataDeclaraExit() {
    SetupInfos = TSetupInfos{};
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    DataStation.Points.clear();
    // clear keeps the buffer's capacity; shrink_to_fit asks for it to be released.
    DataStation.Points.shrink_to_fit();
    DataStation.Months.clear();
}
