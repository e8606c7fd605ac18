// Renders every kind of time-series graph and the wind rose from a synthetic history of three
// days to PNG files, to look at the pictures without a sensor head.
//   rendergraphs <output folder, made when missing> [width height]
#include "graphs/TimeSeriesGraph.h"
#include "graphs/WindRose.h"
#include "model/Conversions.h"
#include "model/DateTime.h"
#include "model/Records.h"
#include "tools/synthetic_history/SyntheticHistory.h"

#include <QDir>
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Three days of one-minute readings ending now: clear and cloudy nights, rain spells, windy
// spells, the light of three days.
void fillHistory() {
    const int count = 3 * 1440;
    std::vector<TcapteursInfos> points = MinuteReadings(Now() - (count - 1) / 1440.0, count);
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    DataStation.Points = std::move(points);
}

bool save(const QImage &image, const std::string &folder, const char *name) {
    const std::string path = folder + "/" + name + ".png";
    if (!image.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rendergraphs <output folder> [width height]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const std::string folder = argv[1];
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        std::fprintf(stderr, "cannot make the folder %s\n", folder.c_str());
        return 1;
    }
    const int width = argc >= 4 ? std::atoi(argv[2]) : 600;
    const int height = argc >= 4 ? std::atoi(argv[3]) : 300;

    DataDeclaraInit();
    ConversionsInit();
    SetupInfos.RangeDateDisplay = 3.0;
    fillHistory();

    struct Kind {
        TTypeDataGraph type;
        const char *name;
        const char *unit;
        bool special;
    };
    const Kind kinds[] = {
        {IRData, "sky", "°", false},           {IRData_Minus_Sol, "sky_minus_ground", "°", false},
        {Lighdata, "light", "", false},        {MoistureData, "humidity", "%%", false},
        {TempData, "temperature", "°", false}, {WinData, "wind", "", false},
        {WinData, "wind_median", "", true},    {VoltsData, "volts", "V", false},
        {HeatData, "heater", "", false},
    };
    bool ok = true;
    for (const Kind &k : kinds) {
        TimeSeriesGraph graph(width, height);
        graph.TypeData = k.type;
        graph.unit_Str = k.unit;
        graph.Special = k.special;
        graph.DoAutoScale(0);
        ok = save(graph.picture(), folder, k.name) && ok;
    }
    // A zoomed view of the last two hours in follow mode.
    {
        TimeSeriesGraph graph(width, height);
        graph.TypeData = IRData;
        graph.unit_Str = "°";
        graph.Tg.MinX = Now() - 2.0 / 24;
        graph.Tg.MaxX = Now();
        graph.Tg.MinY = -40;
        graph.Tg.MaxY = 10;
        graph.Translate = true;
        graph.Display();
        ok = save(graph.picture(), folder, "sky_follow_2h") && ok;
    }
    for (bool autoscale : {true, false}) {
        WindRose rose(400, 400);
        rose.DisplayGUST = true;
        rose.Autoscale = autoscale;
        rose.Def_MaxSpeed_kmh = 30;
        rose.Display();
        ok = save(rose.picture(), folder, autoscale ? "windrose_auto" : "windrose_fixed30") && ok;
    }
    return ok ? 0 : 1;
}
