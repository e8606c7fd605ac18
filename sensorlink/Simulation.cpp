/*
 * Invents sensor readings for simulation mode. SimRandomDefault serves one clock-seeded generator,
 * shared by every caller behind a mutex. The two Simulate functions fill a TcapteursInfos from a
 * step number and a random source that can be swapped.
 */
#include "sensorlink/Simulation.h"

#include "model/Conversions.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <random>

Cardinal SimCounter = 0;

int SimRandomDefault(int n) {
    static std::mutex lock;
    static std::mt19937 generator(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    std::lock_guard<std::mutex> guard(lock);
    // n must be at least 1: random(1) always gives 0, and random(16) gives a wind index from 0 to
    // 15.
    return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

void SimulateWeatherReading(TcapteursInfos &r, Cardinal step, TDateTime now,
                            const SimRandom &random) {
    const double pi = std::numbers::pi;
    // random(1001) / 1000 runs from 0.000 to 1.000 in steps of 0.001, so the temperature spans 20
    // to 30 °C, both ends included.
    r.ValueTempDeg = static_cast<Single>(20 + 10.0 * random(1001) / 1000);
    r.Humidity = static_cast<Single>(70 + 10.0 * random(1001) / 1000);
    // Uses the humidity and temperature set on the two lines above, so those lines must come
    // first.
    r.DewPoint = static_cast<Single>(DewPointCalc(r.Humidity, r.ValueTempDeg));
    r.DateSysteme = now;
    r.ValueTempFceDeg = static_cast<Single>(20 + 10.0 * random(1001) / 1000);
    // A sine of period 20 steps: 0 V at step 15, 4 V at step 5.
    r.ValueSkyVolts = static_cast<Single>(2 + 2 * std::sin(pi * step / 10));
    r.ValueSkyDeg = static_cast<Single>(SkyVoltsToDeg(r.ValueSkyVolts));
    // A period of 28 steps, between 0.5 and 4.5 V, so the sky and canopy curves drift apart.
    r.ValueCanVolts = static_cast<Single>(2.5 + 2 * std::sin(pi * step / 14));
    r.ValueCanDeg = static_cast<Single>(ThermistorToDeg(r.ValueCanVolts) - 2);
    r.RainStatus = static_cast<Byte>(random(2));
    r.PowerVolts = static_cast<Single>(12 + random(10) / 10.0);
    r.DirSpeedMax_deg = static_cast<Single>(WindIndexToDeg(static_cast<Byte>(random(16))));
    r.WindSpeedMax_ms = static_cast<Single>(20 + random(5));
    r.ValidWindGUST = true;
    r.DeltaTempDeg = r.ValueSkyDeg - r.ValueTempDeg;
}

void SimulateLightReading(TcapteursInfos &r, Cardinal step, const SimRandom &random) {
    // Step 0 restarts the counter at 0; each later step adds 10, 11 or 12 to the previous value.
    r.LightValueAbs = step == 0 ? 0 : r.LightValueAbs + 10 + static_cast<Cardinal>(random(3));
    r.GainLight = 100;
    r.DividLight = 1;
    r.ValidLight = false;
    r.Lumex = 0;
}
