// Renders every kind of time-series graph and the wind rose from a synthetic history of three
// days to PNG files, to look at the pictures without a sensor head.
//   rendergraphs <output folder, made when missing> [width height]
#include "graphs/TimeSeriesGraph.h"
#include "graphs/WindRose.h"
#include "model/Conversions.h"
#include "model/DateTime.h"
#include "model/Records.h"

#include <QDir>
#include <QGuiApplication>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

namespace {

// Three days of one-minute readings ending now: a clear night turning cloudy, a rainy
// afternoon, a windy spell from the west, the light of three days.
void fillHistory() {
    const double end = Now();
    const int count = 3 * 1440;
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    DataStation.Points.clear();
    for (int i = 0; i < count; ++i) {
        TcapteursInfos p;
        p.DateSysteme = end - (count - 1 - i) / 1440.0;
        const double day = p.DateSysteme - std::floor(p.DateSysteme);
        const double sun = std::cos((day - 0.5) * 2 * std::numbers::pi); // 1 at noon
        const double t = i / 1440.0;
        p.ValueTempDeg = static_cast<Single>(12 + 6 * sun + std::sin(t * 7) * 0.8);
        p.Humidity =
            static_cast<Single>(std::clamp(70 - 20 * sun + 8 * std::sin(t * 3), 5.0, 100.0));
        p.DewPoint = static_cast<Single>(p.ValueTempDeg - (100 - p.Humidity) / 5);
        const double cloud = 0.5 + 0.5 * std::sin(t * 2.2);
        p.ValueSkyDeg = static_cast<Single>(-28 + 24 * cloud + std::sin(t * 40) * 0.7);
        p.DeltaTempDeg = p.ValueSkyDeg - p.ValueTempDeg;
        p.ValueSkyVolts = static_cast<Single>(1.2 + 0.02 * p.ValueSkyDeg);
        p.ValueCanVolts = static_cast<Single>(1.6 + 0.01 * p.ValueTempDeg);
        p.ValueCanDeg = static_cast<Single>(p.ValueTempDeg + 1.5);
        p.ValueTempFceDeg = static_cast<Single>(p.ValueTempDeg + 3 + 2 * std::sin(t * 5));
        p.PowerRainDet = static_cast<Byte>(40 + 30 * (0.5 + 0.5 * std::sin(t * 9)));
        p.PowerVolts = static_cast<Single>(12.2 + 0.3 * std::sin(t * 4));
        p.RainStatus = (t > 1.55 && t < 1.7) ? 1 : 0;
        const double gust = std::max(0.0, 4 + 3.5 * std::sin(t * 6) + 1.5 * std::sin(i * 0.37));
        p.WindSpeedMax_ms = static_cast<Single>(gust);
        p.DirSpeedMax_deg = static_cast<Single>(
            std::fmod(250 + 60 * std::sin(t * 2) + 20 * std::sin(i * 0.11) + 360, 360));
        p.ValidWindGUST = (i % 97) != 0;
        p.Lumex = sun > 0 ? 3.5 * sun : -0.8 + 0.1 * std::sin(t * 30);
        p.ValidLight = p.Lumex > -0.95;
        DataStation.Points.push_back(p);
    }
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
