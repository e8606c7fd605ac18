// The data pages over a year of one-minute history (525,600 points), each beside its yardstick,
// measured in turns in one run (median of the rounds):
//   - CSV export (text made and written through the atomic writer) beside a write of the same
//     number of bytes through the same writer, and beside a bare write() of them;
//     target: at least half the write's throughput;
//   - the clear-sky statistics of the year beside one paint of the year's sky graph;
//     target: faster than the paint;
//   - the table model's fill for a year beside the load of the year's twelve monthly files;
//     target: faster than the load.
#include "graphs/TimeSeriesGraph.h"
#include "model/AtomicFile.h"
#include "model/ClearSkyStatistics.h"
#include "model/Conversions.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/Folders.h"
#include "monitor/CsvExport.h"
#include "monitor/DataTableModel.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kYearPoints = 525600;
const TDateTime kFirst = EncodeDate(2024, 1, 1);
constexpr int kRounds = 7;

// A year of readings: day and night light, clear and cloudy spells, rain, gusts.
std::vector<TcapteursInfos> yearOfReadings() {
    std::vector<TcapteursInfos> points(kYearPoints);
    for (int i = 0; i < kYearPoints; ++i) {
        TcapteursInfos &p = points[static_cast<std::size_t>(i)];
        const double t = i / 1440.0;
        p.DateSysteme = kFirst + t;
        const double sun = std::cos((t - std::floor(t) - 0.5) * 2 * std::numbers::pi);
        p.ValueTempDeg = static_cast<Single>(10 + 10 * std::sin(t / 58) + 6 * sun);
        p.ValueSkyDeg = static_cast<Single>(-30 + 26 * (0.5 + 0.5 * std::sin(t * 0.7)));
        p.DeltaTempDeg = p.ValueSkyDeg - p.ValueTempDeg;
        p.Humidity = static_cast<Single>(std::clamp(70 - 20 * sun, 3.0, 100.0));
        p.RainStatus = std::sin(t * 0.37) > 0.9 ? 1 : 0;
        p.ValidWindGUST = i % 97 != 0;
        p.WindSpeedMax_ms = static_cast<Single>(4 + 3.5 * std::sin(t * 1.9));
        p.DirSpeedMax_deg = static_cast<Single>(std::fmod(250 + 60 * std::sin(t * 2) + 360, 360));
        p.ValidLight = i % 89 != 0;
        p.Lumex = sun > 0 ? 3.5 * sun : -0.8;
    }
    return points;
}

double seconds(const std::function<void()> &work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void bareWrite(const std::string &name, const std::string &bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("bare write failed");
    ::close(fd);
}

void report(const char *what, double work, const char *yardstick, double baseline,
            const char *target, bool met) {
    std::printf("%-34s %9.1f ms   %-34s %9.1f ms   ratio %5.2f   %s: %s\n", what, work * 1e3,
                yardstick, baseline * 1e3, baseline / work, target, met ? "met" : "NOT met");
}

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    ConversionsInit();
    DataDeclaraInit();
    SetupInfos.RangeDateDisplay = 366; // the whole year is in the display range

    const char *tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/brumacast-bench-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return 1;
    LogPath = AppPath = folder + "/";
    const std::string dataDir = folder + "/Datas/";
    ForceDirectories(dataDir);

    {
        std::lock_guard lock(DataStation.Lock);
        DataStation.Points = yearOfReadings();
    }
    // The year as its twelve monthly files.
    SaveDataFiles(dataDir, 12, DataStation, LastDate{kFirst + 365});

    const std::string csvName = folder + "/year.csv";
    const std::string csv = CsvExportText(DataStation.Points);
    const std::string plainName = folder + "/plain.bin", bareName = folder + "/bare.bin";

    TimeSeriesGraph sky(1000, 600);
    sky.TypeData = IRData;
    sky.Tg = {-50, 30, kFirst, kFirst + 366, 0, 0};
    TDataTableModel model(DataStation);

    std::vector<double> textTimes, exportTimes, plainTimes, bareTimes, statsTimes, paintTimes,
        fillTimes, loadTimes;
    for (int round = 0; round < kRounds; ++round) {
        plainTimes.push_back(seconds([&] { WriteFileAtomically(plainName, csv); }));
        exportTimes.push_back(seconds([&] { ExportHistoryCsv(csvName, DataStation); }));
        bareTimes.push_back(seconds([&] { bareWrite(bareName, csv); }));
        textTimes.push_back(seconds([&] { (void)CsvExportText(DataStation.Points); }));

        paintTimes.push_back(seconds([&] { sky.Display(); }));
        statsTimes.push_back(seconds([&] {
            TSkyStatistics stats;
            ComputeStatistics(DataStation, stats, kFirst, kFirst + 366);
        }));

        loadTimes.push_back(seconds([&] {
            TTDataStation loaded;
            LoadDataFiles(dataDir, 12, loaded, kFirst + 365);
        }));
        fillTimes.push_back(seconds([&] { model.fill({}); }));
    }

    std::printf("A year of one-minute history: %d points, CSV of %.1f MB, median of %d rounds\n",
                kYearPoints, static_cast<double>(csv.size()) / 1e6, kRounds);
    const double exported = median(exportTimes), plain = median(plainTimes);
    report("CSV export", exported, "atomic write of the same bytes", plain,
           "throughput ratio >= 0.5", plain / exported >= 0.5);
    report("CSV export", exported, "bare write() of the same bytes", median(bareTimes),
           "(for information)", true);
    std::printf("(CSV text alone: %.1f ms)\n", median(textTimes) * 1e3);
    const double stats = median(statsTimes), paint = median(paintTimes);
    report("statistics of the year", stats, "one paint of the year's sky graph", paint, "ratio > 1",
           paint > stats);
    const double fill = median(fillTimes), load = median(loadTimes);
    report("table model fill for the year", fill, "load of the twelve month files", load,
           "ratio > 1", load > fill);
    std::printf("table rows: %d\n", model.rowCount());

    std::filesystem::remove_all(folder);
    return 0;
}
