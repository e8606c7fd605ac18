// Invented readings of simulation mode.
#include "model/Conversions.h"
#include "sensorlink/Simulation.h"

#include <gtest/gtest.h>

// A source that always returns 0 fixes every random field, so only the step moves the readings.
// Steps 0, 5, 10 and 15 are a quarter of the sky sine apart, and the sky volts land on 2, 4, 2 and
// 0. The can volts are checked against 2.5 plus or minus twice the listed factors.
TEST(SimulatedReading, SineFixedPoints) {
    struct Case {
        Cardinal step;
        float skyVolts, canVolts;
    };
    const SimRandom zero = [](int) { return 0; };
    for (Case c :
         {Case{0, 2.0f, 2.5f}, Case{5, 4.0f, 2.5f + 2.0f * 0.9009689f},
          Case{10, 2.0f, 2.5f + 2.0f * 0.7818315f}, Case{15, 0.0f, 2.5f - 2.0f * 0.2225209f}}) {
        TcapteursInfos r;
        SimulateWeatherReading(r, c.step, 45000.5, zero);
        EXPECT_NEAR(r.ValueSkyVolts, c.skyVolts, 1e-5) << c.step;
        EXPECT_NEAR(r.ValueCanVolts, c.canVolts, 1e-5) << c.step;
        // The degree fields must be the conversion functions applied to the volts; can degrees are
        // the thermistor conversion minus 2, and the delta is sky minus ambient degrees.
        EXPECT_FLOAT_EQ(r.ValueSkyDeg, static_cast<float>(SkyVoltsToDeg(r.ValueSkyVolts)));
        EXPECT_FLOAT_EQ(r.ValueCanDeg, static_cast<float>(ThermistorToDeg(r.ValueCanVolts) - 2));
        EXPECT_FLOAT_EQ(r.DeltaTempDeg, r.ValueSkyDeg - r.ValueTempDeg);
        EXPECT_DOUBLE_EQ(r.DateSysteme, 45000.5);
    }
}

// SimRandom takes a bound n; returning 0 or n - 1 draws the bottom or top of each simulated range,
// e.g. temperature 20 to 30, humidity 70 to 80, direction 0 to 337.5, rain status 0 or 1.
TEST(SimulatedReading, RangesAtBothEndsOfTheRandomSource) {
    struct Case {
        const char *what;
        SimRandom random;
        float temp, humidity, power, speed, direction;
        Byte rain;
    };
    const Case cases[] = {
        {"lowest", [](int) { return 0; }, 20.0f, 70.0f, 12.0f, 20.0f, 0.0f, 0},
        {"highest", [](int n) { return n - 1; }, 30.0f, 80.0f, 12.9f, 24.0f, 337.5f, 1},
    };
    for (const Case &c : cases) {
        TcapteursInfos r;
        // Preset so the test can see that the weather simulation leaves the rain detector power
        // and the light counter alone.
        r.PowerRainDet = 33;
        r.LightValueAbs = 99;
        SimulateWeatherReading(r, 3, 45000.5, c.random);
        EXPECT_FLOAT_EQ(r.ValueTempDeg, c.temp) << c.what;
        EXPECT_FLOAT_EQ(r.ValueTempFceDeg, c.temp) << c.what;
        EXPECT_FLOAT_EQ(r.Humidity, c.humidity) << c.what;
        EXPECT_FLOAT_EQ(r.DewPoint, static_cast<float>(DewPointCalc(r.Humidity, r.ValueTempDeg)));
        EXPECT_FLOAT_EQ(r.PowerVolts, c.power) << c.what;
        EXPECT_FLOAT_EQ(r.WindSpeedMax_ms, c.speed) << c.what;
        EXPECT_FLOAT_EQ(r.DirSpeedMax_deg, c.direction) << c.what;
        EXPECT_EQ(r.RainStatus, c.rain) << c.what;
        EXPECT_TRUE(r.ValidWindGUST);
        // Not simulated: left as they were.
        EXPECT_EQ(r.PowerRainDet, 33);
        EXPECT_EQ(r.LightValueAbs, 99u);
    }
}

// Step 0 resets the counter to 0 even from 500; steps 1 and 2 then add 12 with random 2 and 10
// with random 0, so each step adds 10 plus the drawn value.
TEST(SimulatedReading, LightCounterGrowsAndIsNeverValid) {
    TcapteursInfos r;
    r.LightValueAbs = 500;
    SimulateLightReading(r, 0, [](int) { return 2; });
    EXPECT_EQ(r.LightValueAbs, 0u);
    SimulateLightReading(r, 1, [](int) { return 2; });
    EXPECT_EQ(r.LightValueAbs, 12u);
    SimulateLightReading(r, 2, [](int) { return 0; });
    EXPECT_EQ(r.LightValueAbs, 22u);
    EXPECT_EQ(r.GainLight, 100);
    EXPECT_EQ(r.DividLight, 1);
    EXPECT_FALSE(r.ValidLight);
    EXPECT_EQ(r.Lumex, 0.0);

    // SimRandomDefault(n) must stay within 0 to n - 1, checked 200 times each for a small, a
    // power-of-two and an odd bound.
    for (int n : {2, 16, 1001})
        for (int i = 0; i < 200; ++i) {
            const int v = SimRandomDefault(n);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n);
        }
}
