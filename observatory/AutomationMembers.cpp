/*
 * Maps each automation member name to a getter that reads the shared ClarityIIData or ClarityData
 * record at call time and wraps the value in a QVariant. The two tables are function-local statics
 * built on first use. MembersOfClass picks one by class name and throws for any other name. The
 * server checks each table's names against the parsed library, so a name added here needs a
 * matching member in the XML, and the other way round.
 */
#include "observatory/AutomationMembers.h"

#include "model/AutomationState.h"
#include "model/Errors.h"

#include <QString>

// Fields wrapped in int(...) are converted so the reply carries a D-Bus integer, whatever the
// field's own type; the others keep their type.
const MemberTable &VavuvArezovIIMembers() {
    // The entries that return a literal answer the same value on every call and read no state.
    static const MemberTable table = {
        {"ClarityIIVersion", [] { return QVariant(QStringLiteral("v1.56")); }},
        {"FirmwareVersion", [] { return QVariant(257); }},
        {"CloudCondition", [] { return QVariant(int(ClarityIIData.CloudCondition)); }},
        {"WindCondition", [] { return QVariant(int(ClarityIIData.WindCondition)); }},
        {"DayCondition", [] { return QVariant(int(ClarityIIData.DayCondition)); }},
        {"RelSkyT", [] { return QVariant(ClarityIIData.RelSkyT); }},
        {"SensorT", [] { return QVariant(ClarityIIData.SensorT); }},
        {"Wind", [] { return QVariant(ClarityIIData.Wind); }},
        {"HumidityPercent", [] { return QVariant(ClarityIIData.HumidityPercent); }},
        {"DewPointT", [] { return QVariant(ClarityIIData.DewPointT); }},
        {"RainCondition", [] { return QVariant(int(ClarityIIData.RainCondition)); }},
        {"DayLightV", [] { return QVariant(int(ClarityIIData.DayLightV)); }},
        {"RainF", [] { return QVariant(ByteBoolToAutomation(ClarityIIData.RainF)); }},
        {"WetF", [] { return QVariant(ByteBoolToAutomation(ClarityIIData.WetF)); }},
        {"HeaterPercent", [] { return QVariant(ClarityIIData.HeaterPercent); }},
        {"CloudyThreshT", [] { return QVariant(ClarityIIData.CloudyThreshT); }},
        {"VCloudyThreshT", [] { return QVariant(ClarityIIData.VCloudyThreshT); }},
        {"WindyThreshSpeed", [] { return QVariant(ClarityIIData.WindyThreshSpeed); }},
        {"VWindyThreshSpeed", [] { return QVariant(ClarityIIData.VWindyThreshSpeed); }},
        {"DayThreshV", [] { return QVariant(ClarityIIData.DayThreshV); }},
        {"VDayThreshV", [] { return QVariant(ClarityIIData.VDayThreshV); }},
        {"RainThreshV", [] { return QVariant(int(ClarityIIData.RainThreshV)); }},
        {"WetThreshV", [] { return QVariant(int(ClarityIIData.WetThreshV)); }},
        {"Fahrenheit", [] { return QVariant(ByteBoolToAutomation(ClarityIIData.Fahrenheit)); }},
        {"WindUnits", [] { return QVariant(int(ClarityIIData.WindUnits)); }},
        {"Mph", [] { return QVariant(ByteBoolToAutomation(ClarityIIData.Mph)); }},
        {"SecondsSinceGoodData",
         [] {
             // Recomputed on each read from the last good-data time and stored back into the
             // record, so the record holds the value last asked for.
             ClarityIIData.SecondsSinceGoodData = SecondsSince(ClarityIIData.LastGoodData, Now());
             // Narrowed to int for the reply.
             return QVariant(int(ClarityIIData.SecondsSinceGoodData));
         }},
        {"RoofCloseRequested",
         [] { return QVariant(ByteBoolToAutomation(ClarityIIData.RoofCloseRequested)); }},
        {"DataReady", [] { return QVariant(true); }},
        // Only reports: the roof is never moved from here.
        {"RoofClose", [] { return QVariant(false); }},
        {"MagnitudeSec", [] { return QVariant(ClarityIIData.MagnitudeSec); }},
        {"AmbientT", [] { return QVariant(ClarityIIData.AmbientT); }},
        {"WindDir", [] { return QVariant(ClarityIIData.WindDir); }},
    };
    // The same table object is returned on every call, so callers may keep a reference to it, as
    // AutomationObject does.
    return table;
}

const MemberTable &VavuvArezovMembers() {
    // The 16-bit Booleans already hold the automation form: any non-zero value is true.
    static const MemberTable table = {
        {"SkyCondition", [] { return QVariant(int(ClarityData.SkyCondition)); }},
        {"RelSkyT", [] { return QVariant(ClarityData.RelSkyT); }},
        {"AmbientT", [] { return QVariant(ClarityData.AmbientT); }},
        {"SensorT", [] { return QVariant(ClarityData.SensorT); }},
        {"WetF", [] { return QVariant(ClarityData.WetF != 0); }},
        {"HeatingF", [] { return QVariant(ClarityData.HeatingF != 0); }},
        {"HeaterPercent", [] { return QVariant(ClarityData.HeaterPercent); }},
        {"CloudyThreshT", [] { return QVariant(ClarityData.CloudyThreshT); }},
        {"VCloudyThreshT", [] { return QVariant(ClarityData.VCloudyThreshT); }},
        {"Fahrenheit", [] { return QVariant(ClarityData.Fahrenheit != 0); }},
        {"SecondsSinceGoodData",
         [] {
             // Same as for the newer class: computed at each read and written back into
             // ClarityData.
             ClarityData.SecondsSinceGoodData = SecondsSince(ClarityData.LastGoodData, Now());
             return QVariant(int(ClarityData.SecondsSinceGoodData));
         }},
    };
    // Built on the first call and shared by all later callers.
    return table;
}

// Only these two exact names are known; any other name, even one differing only in case, raises an
// Exception.
const MemberTable &MembersOfClass(const std::string &className) {
    if (className == "VavuvArezovII")
        return VavuvArezovIIMembers();
    if (className == "VavuvArezov")
        return VavuvArezovMembers();
    throw Exception("No automation class " + className);
}
