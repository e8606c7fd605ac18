// Painting a year of one-minute readings (12 x 43,200 points, a one-year view) at 1000 x 600:
// each graph kind beside a bare QPainter polyline through the same points (target: at most 0.5
// times), and the wind rose with the year loaded beside the rose painted from a history holding
// only the last 24 hours (target: at most 2 times). Interleaved, median of several rounds.
//   bench_graphs [--rounds=N] [--only=TEXT]   (only the cases whose name holds TEXT)
#include "bench/Interleaved.h"
#include "graphs/GraphScale.h"
#include "graphs/TimeSeriesGraph.h"
#include "graphs/WindRose.h"
#include "model/Conversions.h"
#include "model/Records.h"
#include "tools/synthetic_history/SyntheticHistory.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

constexpr double kFirst = 46000;
constexpr int kWidth = 1000;
constexpr int kHeight = 600;

struct Kind {
    std::string name;
    TTypeDataGraph type;
};

const Kind kKinds[] = {
    {"sky minus ground", IRData_Minus_Sol},
    {"sky", IRData},
    {"light", Lighdata},
    {"humidity", MoistureData},
    {"temperature", TempData},
    {"wind speed", WinData},
};

// Swaps `points` with the history's points.
void setHistory(std::vector<TcapteursInfos> &points) {
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    DataStation.Points.swap(points);
}

// The yardstick: the graph's points mapped to pixels and drawn as one QPainter polyline.
void barePolyline(const TimeSeriesGraph &graph, QImage &image) {
    image.fill(Qt::black);
    QPolygon polygon;
    {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        polygon.reserve(static_cast<qsizetype>(DataStation.Points.size()));
        for (const TcapteursInfos &p : DataStation.Points) {
            double value = 0;
            if (PlottedValue(p, graph.TypeData, value))
                polygon << QPoint(
                    static_cast<int>(DateToPixX(graph.Tg, graph.Borders, p.DateSysteme)),
                    static_cast<int>(ValueToPixY(graph.Tg, graph.Borders, value)));
        }
    }
    QPainter painter(&image);
    painter.setPen(Qt::red);
    painter.drawPolyline(polygon);
}

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int rounds = IntArgument(argc, argv, "rounds", 15);
    DataDeclaraInit();
    ConversionsInit();
    SetupInfos.RangeDateDisplay = 366; // a one-year view: every point of the year is shown

    // The histories take turns in DataStation, swapped outside the timing: the one held has an
    // empty slot here.
    enum : std::size_t { NoisyYear, SmoothYear, LastDay };
    std::vector<std::vector<TcapteursInfos>> histories(3);
    histories[NoisyYear] = MinuteReadings(kFirst, kYearOfMinutes);
    histories[SmoothYear] = MinuteReadings(kFirst, kYearOfMinutes, 0);
    const double last = histories[NoisyYear].back().DateSysteme;
    for (const TcapteursInfos &p : histories[NoisyYear])
        if (last - p.DateSysteme <= 1.0)
            histories[LastDay].push_back(p);
    std::size_t held = LastDay;
    setHistory(histories[held]);
    auto hold = [&](std::size_t wanted) {
        return [&, wanted] {
            if (held == wanted)
                return;
            setHistory(histories[held]);
            setHistory(histories[wanted]);
            held = wanted;
        };
    };

    std::vector<std::unique_ptr<TimeSeriesGraph>> graphs;
    QImage yardstick(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<BenchCase> cases;
    for (const std::size_t history : {NoisyYear, SmoothYear}) {
        const std::string data = history == NoisyYear ? ", sensor noise" : ", smooth";
        hold(history)();
        for (const Kind &k : kKinds) {
            auto graph = std::make_unique<TimeSeriesGraph>(kWidth, kHeight);
            graph->TypeData = k.type;
            graph->unit_Str = "°";
            graph->DoAutoScale(0); // the whole year, values fitted as the "Auto" button does
            TimeSeriesGraph *g = graph.get();
            cases.push_back(
                {"paint a year: " + k.name + data, [g] { g->Display(); }, hold(history)});
            cases.push_back({"bare polyline: " + k.name + data,
                             [g, &yardstick] { barePolyline(*g, yardstick); }, hold(history)});
            graphs.push_back(std::move(graph));
        }
    }
    WindRose rose(400, 400);
    rose.DisplayGUST = true;
    rose.Autoscale = true;
    cases.push_back({"wind rose, a year loaded", [&] { rose.Display(); }, hold(NoisyYear)});
    cases.push_back({"wind rose, the last 24 hours only", [&] { rose.Display(); }, hold(LastDay)});

    const std::string only = TextArgument(argc, argv, "only", "");
    if (!only.empty()) {
        std::erase_if(cases,
                      [&](const BenchCase &c) { return c.name.find(only) == std::string::npos; });
        const std::vector<double> ms = InterleavedMedians(cases, rounds);
        return 0;
    }
    std::printf("bench_graphs: %zu points, %d x %d, one-year view, interleaved, thread CPU time\n",
                static_cast<std::size_t>(kYearOfMinutes), kWidth, kHeight);
    const std::vector<double> ms = InterleavedMedians(cases, rounds);
    for (std::size_t i = 0; i + 2 < cases.size(); i += 2)
        ReportRatio(cases[i].name.substr(std::string("paint a year: ").size()), ms[i] / ms[i + 1],
                    0.5);
    const std::size_t r = cases.size() - 2;
    ReportRatio("wind rose: year loaded / last 24 hours only", ms[r] / ms[r + 1], 2.0);
    return 0;
}
