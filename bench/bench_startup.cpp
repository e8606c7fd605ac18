// Start-up, from the process start to the main window mapped on the X server, with a year of
// one-minute history (twelve monthly files) and with none, beside the plain load of the same
// files in this process: the history's extra cost at most 1.5 times the load; and the empty
// start beside a bare Qt window started the same way (bench/idle_labels.cpp): at most 1.5
// times. Interleaved, median of several rounds, wall time. Run it under an X server:
// xvfb-run -a bench_startup.
//   bench_startup [--rounds=N]
#include "bench/Interleaved.h"
#include "bench/MonitorProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestHome.h"
#include "tools/synthetic_history/SyntheticHistory.h"

#include "model/Conversions.h"
#include "model/DataFiles.h"
#include "model/Folders.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

constexpr int kMonths = 12;

// The time from the program's start to its main window mapped, in milliseconds.
double startToMapped(const MonitorHome &home, const std::string &bus) {
    MapWatcher watcher;
    WindowProgram monitor(MonitorProgram(), {QStringLiteral("/Sim=1")}, home, bus, {});
    return monitor.waitForWindow(watcher, kMonitorTitle) - monitor.startedAt();
}

// The same for a bare Qt window: what any Qt program costs to show on this machine.
double bareWindowToMapped(const MonitorHome &home, const std::string &bus) {
    MapWatcher watcher;
    WindowProgram labels(IdleLabelsProgram(), {}, home, bus, {});
    return labels.waitForWindow(watcher, "idle labels") - labels.startedAt();
}

void setMonthsToLoad(const MonitorHome &home) {
    TDatabaseRegistry store(TRegStoreLocation{home.settingsFile()});
    store.write(RegSetting::NbMonthtoLoad, Word{kMonths});
}

} // namespace

int main(int argc, char **argv) {
    // The monitor loads the year in a fresh process, touching each page of its history for the
    // first time; so must the plain load. Past the first free of a large block glibc keeps such
    // blocks for reuse, and every later round would load into memory already touched: with a
    // fixed threshold they go back to the system when freed, as a fresh process never had them.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    IsolateTestHome();
    QCoreApplication app(argc, argv);
    const int rounds = IntArgument(argc, argv, "rounds", 7);
    const ProgramBench bench(argv[0]);
    if (!bench.ready())
        return 2;
    LogPath = MakeTestFolder("startup-log") + "/";

    const MonitorHome empty("startup-empty");
    const MonitorHome year("startup-year");
    setMonthsToLoad(empty);
    setMonthsToLoad(year);
    const std::vector<TcapteursInfos> points = YearUntilNow();
    const std::size_t bytes = WriteMonthlyFiles(year.dataFolder(), points);
    std::size_t loaded = 0;

    const MonitorHome bare("startup-bare");
    const std::vector<BenchCase> cases = {
        {"bare Qt window, start to mapped", [&] { bareWindowToMapped(bare, bench.busAddress()); }},
        {"process start to window mapped, no history",
         [&] { startToMapped(empty, bench.busAddress()); }},
        {"process start to window mapped, a year",
         [&] { startToMapped(year, bench.busAddress()); }},
        {"plain load of the year's files", [&] {
             TTDataStation history;
             LoadDataFiles(year.dataFolder(), kMonths, history);
             loaded = history.Points.size();
         }}};
    std::printf("bench_startup: %zu points in %d monthly files, %.1f MB, wall time\n",
                points.size(), kMonths, static_cast<double>(bytes) / 1e6);
    std::vector<double> ms;
    try {
        ms = InterleavedMedians(cases, rounds, BenchClock::Wall);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("points loaded: %zu; the year adds %.1f ms to the start\n", loaded, ms[2] - ms[1]);
    ReportRatio("start-up: the year's extra cost / plain load", (ms[2] - ms[1]) / ms[3], 1.5);
    ReportRatio("start-up: empty start / bare Qt window", ms[1] / ms[0], 1.5);
    return 0;
}
