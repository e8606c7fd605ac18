// Painting speed of the time-series graph over a year and over a day of one-minute readings,
// beside a bare QPainter polyline through the same points (the yardstick: a full repaint of
// the year should cost no more than the polyline).
#include "graphs/GraphScale.h"
#include "graphs/TimeSeriesGraph.h"
#include "model/Conversions.h"
#include "model/Records.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

constexpr double kStart = 46000;
constexpr int kYearPoints = 525600;
constexpr int kWidth = 1000;
constexpr int kHeight = 600;

void fillYear() {
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    if (DataStation.Points.size() == static_cast<std::size_t>(kYearPoints))
        return;
    DataStation.Points.clear();
    DataStation.Points.reserve(kYearPoints);
    for (int i = 0; i < kYearPoints; ++i) {
        TcapteursInfos p;
        p.DateSysteme = kStart + i / 1440.0;
        const double t = i / 1440.0;
        p.ValueSkyDeg = static_cast<Single>(-25 + 15 * std::sin(t * 0.7) + 5 * std::sin(t * 6.3));
        p.ValueTempDeg = static_cast<Single>(10 + 10 * std::sin(t / 58));
        p.DeltaTempDeg = p.ValueSkyDeg - p.ValueTempDeg;
        p.Humidity = static_cast<Single>(60 + 30 * std::sin(t * 1.3));
        p.RainStatus = std::sin(t * 0.37) > 0.9 ? 1 : 0;
        p.Lumex = 2 * std::sin(t * 6.283);
        p.ValidLight = true;
        DataStation.Points.push_back(p);
    }
}

std::unique_ptr<TimeSeriesGraph> makeGraph(TTypeDataGraph kind, double days) {
    auto made = std::make_unique<TimeSeriesGraph>(kWidth, kHeight);
    TimeSeriesGraph &graph = *made;
    graph.TypeData = kind;
    graph.unit_Str = "°";
    graph.Tg = {-50, 30, kStart + kYearPoints / 1440.0 - days, kStart + kYearPoints / 1440.0, 0, 0};
    return made;
}

void setUp() {
    DataDeclaraInit();
    ConversionsInit();
    SetupInfos.RangeDateDisplay = 366; // every point of the year is in the display range
    fillYear();
}

void BM_PaintYear(benchmark::State &state) {
    setUp();
    const auto graphMade = makeGraph(static_cast<TTypeDataGraph>(state.range(0)), 365);
    TimeSeriesGraph &graph = *graphMade;
    for (auto _ : state)
        graph.Display();
    state.SetItemsProcessed(state.iterations() * kYearPoints);
}
BENCHMARK(BM_PaintYear)
    ->Arg(IRData)
    ->Arg(MoistureData)
    ->Arg(TempData)
    ->Unit(benchmark::kMillisecond);

void BM_PaintDay(benchmark::State &state) {
    setUp();
    const auto graphMade = makeGraph(IRData, 1);
    TimeSeriesGraph &graph = *graphMade;
    SetupInfos.RangeDateDisplay = 1;
    for (auto _ : state)
        graph.Display();
    SetupInfos.RangeDateDisplay = 366;
}
BENCHMARK(BM_PaintDay)->Unit(benchmark::kMillisecond);

// The yardstick: the same points mapped to pixels and drawn as one QPainter polyline.
void BM_BarePolylineYear(benchmark::State &state) {
    setUp();
    const auto graphMade = makeGraph(IRData, 365);
    TimeSeriesGraph &graph = *graphMade;
    SetPlotSize(graph.Tg, graph.Borders, kWidth, kHeight);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::black);
        QPolygon polygon;
        polygon.reserve(kYearPoints);
        {
            std::lock_guard<std::mutex> lock(DataStation.Lock);
            for (const TcapteursInfos &p : DataStation.Points)
                polygon << QPoint(
                    static_cast<int>(DateToPixX(graph.Tg, graph.Borders, p.DateSysteme)),
                    static_cast<int>(ValueToPixY(graph.Tg, graph.Borders, p.ValueSkyDeg)));
        }
        QPainter painter(&image);
        painter.setPen(Qt::red);
        painter.drawPolyline(polygon);
    }
    state.SetItemsProcessed(state.iterations() * kYearPoints);
}
BENCHMARK(BM_BarePolylineYear)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
