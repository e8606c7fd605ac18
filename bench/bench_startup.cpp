// Start-up to the window shown with a year of stored readings (about 520,000 points), beside
// the plain load of the same files in the same run. Target: the window within 1.5 times the
// load.
#include "monitor/MainForm_Sky.h"
#include "tests/support/TestHome.h"

#include "model/AutomationState.h"
#include "model/Conversions.h"
#include "model/DataFiles.h"
#include "model/Folders.h"
#include "model/Locks.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/SensorOrders.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMonths = 12;

// One reading a minute over the last twelve months, written as monthly files.
void WriteYearOfHistory() {
    TTDataStation history;
    const TDateTime now = Now();
    const TDateTime first = now - 365.0;
    for (TDateTime t = first; t < now; t += 1.0 / 1440) {
        TcapteursInfos p;
        p.DateSysteme = t;
        p.ValueTempDeg = 10.0f;
        p.DeltaTempDeg = -25.0f;
        p.Humidity = 60.0f;
        history.Points.push_back(p);
    }
    SaveDataFiles(DataPath, kMonths, history);
}

void BM_LoadHistory(benchmark::State &state) {
    std::size_t points = 0;
    for (auto _ : state) {
        TTDataStation loaded;
        LoadDataFiles(DataPath, kMonths, loaded);
        points = loaded.Points.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
}

void BM_StartupToWindowShown(benchmark::State &state) {
    const QStringList arguments{QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")};
    for (auto _ : state) {
        state.PauseTiming();
        DataDeclaraInit();
        state.ResumeTiming();
        {
            TMainForm_Sky window(arguments);
            window.show();
            QApplication::processEvents();
            state.PauseTiming();
        }
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_LoadHistory)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_StartupToWindowShown)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv) {
    MarkMainThread();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    IsolateTestHome();
    QApplication app(argc, argv);
    ConversionsInit();
    DataDeclaraInit();
    VavuvarezovVarsInit();
    InstallSensorOrders();
    const std::string folder = MakeTestFolder("startup") + "/";
    DataPath = LogPath = JpegPath = folder;
    DatabaseRegistry.write(RegSetting::NbMonthtoLoad, Word{kMonths});
    WriteYearOfHistory();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("Target: BM_StartupToWindowShown within 1.5 x BM_LoadHistory\n");
    benchmark::Shutdown();
    return 0;
}
