/*
 * Checks the station's conversion routines against fixed expectations: raw sensor counts to
 * physical values, byte packing, the light rate and its logarithm, wind direction text, the analog
 * wind sensors, wind chill and a three-byte float format. Each test pairs inputs with expected
 * results and tolerances. It also covers the edge cases where a routine must throw, report no
 * value or leave its output untouched. The exhaustive Float24 loop checks decoding and encoding as
 * inverses of each other.
 */
#include "model/Conversions.h"
#include "model/DateTime.h"
#include "model/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// ConversionsInit runs before the case array is built, because the array's initialisers call the
// conversions themselves.
TEST(Conversions, TableOfRawConversions) {
    ConversionsInit();
    struct Case {
        const char *name;
        double actual, expected, tolerance;
    } cases[] = {
        {"humidity 3.0 V", RawToHumidity(9830, 1.0), 49.997, 0.001},
        {"humidity 5.0 V", RawToHumidity(16384, 1.0), 100.0, 0.0},
        {"humidity clamped high", RawToHumidity(17000, 1.0), 100.0, 0.0},
        {"humidity clamped low", RawToHumidity(3276, 1.0), 0.0, 0.0},
        {"volts full scale", RawToVolts(16384), 5.0, 0.0},
        {"supply volts", RawToPowerVolts(16384), 0.25 * 3 * 5 * 1.07, 1e-12},
        {"ambient 0 C", RawToAmbientTemp(static_cast<Word>(1.375 / 5 * 4096 * 16)), 0.0, 0.01},
        {"dew point at 100 %", DewPointCalc(100, 12.5), 12.5, 1e-9},
        {"dew point at 0 %", DewPointCalc(0, 10), -111.0, 1e-9},
        {"dew point negative humidity", DewPointCalc(-5, 10), 0.0, 0.0},
        {"thermistor 25 C", ThermistorToDeg(4.04035), 25.0, 0.01},
        {"thermistor zero divisor", ThermistorToDeg(0.947 * 1.9), 0.0, 0.0},
        {"thermistor negative resistance", ThermistorToDeg(0.5), 0.0, 0.0},
        {"sky volts", SkyVoltsToDeg(0), -68.0196531791908, 1e-12},
        {"tenths", TenthToValue(123), 12.3, 1e-12},
        {"wind index 4", WindIndexToDeg(4), 90.0, 0.0},
        {"wind index 16", WindIndexToDeg(16), -1.0, 0.0},
        {"magnitude of 0", LightToMagnitude(0), 12.4, 1e-12},
        {"magnitude of 2", LightToMagnitude(2), 7.4, 1e-12},
        {"pogson", std::log10(PogsonRatio), 0.4, 1e-15},
        {"gain stage 1", PotToGainStage1(255), 5.0, 1e-12},
        {"gain stage 2", PotToGainStage2(0), 200 / 4.7 + 1, 1e-12},
        {"inverse", Inverse(4), 0.25, 0.0},
    };
    // Each case carries its own tolerance, and a tolerance of zero demands an exact result, as for
    // the clamped humidities.
    for (const auto &c : cases)
        EXPECT_NEAR(c.actual, c.expected, c.tolerance) << c.name;

    EXPECT_EQ(BytesToWord(0x12, 0x34), 0x1234);
    EXPECT_EQ(BytesToLongWord(0xF7, 0x8A, 0x11, 0x12), 0xF78A1112u);
    EXPECT_EQ(BcdToByte(0x59), 59);
    EXPECT_EQ(ByteToBcd(59), 0x59);
    EXPECT_TRUE(ByteToBool(2));
    EXPECT_FALSE(ByteToBool(0));
}

TEST(Conversions, DivisionsByZeroRaiseOrGiveNoValueNeverInfinity) {
    EXPECT_THROW(Inverse(0), EZeroDivide);
    EXPECT_THROW(PotToGainStage1(0), ERangeError);
    EXPECT_THROW(GainStage2ToPot(1.0), ERangeError);
    EXPECT_THROW(GainStage2ToPot(1000.0), ERangeError); // setting below 0
    // GainStage2ToPot undoes PotToGainStage2, so setting 100 comes back as 100.
    EXPECT_EQ(GainStage2ToPot(PotToGainStage2(100)), 100);
}

TEST(Conversions, LightFrequencyAndLogLevel) {
    const TDateTime t0 = EncodeDateTime(2024, 3, 1, 22, 0, 0);
    const TDateTime t1 = t0 + 10 * OneSecond;
    // An increase of 1000 counts over 10 seconds, multiplied by the fifth argument and divided by
    // the sixth, gives 1000 / 10 * 2 / 4 = 25.
    auto rate = LightFrequency(1500, 500, t1, t0, 2, 4);
    ASSERT_TRUE(rate.has_value());
    EXPECT_NEAR(*rate, 1000.0 / 10 * 2 / 4, 1e-6);
    // A counter that wrapped still gives the increase.
    auto wrapped = LightFrequency(99, 0xFFFFFFFFu - 900, t1, t0, 1, 1);
    ASSERT_TRUE(wrapped.has_value());
    EXPECT_NEAR(*wrapped, 100.0, 1e-4); // dates carry about 10 us

    bool valid = true;
    for (auto invalid : {LightFrequency(1500, 500, t0, t0, 1, 1), // no time elapsed
                         LightFrequency(1500, 500, t0, t1, 1, 1), // clock went back
                         LightFrequency(1500, 500, t1, t0, 1, 0), // gain 0
                         LightFrequency(1500, 500, t1, t0, 0, 1)}) {
        EXPECT_FALSE(invalid.has_value());
        // The flag is set true before each call, so the test sees LightLog10 clear it for a
        // missing rate while returning 0.
        valid = true;
        EXPECT_EQ(LightLog10(invalid, 0.0, valid), 0.0);
        EXPECT_FALSE(valid);
    }

    // The level is the logarithm of signal minus offset: 1005 - 5 gives 3 and 6 - 5 gives 0. A
    // signal at or below the offset gives 0 and is invalid. A difference of one millionth gives
    // its logarithm, -6, yet is flagged invalid, as are infinity and NaN.
    struct Case {
        double signal, offset, level;
        bool valid;
    } cases[] = {
        {5.0, 5.0, 0.0, false}, {4.0, 5.0, 0.0, false},   {5.000001, 5.0, -6.0, false},
        {6.0, 5.0, 0.0, true},  {1005.0, 5.0, 3.0, true}, {INFINITY, 0.0, 0.0, false},
        {NAN, 0.0, 0.0, false},
    };
    for (const auto &c : cases) {
        // Starting the flag at the opposite of the expected value proves the call writes it in
        // both directions.
        valid = !c.valid;
        EXPECT_NEAR(LightLog10(c.signal, c.offset, valid), c.level, 1e-6) << c.signal;
        EXPECT_EQ(valid, c.valid) << c.signal;
    }
}

TEST(Conversions, WindDirectionTextRoundsHalvesToEven) {
    // Sectors are 22.5 degrees wide and halves go to the even sector: 11.25 is sector 0.5 and
    // becomes N, 33.75 is 1.5 and becomes NE. The value -1 still gives N and 382.5 gives the
    // no-data text, while -20 and 6000 throw.
    struct Case {
        Single degrees;
        const char *text;
    } cases[] = {
        {11.25f, "N"},    {33.75f, "NE"}, {350.f, "N"},     {337.5f, "N-NO"},           {-1.f, "N"},
        {292.5f, "W-NO"}, {180.f, "S"},   {247.5f, "O-SO"}, {382.5f, "Pas de données"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindDirToText(c.degrees), c.text) << c.degrees;
    EXPECT_THROW(WindDirToText(-20.f), ERangeError);
    EXPECT_THROW(WindDirToText(6000.f), ERangeError);
}

TEST(Conversions, AnalogLoopSensors) {
    // The output is preset to 99, so each check shows the call wrote it, including the 0 written
    // on failure.
    Single speed = 99;
    EXPECT_FALSE(AnalogWindSpeed(2767, speed));
    EXPECT_EQ(speed, 0.f);
    EXPECT_TRUE(AnalogWindSpeed(3000, speed));
    EXPECT_EQ(speed, 0.f);
    EXPECT_TRUE(AnalogWindSpeed(15373, speed));
    EXPECT_NEAR(speed, 30.0, 0.01);
    EXPECT_TRUE(AnalogWindSpeed(65535, speed)); // no upper bound on the speed
    EXPECT_GT(speed, 100.f);

    Single direction = 99;
    EXPECT_FALSE(AnalogWindDir(100, direction));
    EXPECT_EQ(direction, 0.f);
    // With 3074 reading 0 degrees, a quarter of 12298 above it reads about 90 degrees. 3074 +
    // 12300 = 15374 reaches 360 and wraps to 0.
    EXPECT_TRUE(AnalogWindDir(3074 + 12298 / 4, direction));
    EXPECT_NEAR(direction, 90.0, 0.1);
    EXPECT_TRUE(AnalogWindDir(15374, direction)); // 360 degrees and above wrap to 0
    EXPECT_EQ(direction, 0.f);
}

TEST(Conversions, WindChill) {
    // The output is preset to 123, and the last check shows that no failed call wrote it. The
    // failing calls are a 4.8 km/h wind, a false first argument, 10.5 C and a NaN input.
    double chill = 123;
    EXPECT_TRUE(WindChill(true, 20 / 3.6, 0, chill));
    EXPECT_NEAR(chill, -5.24, 0.01);
    EXPECT_TRUE(WindChill(true, 20 / 3.6, 10, chill)); // 10 C still computes
    chill = 123;
    EXPECT_FALSE(WindChill(true, 4.8 / 3.6, 0, chill));
    EXPECT_FALSE(WindChill(false, 20 / 3.6, 0, chill));
    EXPECT_FALSE(WindChill(true, 20 / 3.6, 10.5, chill));
    EXPECT_FALSE(WindChill(true, NAN, 0, chill));
    EXPECT_FALSE(WindChill(true, 20 / 3.6, NAN, chill));
    EXPECT_EQ(chill, 123);
}

TEST(Float24, KnownPatterns) {
    struct Case {
        double value;
        Byte b1, b2, b3;
    } cases[] = {
        {-10.0, 0xC1, 0x20, 0x00}, {10.0, 0x41, 0x20, 0x00}, {1.0, 0x3F, 0x80, 0x00},
        {0.5, 0x3F, 0x00, 0x00},   {0.0, 0x00, 0x00, 0x00},
    };
    for (const auto &c : cases) {
        // The bytes are preset to 1, so a routine that wrote nothing would fail even for the
        // all-zero pattern.
        Byte b1 = 1, b2 = 1, b3 = 1;
        Float_ToFloat24(c.value, b1, b2, b3);
        EXPECT_EQ(b1, c.b1) << c.value;
        EXPECT_EQ(b2, c.b2) << c.value;
        EXPECT_EQ(b3, c.b3) << c.value;
        // Decoding each expected pattern must give back the value exactly, not within a tolerance.
        EXPECT_EQ(Float24_ToFloat(c.b1, c.b2, c.b3), c.value);
    }
    // The fraction rounds up to the next power of two.
    Byte b1, b2, b3;
    Float_ToFloat24(1.99999, b1, b2, b3);
    EXPECT_EQ((std::uint32_t(b1) << 16) | (b2 << 8) | b3, 0x400000u);
}

TEST(Float24, OverflowRaisesAndWritesNothing) {
    for (double x :
         {std::ldexp(1.0, 129), std::ldexp(1.0, -128), -1e300, double(INFINITY), double(NAN)}) {
        // Each byte is preset to 7, so a sum of 21 afterwards shows the failed conversion wrote no
        // byte.
        Byte b1 = 7, b2 = 7, b3 = 7;
        try {
            Float_ToFloat24(x, b1, b2, b3);
            ADD_FAILURE() << "no exception for " << x;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Float_ToFloat24->Overflow");
        }
        EXPECT_EQ(b1 + b2 + b3, 21);
    }
}

TEST(Float24, EveryPatternRoundTrips) {
    // Every pattern but the zero code decodes and re-encodes to itself, exponents 0 and 255
    // included.
    int failures = 0;
    // All 2^24 - 1 nonzero patterns are tried, and the loop stops after five failures to keep the
    // report short.
    for (std::uint32_t v = 1; v < (1u << 24) && failures < 5; ++v) {
        Byte b1, b2, b3;
        Float_ToFloat24(Float24_ToFloat(Byte(v >> 16), Byte(v >> 8), Byte(v)), b1, b2, b3);
        std::uint32_t back = (std::uint32_t(b1) << 16) | (std::uint32_t(b2) << 8) | b3;
        if (back != v) {
            ADD_FAILURE() << std::hex << v << " came back as " << back;
            ++failures;
        }
    }
}
