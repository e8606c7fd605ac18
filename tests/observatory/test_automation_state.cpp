// The automation state records: start-up values and the seconds since the last good reading.
#include "model/AutomationState.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every field of both records except the two time fields must come back zero; the memcmp compares
// the whole II record byte for byte with one built by its default constructor, so fields not
// asserted below are checked too.
TEST(AutomationState, StartUpValues) {
    // Non-zero values go in first, so the checks below show that the start-up routine resets them.
    ClarityIIData.CloudCondition = 3;
    ClarityIIData.WetF = 1;
    ClarityIIData.Wind = 12.5;
    ClarityData.SkyCondition = 2;
    ClarityData.WetF = WordBoolTrue;
    const TDateTime start = EncodeDateTime(2024, 3, 2, 21, 0, 0);
    VavuvarezovVarsInit(start);

    TClarityIIData expectedII;
    // 86400 s, one day, is the age both records report straight after start-up.
    expectedII.SecondsSinceGoodData = 86400;
    expectedII.LastGoodData = start;
    EXPECT_EQ(std::memcmp(&ClarityIIData, &expectedII, sizeof expectedII), 0);
    EXPECT_EQ(ClarityIIData.SecondsSinceGoodData, 86400);
    EXPECT_EQ(ClarityIIData.LastGoodData, start);
    EXPECT_EQ(ClarityIIData.CloudCondition, 0);
    EXPECT_EQ(ClarityIIData.WetF, 0);
    EXPECT_EQ(ClarityIIData.Wind, 0.0);
    EXPECT_EQ(ClarityData.SkyCondition, 0);
    EXPECT_EQ(ClarityData.WetF, 0);
    EXPECT_EQ(ClarityData.SecondsSinceGoodData, 86400);
    EXPECT_EQ(ClarityData.LastGoodData, start);
}

TEST(AutomationState, SecondsSince) {
    const TDateTime t = EncodeDateTime(2024, 3, 2, 21, 0, 0);
    struct Case {
        double secondsLater;
        std::int32_t expected;
    } cases[] = {
        {0, 0},
        {1.4, 1},
        {1.6, 2},
        {86400, 86400},
        {-5, -5}, // a clock set back gives a negative age
        {3000000000.0, static_cast<std::int32_t>(3000000000u - 4294967296u)},
    };
    // SecondsSince rounds to the nearest second (1.4 gives 1, 1.6 gives 2) and wraps to 32 bits:
    // 3000000000 becomes 3000000000 − 4294967296 = −1294967296.
    for (const Case &c : cases)
        EXPECT_EQ(SecondsSince(t, t + c.secondsLater / 86400.0), c.expected) << c.secondsLater;
}

TEST(AutomationState, ByteBooleansAreTrueForAnyNonZeroByte) {
    // 0x80 has only the top bit set and still counts as true.
    EXPECT_FALSE(ByteBoolToAutomation(0));
    EXPECT_TRUE(ByteBoolToAutomation(1));
    EXPECT_TRUE(ByteBoolToAutomation(0x80));
}

} // namespace
