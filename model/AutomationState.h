// The conditions published to observatory software: the two automation state records.
#pragma once

#include "model/DateTime.h"

#include <cstdint>

// An 8-bit Boolean: 0 false, any other byte true.
using ByteBool = std::uint8_t;
// A 16-bit Boolean in automation form: 0 false, -1 true (other non-zero values read as true).
using WordBool = std::int16_t;

constexpr WordBool WordBoolTrue = -1;
constexpr WordBool WordBoolFalse = 0;

// Served by the IVavuvArezovII interface; fields in the order observatory clients know them.
struct TClarityIIData {
    std::uint8_t CloudCondition = 0; // CloudCond
    std::uint8_t WindCondition = 0;  // WindCond
    std::uint8_t RainCondition = 0;  // RainCond
    std::uint8_t DayCondition = 0;   // DayCond
    double RelSkyT = 0;
    double AmbientT = 0;
    double SensorT = 0;
    double Wind = 0;
    double WindDir = 0;
    double HumidityPercent = 0;
    double DewPointT = 0;
    std::int32_t DayLightV = 0;
    ByteBool WetF = 0;
    ByteBool RainF = 0;
    ByteBool Mph = 0;
    double HeaterPercent = 0;
    double CloudyThreshT = 0;
    double VCloudyThreshT = 0;
    double WindyThreshSpeed = 0;
    double VWindyThreshSpeed = 0;
    double DayThreshV = 0;
    double VDayThreshV = 0;
    std::int16_t RainThreshV = 0;
    std::int16_t WetThreshV = 0;
    std::int16_t WindUnits = 0;
    ByteBool RoofCloseRequested = 0;
    ByteBool Fahrenheit = 0;
    double MagnitudeSec = 0;
    std::int32_t SecondsSinceGoodData = 0;
    TDateTime LastGoodData = 0;
};

// Served by the IVavuvArezov interface.
struct TClarityData {
    std::uint8_t SkyCondition = 0; // SkyCond
    double RelSkyT = 0;
    double AmbientT = 0;
    double SensorT = 0;
    WordBool WetF = 0;
    WordBool HeatingF = 0;
    double HeaterPercent = 0;
    double CloudyThreshT = 0;
    double VCloudyThreshT = 0;
    WordBool Fahrenheit = 0;
    std::int32_t SecondsSinceGoodData = 0;
    TDateTime LastGoodData = 0;
};

// Written and read in the main thread only (evaluation, configuration, automation calls).
extern TClarityIIData ClarityIIData;
extern TClarityData ClarityData;

// Module start-up: every field zero, then 86400 s since good data and "now" as the last good
// reading, so a client counts from the program's start until the first reading comes.
void VavuvarezovVarsInit(TDateTime now = Now());

// An 8-bit Boolean in automation form: any non-zero byte is true.
constexpr bool ByteBoolToAutomation(ByteBool value) {
    return value != 0;
}

// Seconds from `lastGoodData` to `now`, rounded half to even, kept to the low 32 bits as a
// signed value (a clock set back gives a negative number).
std::int32_t SecondsSince(TDateTime lastGoodData, TDateTime now);
