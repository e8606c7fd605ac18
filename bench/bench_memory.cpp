// Peak resident memory of the monitor with a year of one-minute history loaded (twelve monthly
// files) and after its first new reading is stored, beside the empty start plus the bytes of
// the files: at most 1.2 times. Median of several rounds. Run it under an X server:
// xvfb-run -a bench_memory.
//   bench_memory [--rounds=N]
#include "bench/Interleaved.h"
#include "bench/MonitorProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestHome.h"
#include "tools/synthetic_history/SyntheticHistory.h"

#include "model/Conversions.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

constexpr int kMonths = 12;

struct Peaks {
    double loaded = 0;       // MB, once the window is mapped
    double firstReading = 0; // MB, once the first new reading is stored
};

Peaks peaksOf(const MonitorHome &home, const std::string &bus) {
    const std::string weatherFile = home.path() + "/weather.txt";
    std::filesystem::remove(weatherFile);
    MapWatcher watcher;
    // Polls twenty times faster: the first reading comes a second after the timers start.
    WindowProgram monitor(MonitorProgram(), {QStringLiteral("/Sim=1")}, home, bus,
                          {"BRUMACAST_POLL_SCALE=20"});
    monitor.waitForWindow(watcher, kMonitorTitle);
    Peaks peaks;
    peaks.loaded = static_cast<double>(monitor.peakResidentBytes()) / 1e6;
    // Every reading is stored, then the weather file written: once it is there, the point is in.
    const double deadline = WallMs() + 60000;
    while (!std::filesystem::exists(weatherFile) && WallMs() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    peaks.firstReading = static_cast<double>(monitor.peakResidentBytes()) / 1e6;
    return peaks;
}

void configure(const MonitorHome &home) {
    TDatabaseRegistry store(TRegStoreLocation{home.settingsFile()});
    store.write(RegSetting::NbMonthtoLoad, Word{kMonths});
    store.write(RegSetting::UnderSampleDataFactor, Word{1});
    store.write(RegSetting::BoltWoodFileName, home.path() + "/weather.txt");
}

} // namespace

int main(int argc, char **argv) {
    IsolateTestHome();
    QCoreApplication app(argc, argv);
    const int rounds = IntArgument(argc, argv, "rounds", 3);
    const ProgramBench bench(argv[0]);
    if (!bench.ready())
        return 2;

    const MonitorHome empty("memory-empty");
    const MonitorHome year("memory-year");
    configure(empty);
    configure(year);
    const std::vector<TcapteursInfos> points = YearUntilNow();
    const double fileMb = static_cast<double>(WriteMonthlyFiles(year.dataFolder(), points)) / 1e6;

    std::vector<double> emptyLoaded, emptyFirst, yearLoaded, yearFirst;
    for (int round = 0; round < rounds; ++round) {
        Peaks e, y;
        try {
            e = peaksOf(empty, bench.busAddress());
            y = peaksOf(year, bench.busAddress());
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        emptyLoaded.push_back(e.loaded);
        emptyFirst.push_back(e.firstReading);
        yearLoaded.push_back(y.loaded);
        yearFirst.push_back(y.firstReading);
        std::printf("  round %d: empty %.1f / %.1f MB, a year %.1f / %.1f MB (loaded / after the "
                    "first reading)\n",
                    round + 1, e.loaded, e.firstReading, y.loaded, y.firstReading);
    }
    const double base = Median(emptyFirst) + fileMb;
    std::printf("bench_memory: %zu points, %.1f MB of files; peak RSS medians: empty %.1f MB, "
                "a year loaded %.1f MB, after the first reading %.1f MB\n",
                points.size(), fileMb, Median(emptyFirst), Median(yearLoaded), Median(yearFirst));
    ReportRatio("peak RSS, a year loaded / (empty + file bytes)",
                Median(yearLoaded) / (Median(emptyLoaded) + fileMb), 1.2);
    ReportRatio("peak RSS, after the first reading / (empty + file bytes)",
                Median(yearFirst) / base, 1.2);
    return 0;
}
