// The embedded ClarityII description against the type library that observatory clients were
// built for: every member's dispatch id, slot, type and bus signature, and every identifier.
#include "observatory/AutomationLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One expected row of a type-library table. isMethod defaults to false, so only the rows that pass
// true (DataReady and RoofClose) are methods.
struct Member {
    const char *name;
    int dispId;
    const char *comType;
    bool isMethod = false;
};

// In interface-table order: the slot is the position, from 1.
const std::vector<Member> kIVavuvArezovII = {
    {"ClarityIIVersion", 201, "BSTR"},
    {"FirmwareVersion", 202, "int"},
    {"CloudCondition", 203, "CloudCond"},
    {"WindCondition", 204, "WindCond"},
    {"DayCondition", 205, "DayCond"},
    {"RelSkyT", 206, "double"},
    {"SensorT", 208, "double"},
    {"Wind", 209, "double"},
    {"HumidityPercent", 210, "double"},
    {"DewPointT", 211, "double"},
    {"RainCondition", 212, "RainCond"},
    {"DayLightV", 213, "int"},
    {"RainF", 214, "VARIANT_BOOL"},
    {"WetF", 215, "VARIANT_BOOL"},
    {"HeaterPercent", 216, "double"},
    {"CloudyThreshT", 217, "double"},
    {"VCloudyThreshT", 218, "double"},
    {"WindyThreshSpeed", 219, "double"},
    {"VWindyThreshSpeed", 220, "double"},
    {"DayThreshV", 221, "double"},
    {"VDayThreshV", 222, "double"},
    {"RainThreshV", 223, "int"},
    {"WetThreshV", 224, "int"},
    {"Fahrenheit", 225, "VARIANT_BOOL"},
    {"WindUnits", 226, "int"},
    {"Mph", 227, "VARIANT_BOOL"},
    {"SecondsSinceGoodData", 228, "long"},
    {"RoofCloseRequested", 229, "VARIANT_BOOL"},
    {"DataReady", 230, "VARIANT_BOOL", true},
    {"RoofClose", 231, "VARIANT_BOOL", true},
    {"MagnitudeSec", 232, "double"},
    {"AmbientT", 207, "double"}, // keeps its id in slot 32
    {"WindDir", 233, "double"},
};

// The older class has no methods, and its ids run 201 to 211 in the same order as its slots.
const std::vector<Member> kIVavuvArezov = {
    {"SkyCondition", 201, "SkyCond"},      {"RelSkyT", 202, "double"},
    {"AmbientT", 203, "double"},           {"SensorT", 204, "double"},
    {"WetF", 205, "VARIANT_BOOL"},         {"HeatingF", 206, "VARIANT_BOOL"},
    {"HeaterPercent", 207, "double"},      {"CloudyThreshT", 208, "double"},
    {"VCloudyThreshT", 209, "double"},     {"Fahrenheit", 210, "VARIANT_BOOL"},
    {"SecondsSinceGoodData", 211, "long"},
};

// BSTR a string, VARIANT_BOOL a Boolean, double a double; int, long and the enumerations 32-bit.
std::string busSignature(const std::string &comType) {
    // Any type not named here falls back to "i". So int, long and every enumeration name, such as
    // "WindCond", travel as 32-bit integers.
    if (comType == "BSTR")
        return "s";
    if (comType == "VARIANT_BOOL")
        return "b";
    if (comType == "double")
        return "d";
    return "i";
}

TEST(AutomationLibrary, MembersMatchTheTypeLibraryTables) {
    struct Side {
        const char *className;
        const std::vector<Member> &members;
    } sides[] = {{"VavuvArezovII", kIVavuvArezovII}, {"VavuvArezov", kIVavuvArezov}};
    for (const Side &side : sides) {
        const AutomationClass &cls = ClarityIILibrary().byClassName(side.className);
        // ASSERT stops this side before the loop could index past the end of a shorter member
        // list.
        ASSERT_EQ(cls.members.size(), side.members.size()) << side.className;
        for (std::size_t i = 0; i < side.members.size(); ++i) {
            const Member &want = side.members[i];
            const AutomationMember &got = cls.members[i];
            SCOPED_TRACE(std::string(side.className) + "." + want.name);
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.dispId, want.dispId);
            // The slot is the table position plus one. AmbientT is at index 31, so its slot is 32
            // while its id stays 207.
            EXPECT_EQ(got.slot, static_cast<int>(i) + 1);
            EXPECT_EQ(got.comType, want.comType);
            EXPECT_EQ(got.isMethod, want.isMethod);
            EXPECT_EQ(got.signature, busSignature(want.comType));
            // The lookup by id must return the very member at this position, compared as pointers,
            // not an equal copy.
            EXPECT_EQ(cls.memberByDispId(want.dispId), &got);
        }
    }
}

// Every identifier is compared as exact text, braces and case included.
TEST(AutomationLibrary, IdentifiersOfTheLibraryItsClassesAndEnumerations) {
    const AutomationLibrary &lib = ClarityIILibrary();
    EXPECT_EQ(lib.guid, "{D13A72A8-CD35-4194-A17D-F5E2F13EFA8D}");
    EXPECT_EQ(lib.version, "8.0");
    EXPECT_EQ(lib.helpString, "ClarityII Library");

    struct Class {
        const char *className, *interfaceName, *interfaceGuid, *classGuid, *helpString, *progId,
            *objectPath;
    } classes[] = {
        {"VavuvArezovII", "ClarityII.IVavuvArezovII", "{F8567373-AC03-4A03-8622-5874A2947227}",
         "{E6DEBF91-4036-4A0D-AE04-89B8C92E37ED}", "VavuvArezovII Object",
         "ClarityII.VavuvArezovII", "/VavuvArezovII"},
        {"VavuvArezov", "ClarityII.IVavuvArezov", "{882AE0F0-F100-41BB-B90B-50F613CE1801}",
         "{782C0A2F-CC19-45DD-AB47-3E71E8C55A4D}", "", "ClarityII.VavuvArezov", "/VavuvArezov"},
    };
    for (const Class &c : classes) {
        const AutomationClass &cls = lib.byClassName(c.className);
        SCOPED_TRACE(c.className);
        EXPECT_EQ(cls.interfaceName, c.interfaceName);
        EXPECT_EQ(cls.interfaceGuid, c.interfaceGuid);
        EXPECT_EQ(cls.classGuid, c.classGuid);
        // The older class's help string must be empty.
        EXPECT_EQ(cls.classHelpString, c.helpString);
        EXPECT_EQ(cls.progId, c.progId);
        EXPECT_EQ(cls.objectPath, c.objectPath);
    }

    // The enumerations travel as annotations of the introspection, identifier then members.
    const std::string xml = ClarityIIXml();
    // Each annotation is searched for as one exact substring, quotes included. A different order
    // of members or different spacing fails.
    for (const char *annotation :
         {"\"ClarityII.Enum.CloudCond\" value=\"{DF508683-BD54-4D19-8C3C-2107F064652A} "
          "cloudUnknown cloudClear cloudCloudy cloudVeryCloudy\"",
          "\"ClarityII.Enum.WindCond\" value=\"{1DDE88E1-692C-4D26-9DF5-735B010D69D1} "
          "windUnknown windCalm windWindy windVeryWindy\"",
          "\"ClarityII.Enum.RainCond\" value=\"{CC613783-1FBD-43ED-975B-7338FFD06017} "
          "rainUnknown rainDry rainWet rainRain\"",
          "\"ClarityII.Enum.DayCond\" value=\"{27754769-9031-4F5B-A6D7-42890DFA9C49} "
          "dayUnknown dayDark dayLight dayVeryLight\"",
          "\"ClarityII.Enum.SkyCond\" value=\"{77548FF8-07AE-4BC1-AED6-769FEE3F9BC0} "
          "SkyUnknown SkyClear SkyCloudy SkyVeryCloudy SkyWet\""})
        EXPECT_NE(xml.find(annotation), std::string::npos) << annotation;
}

} // namespace
