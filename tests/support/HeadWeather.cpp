/*
 * Puts the fake head's state at the HeadWeather constants, checks a stored reading against those
 * same constants, and writes the monitor settings that read the head on COM1. FromTheHead first
 * applies PlausibleValues, then each group of fields in turn, and returns a description of the
 * first mismatch; an empty string means the reading agrees.
 */
#include "tests/support/HeadWeather.h"

#include "model/NumberText.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/PortTable.h"
#include "tests/support/MonthFiles.h"

#include <cmath>

using namespace HeadWeather;

namespace {
bool near(double value, double expected, double tolerance) {
    // The tolerance is inclusive: a difference exactly equal to it passes.
    return std::fabs(value - expected) <= tolerance;
}
} // namespace

void SetTheWeather(FakeHeadModel &model) {
    // All the fields are set in one change call.
    model.change([](FakeHeadModel::State &s) {
        s.ambient = kAmbient;
        s.humidity = kHumidity;
        s.gustMs = kGustMs;
        s.sector = kSector;
        s.dryingPower = kDryingPower;
        s.supplyVolts = kSupplyVolts;
        s.lightGain = kLightGain;
        s.lightDivider = kLightDivider;
        s.countsPerSecond = kCountsPerSecond;
    });
}

std::string FromTheHead(const TcapteursInfos &p) {
    if (std::string bad = PlausibleValues(p); !bad.empty())
        return bad;
    if (!near(p.ValueTempDeg, kAmbient, 0.2) || !near(p.Humidity, kHumidity, 1.0))
        return "ambient " + FloatToStr(p.ValueTempDeg) + " humidity " + FloatToStr(p.Humidity);
    // The gust's direction is 22.5 degrees per sector, so kSector 4 expects 90.
    if (!p.ValidWindGUST || !near(p.WindSpeedMax_ms, kGustMs, 0.05) ||
        !near(p.DirSpeedMax_deg, 22.5 * kSector, 0.01))
        return "gust " + FloatToStr(p.WindSpeedMax_ms) + " m/s " + FloatToStr(p.DirSpeedMax_deg);
    if (p.PowerRainDet != kDryingPower)
        return "heater " + std::to_string(p.PowerRainDet);
    const bool lightPolls = p.GainLight == kLightGain && p.DividLight == kLightDivider;
    const bool records = p.GainLight == 1 && p.DividLight == 1;
    // A zero counter passes whatever the gain and divider are; otherwise they must be the light
    // poll's (10, 2) or a record's (1, 1).
    if (p.LightValueAbs != 0 && !lightPolls && !records)
        return "light counter " + std::to_string(p.LightValueAbs) + " gain " +
               std::to_string(p.GainLight) + " divider " + std::to_string(p.DividLight);
    // The expected level is log10(500 × 2 / 10) = log10(100) = 2, within 0.1. It is checked only
    // when ValidLight is set.
    if (p.ValidLight &&
        !near(p.Lumex, std::log10(kCountsPerSecond * kLightDivider / kLightGain), 0.1))
        return "light level " + FloatToStr(p.Lumex);
    return {};
}

void ConfigureHeadOnCom1(const std::string &device, const std::string &weatherFile) {
    // The mapping written for port 1 is the one that PortCom 1 selects.
    WritePortMapping(1, device);
    auto &store = DatabaseRegistry;
    store.write(RegSetting::PortCom, Word{1});
    store.write(RegSetting::IntSAVDATAS_Min, std::int32_t{1});
    store.write(RegSetting::UnderSampleDataFactor, Word{1});
    store.write(RegSetting::BoltWoodFileName, weatherFile);
    store.write(RegSetting::FileVAvuvArezovVersion, VavuvArezovII_File);
}
