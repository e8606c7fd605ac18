/*
 * Builds synthetic one-minute readings from sums of sines of the elapsed days plus seeded noise,
 * and writes a list of readings out as monthly data files. MinuteReadings derives every field of a
 * point from its index and its date alone, so equal arguments give an equal vector.
 * WriteMonthlyFiles splits a time-ordered vector into runs of one calendar month and writes each
 * run atomically through the data-file codec.
 */
#include "tools/synthetic_history/SyntheticHistory.h"

#include "model/AtomicFile.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// A fixed pseudo-random number in [-1, 1] for each index (splitmix64), the same on every run.
double pseudoRandom(std::uint64_t i) {
    // The splitmix64 steps applied to the index alone, with no state kept, so equal indices give
    // equal numbers.
    std::uint64_t z = i + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits divided by 2^52 lie in [0, 2), and subtracting 1 gives [-1, 1).
    return static_cast<double>(z >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

} // namespace

std::vector<TcapteursInfos> MinuteReadings(TDateTime first, std::size_t count, double noise) {
    std::vector<TcapteursInfos> points(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Each field adds its own salt (0, 7, 13, 29, 31) to the index so that the fields do not
        // share one noise value; a noise of 0 removes it.
        auto jitter = [&](std::uint64_t salt) { return noise * pseudoRandom(i + salt); };
        TcapteursInfos &p = points[i];
        const double t = static_cast<double>(i) / 1440.0; // days from the first point
        p.DateSysteme = first + t;
        // The fractional part of the date is the time of day. At 06:00, day is 0.25 and sun is
        // cos(-π/2) = 0; at midnight sun is -1.
        const double day = p.DateSysteme - std::floor(p.DateSysteme);
        const double sun = std::cos((day - 0.5) * 2 * std::numbers::pi); // 1 at noon
        const double season = std::sin(t / 58.0);
        p.ValueTempDeg = static_cast<Single>(10 + 10 * season + 6 * sun + 0.3 * jitter(0));
        p.Humidity = static_cast<Single>(
            std::clamp(70 - 20 * sun + 15 * std::sin(t * 1.3) + 2 * jitter(7), 3.0, 100.0));
        p.DewPoint = static_cast<Single>(p.ValueTempDeg - (100 - p.Humidity) / 5);
        // cloud lies in [0, 1], which puts the sky from -30 (clear) to -4 (overcast) before the
        // wobble and the noise.
        const double cloud = 0.5 + 0.5 * std::sin(t * 0.7) * std::sin(t * 2.3);
        p.ValueSkyDeg =
            static_cast<Single>(-30 + 26 * cloud + 5 * std::sin(t * 6.3) + 0.4 * jitter(13));
        p.DeltaTempDeg = p.ValueSkyDeg - p.ValueTempDeg;
        p.ValueSkyVolts = static_cast<Single>(1.2 + 0.02 * p.ValueSkyDeg);
        p.ValueCanVolts = static_cast<Single>(1.6 + 0.01 * p.ValueTempDeg);
        p.ValueCanDeg = static_cast<Single>(p.ValueTempDeg + 1.5);
        p.ValueTempFceDeg = static_cast<Single>(p.ValueTempDeg + 3 + 2 * std::sin(t * 5));
        p.PowerRainDet = static_cast<Byte>(40 + 30 * (0.5 + 0.5 * std::sin(t * 9)));
        p.PowerVolts = static_cast<Single>(12.2 + 0.3 * std::sin(t * 4));
        // Rain is 1 only where the product of the two slow sines exceeds 0.6.
        p.RainStatus = std::sin(t * 0.37) * std::sin(t * 3.1) > 0.6 ? 1 : 0;
        const double wind = std::max(0.0, 4 + 3.5 * std::sin(t * 1.9) + 1.5 * jitter(29));
        // Windy spells: while sin(t·0.21) exceeds 0.95, the gust is five times the wind.
        p.WindSpeedMax_ms = static_cast<Single>(std::sin(t * 0.21) > 0.95 ? 5 * wind : wind);
        p.DirSpeedMax_deg =
            static_cast<Single>(std::fmod(250 + 60 * std::sin(t * 2) + 20 * jitter(31) + 360, 360));
        // Every 97th minute, index 0 included, has an invalid gust, and every 89th an invalid
        // light level.
        p.ValidWindGUST = (i % 97) != 0;
        p.Lumex = sun > 0 ? 3.5 * sun : -0.8 + 0.1 * std::sin(t * 30);
        p.ValidLight = (i % 89) != 0;
        p.LightValueAbs = static_cast<Cardinal>(1000 + 900 * sun);
        p.GainLight = 1;
        p.DividLight = 1;
    }
    return points;
}

std::size_t WriteMonthlyFiles(const std::string &dataFolder,
                              const std::vector<TcapteursInfos> &points) {
    ForceDirectories(dataFolder);
    std::size_t bytes = 0;
    auto begin = points.begin();
    while (begin != points.end()) {
        // Points must be in time order. Each run of one year and month becomes one file, so a
        // month met in two runs would have its file written twice. An empty vector writes nothing
        // and returns 0.
        const DateParts month = DecodeDate(begin->DateSysteme);
        const auto end = std::find_if(begin, points.end(), [&](const TcapteursInfos &p) {
            const DateParts d = DecodeDate(p.DateSysteme);
            return d.year != month.year || d.month != month.month;
        });
        const std::vector<std::uint8_t> file =
            EncodeDataFile(std::span(&*begin, static_cast<std::size_t>(end - begin)));
        WriteFileAtomically(DataFileName(dataFolder, month.year, month.month), file);
        bytes += file.size();
        begin = end;
    }
    return bytes;
}
