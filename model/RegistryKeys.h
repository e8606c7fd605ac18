// Every section and value name of the settings store, and the typed settings read and written
// through them, so no caller spells a key by hand.
#pragma once

#include "model/Records.h"
#include "model/SettingsStore.h"

#include <string>
#include <string_view>

namespace RegSection {
// keyPath joins root key, base key and this section with backslashes and normalises the result, so
// the leading backslash is harmless: with base "Software\App" the section becomes the key
// "…\Software\App\Config".
inline constexpr std::string_view Config = "\\Config";
// A key of its own below "\Config". keyExists counts keys below a path, so writing any value here
// makes "\Config" exist for keyExists even while that key holds no value.
inline constexpr std::string_view ConfigSounds = "\\Config\\Sounds";
// Normalised, this is the key "CloseCriteria" directly below the base key. Its "Enabled" value is
// a different value from the one of "\Webpublish" because the keys differ.
inline constexpr std::string_view CloseCriteria = "\\CloseCriteria";
inline constexpr std::string_view Webpublish = "\\Webpublish";
// The trailing backslash is an empty component that NormalizeKeyPath drops, so "\Stats\" and
// "\Stats" reach the same key, and either spelling finds values written with the other.
inline constexpr std::string_view Stats = "\\Stats\\";
// Ends in a backslash so GraphicScaleSection can append a graph key without adding a separator;
// the doubled or trailing separators this leaves vanish on normalising.
inline constexpr std::string_view GraphicScales = "\\GraphicScales\\";
// A key beside the graph keys under "\GraphicScales". The check-box settings below use it, while
// the scale values live under the graph keys instead.
inline constexpr std::string_view GraphicScalesAutoscale = "\\GraphicScales\\Autoscale";
} // namespace RegSection

// The graph keys under "\GraphicScales\" (the names of the window's graph fields).
namespace RegGraphKey {
// Key names compare without regard to case, so a file whose bracket line spells "imageskycl" is
// found by this name, and the file keeps the case it had.
inline constexpr std::string_view ImageSkyCl = "ImageSkyCl";
inline constexpr std::string_view ImageSkyLight = "ImageSkyLight";
inline constexpr std::string_view ImageWindSpeed = "ImageWindSpeed";
inline constexpr std::string_view ImageHumidity = "ImageHumidity";
inline constexpr std::string_view ImageTemps = "ImageTemps";
inline constexpr std::string_view ImageVolts = "ImageVolts";
inline constexpr std::string_view ImageHeater = "ImageHeater";
} // namespace RegGraphKey

// "\GraphicScales\" + graph key + "\".
inline std::string GraphicScaleSection(std::string_view graphKey) {
    // For example, ImageTemps gives "\GraphicScales\ImageTemps\", which normalises to the key
    // "GraphicScales\ImageTemps" below the base key. An empty graph key gives "\GraphicScales\\",
    // which is the "\GraphicScales" key itself.
    return std::string(RegSection::GraphicScales) + std::string(graphKey) + "\\";
}

namespace RegName {
// "\Config"
inline constexpr std::string_view NbMonthtoLoad = "NbMonthtoLoad";
// Value names match without regard to case within a key: a stored "currentlang" is read by this
// name, and setValue keeps the stored spelling when it overwrites the value.
inline constexpr std::string_view CurrentLang = "CurrentLang";
inline constexpr std::string_view PortCom = "PortCom";
inline constexpr std::string_view BlueTooth = "BlueTooth";
inline constexpr std::string_view DateDisplay = "DateDisplay";
inline constexpr std::string_view Offset_Photodiode = "Offset_Photodiode";
// This name serves two settings below, one for each reading width.
inline constexpr std::string_view InterVal_REC_EEP_sec = "InterVal_REC_EEP_sec";
inline constexpr std::string_view VerboseLevel = "VerboseLevel";
inline constexpr std::string_view DisplayMag = "DisplayMag";
inline constexpr std::string_view SeuilCloudy = "SeuilCloudy";
inline constexpr std::string_view SeuilVeryCloudy = "SeuilVeryCloudy";
inline constexpr std::string_view SeuilWindy = "SeuilWindy";
inline constexpr std::string_view SeuilVeryWindy = "SeuilVeryWindy";
inline constexpr std::string_view IntSAVDATAS_Min = "IntSAVDATAS_Min";
inline constexpr std::string_view UnderSampleDataFactor = "UnderSampleDataFactor";
inline constexpr std::string_view FileVAvuvArezovVersion = "FileVAvuvArezovVersion";
inline constexpr std::string_view BoltWoodFileName = "BoltWoodFileName";
inline constexpr std::string_view RH_Correction = "RH_Correction";
inline constexpr std::string_view FileData = "FileData";
inline constexpr std::string_view DiodeIntegrationTimeSec = "DiodeIntegrationTimeSec";
inline constexpr std::string_view Disableheater = "Disableheater";
// "\Config\Sounds"
inline constexpr std::string_view Sound_at_RelayClose = "Sound_at_RelayClose";
inline constexpr std::string_view Soft_OnRelayClose = "Soft_OnRelayClose";
inline constexpr std::string_view Sound_on_goodCond = "Sound_on_goodCond";
inline constexpr std::string_view Sound_on_BadCond = "Sound_on_BadCond";
// "\CloseCriteria" (and "Enabled" of "\Webpublish")
inline constexpr std::string_view Enabled = "Enabled";
inline constexpr std::string_view TempSky = "TempSky";
inline constexpr std::string_view RH = "RH";
inline constexpr std::string_view Wind = "Wind";
inline constexpr std::string_view Light = "Light";
// "\Webpublish"
inline constexpr std::string_view Hostname = "Hostname";
inline constexpr std::string_view Login = "Login";
inline constexpr std::string_view Pass = "Pass";
inline constexpr std::string_view RemotePath = "RemotePath";
inline constexpr std::string_view PassiveFTP = "PassiveFTP";
inline constexpr std::string_view intervallSec = "intervallSec";
inline constexpr std::string_view JpegCompress = "JpegCompress";
inline constexpr std::string_view Lx_AllGraphs = "Lx_AllGraphs";
inline constexpr std::string_view Ly_AllGraphs = "Ly_AllGraphs";
inline constexpr std::string_view Lx_GrWspeed = "Lx_GrWspeed";
inline constexpr std::string_view Ly_GrWspeed = "Ly_GrWspeed";
inline constexpr std::string_view L_GrWDir = "L_GrWDir";
// "\Stats\"
inline constexpr std::string_view DateDeb = "DateDeb";
inline constexpr std::string_view DateFin = "DateFin";
// "\GraphicScales\" + graph key + "\"
inline constexpr std::string_view X1 = "X1";
// The same seven scale names are used under every graph key, and each graph key holds its own set.
inline constexpr std::string_view X2 = "X2";
inline constexpr std::string_view Y1 = "Y1";
inline constexpr std::string_view Y2 = "Y2";
inline constexpr std::string_view Date = "Date";
inline constexpr std::string_view X1_date = "X1_date";
inline constexpr std::string_view Y1_date = "Y1_date";
// "\GraphicScales\Autoscale"
inline constexpr std::string_view CheckBoxtranslateSKY = "CheckBoxtranslateSKY";
inline constexpr std::string_view CheckBoxTranslateVolts = "CheckBoxTranslateVolts";
inline constexpr std::string_view CheckBoxTempTranslateAuto = "CheckBoxTempTranslateAuto";
inline constexpr std::string_view CheckBoxTransLight = "CheckBoxTransLight";
inline constexpr std::string_view CheckBoxWindSpeedTranslate = "CheckBoxWindSpeedTranslate";
inline constexpr std::string_view CheckBoxHumidTrans = "CheckBoxHumidTrans";
inline constexpr std::string_view CheckBoxHeater = "CheckBoxHeater";
} // namespace RegName

// The typed settings: C++ type of the variable, the code it is read with and the range a stored
// value must lie in. Writes store the variable's own width (an enumeration as an unsigned byte).
namespace RegSetting {
namespace S = RegSection;
namespace N = RegName;

// "\Config"
inline constexpr TRegSetting<Word> NbMonthtoLoad{S::Config, N::NbMonthtoLoad, varWord, true, 1, 12};
// No range is given here. The varInteger read still refuses text outside the signed 32-bit range,
// and any value inside it is taken.
inline constexpr TRegSetting<std::int32_t> CurrentLang{S::Config, N::CurrentLang, varInteger};
// Read with varWord, so a stored "-1" or "70000" fails as out of range at readVariant.
inline constexpr TRegSetting<Word> PortCom{S::Config, N::PortCom, varWord};
// Written as "Yes" or "No". On reading, only the exact text "Yes" gives true, so "yes" or "1" read
// as false.
inline constexpr TRegSetting<bool> BlueTooth{S::Config, N::BlueTooth, varBoolean};
// A varDouble value is written as decimal text through FloatToStr, unlike varDate, which the read
// only accepts in its 8-byte binary form.
inline constexpr TRegSetting<double> DateDisplay{S::Config, N::DateDisplay, varDouble};
inline constexpr TRegSetting<double> Offset_Photodiode{S::Config, N::Offset_Photodiode, varDouble};
// Read as a signed 32-bit value at start-up, as an unsigned 16-bit one by the dialog; the head
// takes 16 bits, and 0 would have it record without pause.
inline constexpr TRegSetting<std::int32_t> InterVal_REC_EEP_sec{
    S::Config, N::InterVal_REC_EEP_sec, varInteger, true, 1, 65535};
// Same section and name as the setting above, so both reach one stored value. With varWord,
// readVariant itself refuses text above 65535 or below 0, whereas varInteger lets any signed
// 32-bit number through and leaves the 1..65535 limit to the setting's range.
inline constexpr TRegSetting<std::int32_t> InterVal_REC_EEP_secDialog{
    S::Config, N::InterVal_REC_EEP_sec, varWord, true, 1, 65535};
// The enumeration is read as a 32-bit integer and limited to the numeric values of LogBasic
// through LogExpert. A byte-wide write is stored as decimal text, which varInteger reads back as
// the same number.
inline constexpr TRegSetting<TlogVerbose> VerboseLevel{S::Config, N::VerboseLevel, varInteger,
                                                       true,      LogBasic,        LogExpert};
inline constexpr TRegSetting<bool> DisplayMag{S::Config, N::DisplayMag, varBoolean};
// The thresholds within what the configuration dialog accepts (degrees, km/h).
inline constexpr TRegSetting<std::int32_t> SeuilCloudy{
    S::Config, N::SeuilCloudy, varInteger, true, -50, 50};
// Same -50..50 range as SeuilCloudy; these two lines do not order one value above the other.
inline constexpr TRegSetting<std::int32_t> SeuilVeryCloudy{
    S::Config, N::SeuilVeryCloudy, varInteger, true, -50, 50};
// Both wind values take 0..100, so a stored 101 lies outside the range.
inline constexpr TRegSetting<std::int32_t> SeuilWindy{S::Config, N::SeuilWindy, varInteger, true, 0,
                                                      100};
inline constexpr TRegSetting<std::int32_t> SeuilVeryWindy{
    S::Config, N::SeuilVeryWindy, varInteger, true, 0, 100};
// Minutes between periodic saves, 0 leaving the save timer off; a day is the dialog's limit.
inline constexpr TRegSetting<std::int32_t> IntSAVDATAS_Min{
    S::Config, N::IntSAVDATAS_Min, varInteger, true, 0, 1440};
// 0 would never let a poll into the history; the dialog offers 1 and more.
inline constexpr TRegSetting<Word> UnderSampleDataFactor{
    S::Config, N::UnderSampleDataFactor, varWord, true, 1, 65535};
// Read as an unsigned 16-bit number and limited to the numeric values of the enumerators
// VavuvArezov_NOFile and VavuvArezovII_File.
inline constexpr TRegSetting<TFileVersionDataCS> FileVAvuvArezovVersion{
    S::Config, N::FileVAvuvArezovVersion, varWord, true, VavuvArezov_NOFile, VavuvArezovII_File};
// String settings are written with a quote character at each end inside the stored data, and
// stripEnds removes them on reading. A value longer than kSettingsValueMaxBytes is refused before
// any parsing.
inline constexpr TRegSetting<std::string> BoltWoodFileName{S::Config, N::BoltWoodFileName,
                                                           varString};
inline constexpr TRegSetting<double> RH_Correction{S::Config, N::RH_Correction, varDouble};
inline constexpr TRegSetting<std::string> FileData{S::Config, N::FileData, varString};
// varLongWord admits 0..4294967295, so negative text fails to read; no narrower range is given.
inline constexpr TRegSetting<Cardinal> DiodeIntegrationTimeSec{
    S::Config, N::DiodeIntegrationTimeSec, varLongWord};
inline constexpr TRegSetting<bool> Disableheater{S::Config, N::Disableheater, varBoolean};

// "\Config\Sounds"
inline constexpr TRegSetting<std::string> Sound_at_RelayClose{S::ConfigSounds,
                                                              N::Sound_at_RelayClose, varString};
// The four sound values live in their own key. Deleting "\Config" with DeleteKeyTree removes them
// too, since deleteKey takes every key below.
inline constexpr TRegSetting<std::string> Soft_OnRelayClose{S::ConfigSounds, N::Soft_OnRelayClose,
                                                            varString};
inline constexpr TRegSetting<std::string> Sound_on_goodCond{S::ConfigSounds, N::Sound_on_goodCond,
                                                            varString};
inline constexpr TRegSetting<std::string> Sound_on_BadCond{S::ConfigSounds, N::Sound_on_BadCond,
                                                           varString};

// "\CloseCriteria"
inline constexpr TRegSetting<bool> CloseCriteriaEnabled{S::CloseCriteria, N::Enabled, varBoolean};
// Any text TryStrToFloat accepts is taken; no range is given.
inline constexpr TRegSetting<double> CloseCriteriaTempSky{S::CloseCriteria, N::TempSky, varDouble};
// varByte admits 0..255, so a stored "256" fails to read; no narrower range is set.
inline constexpr TRegSetting<Byte> CloseCriteriaRH{S::CloseCriteria, N::RH, varByte};
// Same 0..255 limit as CloseCriteriaRH.
inline constexpr TRegSetting<Byte> CloseCriteriaWind{S::CloseCriteria, N::Wind, varByte};
inline constexpr TRegSetting<bool> CloseCriteriaLight{S::CloseCriteria, N::Light, varBoolean};

// "\Webpublish"
inline constexpr TRegSetting<bool> WebpublishEnabled{S::Webpublish, N::Enabled, varBoolean};
inline constexpr TRegSetting<std::string> Hostname{S::Webpublish, N::Hostname, varString};
inline constexpr TRegSetting<std::string> Login{S::Webpublish, N::Login, varString};
inline constexpr TRegSetting<std::string> Pass{S::Webpublish, N::Pass, varString};
inline constexpr TRegSetting<std::string> RemotePath{S::Webpublish, N::RemotePath, varString};
inline constexpr TRegSetting<bool> PassiveFTP{S::Webpublish, N::PassiveFTP, varBoolean};
// Read as unsigned 16-bit into the 32-bit field, written in the field's width.
inline constexpr TRegSetting<Cardinal> intervallSec{
    S::Webpublish, N::intervallSec, varWord, true, 0, 65535};
// The Byte type would hold 0..255; the range narrows it to 1..100, so a stored 0 lies outside.
inline constexpr TRegSetting<Byte> JpegCompress{
    S::Webpublish, N::JpegCompress, varByte, true, 1, 100};
// Image sizes in pixels: the snapshot allocates a picture of the stored size.
inline constexpr std::int64_t kImageSideMin = 100, kImageSideMax = 10000;
// The five image sides share kImageSideMin..kImageSideMax, 100 to 10000 pixels each.
inline constexpr TRegSetting<std::int32_t> Lx_AllGraphs{
    S::Webpublish, N::Lx_AllGraphs, varInteger, true, kImageSideMin, kImageSideMax};
inline constexpr TRegSetting<std::int32_t> Ly_AllGraphs{
    S::Webpublish, N::Ly_AllGraphs, varInteger, true, kImageSideMin, kImageSideMax};
inline constexpr TRegSetting<std::int32_t> Lx_GrWspeed{
    S::Webpublish, N::Lx_GrWspeed, varInteger, true, kImageSideMin, kImageSideMax};
inline constexpr TRegSetting<std::int32_t> Ly_GrWspeed{
    S::Webpublish, N::Ly_GrWspeed, varInteger, true, kImageSideMin, kImageSideMax};
inline constexpr TRegSetting<std::int32_t> L_GrWDir{S::Webpublish, N::L_GrWDir,   varInteger,
                                                    true,          kImageSideMin, kImageSideMax};

// "\Stats\" (day numbers)
inline constexpr TRegSetting<double> DateDeb{S::Stats, N::DateDeb, varDouble};
// DateDeb and DateFin are varDouble, so they are stored as decimal text, not as binary dates.
inline constexpr TRegSetting<double> DateFin{S::Stats, N::DateFin, varDouble};

// Graph scales: use with .in(GraphicScaleSection(graph key)).
inline constexpr TRegSetting<double> ScaleX1{{}, N::X1, varDouble};
inline constexpr TRegSetting<double> ScaleX2{{}, N::X2, varDouble};
inline constexpr TRegSetting<double> ScaleY1{{}, N::Y1, varDouble};
inline constexpr TRegSetting<double> ScaleY2{{}, N::Y2, varDouble};
inline constexpr TRegSetting<double> ScaleDate{{}, N::Date, varDouble};
// X1_date and Y1_date are strings, read with their quote characters removed, while the other scale
// values are decimals.
inline constexpr TRegSetting<std::string> ScaleX1_date{{}, N::X1_date, varString};
inline constexpr TRegSetting<std::string> ScaleY1_date{{}, N::Y1_date, varString};

// "\GraphicScales\Autoscale"
inline constexpr TRegSetting<bool> CheckBoxtranslateSKY{S::GraphicScalesAutoscale,
                                                        N::CheckBoxtranslateSKY, varBoolean};
// Seven check-box states, each written as "Yes" or "No" under the one Autoscale key.
inline constexpr TRegSetting<bool> CheckBoxTranslateVolts{S::GraphicScalesAutoscale,
                                                          N::CheckBoxTranslateVolts, varBoolean};
inline constexpr TRegSetting<bool> CheckBoxTempTranslateAuto{
    S::GraphicScalesAutoscale, N::CheckBoxTempTranslateAuto, varBoolean};
inline constexpr TRegSetting<bool> CheckBoxTransLight{S::GraphicScalesAutoscale,
                                                      N::CheckBoxTransLight, varBoolean};
inline constexpr TRegSetting<bool> CheckBoxWindSpeedTranslate{
    S::GraphicScalesAutoscale, N::CheckBoxWindSpeedTranslate, varBoolean};
inline constexpr TRegSetting<bool> CheckBoxHumidTrans{S::GraphicScalesAutoscale,
                                                      N::CheckBoxHumidTrans, varBoolean};
inline constexpr TRegSetting<bool> CheckBoxHeater{S::GraphicScalesAutoscale, N::CheckBoxHeater,
                                                  varBoolean};
} // namespace RegSetting
