// A month file holding values or dates that are not numbers, or infinities, as older versions and
// other tools may have written them: every graph and the wind rose paint each of the sound points,
// before and after "Auto", and show no error box; the rose leaves out a gust it cannot place.
#include "graphs/GraphScale.h"
#include "graphs/TimeSeriesGraph.h"
#include "graphs/WindRose.h"
#include "model/AtomicFile.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/DateTime.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "tests/graphs/GraphFixture.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace {

constexpr int kPoints = 2880; // a month of points every 15 minutes
const double kFirst = EncodeDateTime(2026, 3, 1, 0, 0);
const double kStep = 1.0 / 96;

// Each value field of the record set to `v`, the secondary ones outside the window.
void setValues(TcapteursInfos &p, double v) {
    const auto f = static_cast<Single>(v);
    p.ValueSkyDeg = p.DeltaTempDeg = p.Humidity = p.ValueTempDeg = p.ValueSkyVolts =
        p.ValueTempFceDeg = f;
    p.Lumex = v;
    p.WindSpeedMax_ms = static_cast<Single>(v / 3.6); // plotted in km/h
    p.DewPoint = p.ValueCanVolts = p.PowerVolts = p.ValueCanDeg = static_cast<Single>(500 + v);
}

class ValuesNotNumbersTest : public GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        m_savedAppPath = AppPath;
        const std::string root = MakeTestFolder("graphs-data");
        AppPath = root + "/app/";
        m_data = root + "/data/";
        ForceDirectories(AppPath);
        ForceDirectories(m_data);
        SetupInfos.RangeDateDisplay = 36500;
    }
    void TearDown() override {
        AppPath = m_savedAppPath;
        GraphFixture::TearDown();
    }

    // 2880 sound points of March 2026, values from 100 to 160.
    static std::vector<TcapteursInfos> soundMonth() {
        std::vector<TcapteursInfos> points;
        for (int i = 0; i < kPoints; ++i) {
            TcapteursInfos p = point(kFirst + i * kStep);
            setValues(p, 130 + 30 * std::sin(i * 0.01));
            p.ValidLight = true;
            p.ValidWindGUST = true;
            points.push_back(p);
        }
        return points;
    }

    // The points written as their month file and loaded from it, as the monitor starts.
    void loadMonth(const std::vector<TcapteursInfos> &points) {
        const std::vector<std::uint8_t> bytes = EncodeDataFile(points);
        std::ofstream(DataFileName(m_data, 2026, 3), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        LoadDataFiles(m_data, 1, DataStation, EncodeDateTime(2026, 3, 31, 12, 0));
        ASSERT_EQ(DataStation.Points.size(), points.size());
    }

    // The sound points of the history whose pixel holds no colour of the series: the
    // background, a band, the grid or the frame.
    static std::vector<int> unpainted(const TimeSeriesGraph &graph, TTypeDataGraph kind) {
        const QRgb background[] = {rgb(0, 0, 0), rgb(153, 153, 153), rgb(238, 238, 238),
                                   rgb(119, 119, 119), rgb(255, 255, 255)};
        std::vector<int> missing;
        for (int i = 0; i < static_cast<int>(DataStation.Points.size()); ++i) {
            const TcapteursInfos &p = DataStation.Points[static_cast<std::size_t>(i)];
            double v = 0;
            if (!PlottedValue(p, kind, v) || !std::isfinite(v) || !std::isfinite(p.DateSysteme))
                continue;
            const QRgb colour =
                rgbAt(graph.picture(),
                      static_cast<int>(DateToPixX(graph.Tg, graph.Borders, p.DateSysteme)),
                      static_cast<int>(ValueToPixY(graph.Tg, graph.Borders, v)));
            if (std::find(std::begin(background), std::end(background), colour) !=
                std::end(background))
                missing.push_back(i);
        }
        return missing;
    }

    // Every kind of graph, before and after "Auto": no error, every sound point painted (by the
    // median graph, its dots), and Auto fitted to the sound values (100 to 160, with a tenth of
    // their span).
    static void expectEveryGraphPaintsTheSoundPoints();

    std::string m_savedAppPath;
    std::string m_data;
};

// The window: the month and the values 40 to 180 (the sound ones above the condition strips).
TgraphicSetupSky monthWindow() {
    return {40, 180, kFirst - 0.5, kFirst + kPoints * kStep + 0.5, 0, 0};
}

// Every kind of graph, the wind graph also with the median of the gusts.
const struct {
    TTypeDataGraph kind;
    bool special;
} kGraphs[] = {{IRData, false},       {IRData_Minus_Sol, false}, {Lighdata, false},
               {MoistureData, false}, {TempData, false},         {VoltsData, false},
               {HeatData, false},     {WinData, false},          {WinData, true}};

void ValuesNotNumbersTest::expectEveryGraphPaintsTheSoundPoints() {
    for (const auto &g : kGraphs) {
        for (const bool autoScale : {false, true}) {
            SCOPED_TRACE(std::string("kind ") + std::to_string(g.kind) +
                         (g.special ? " median" : "") + (autoScale ? " after Auto" : ""));
            TimeSeriesGraph graph(600, 300);
            graph.TypeData = g.kind;
            graph.Special = g.special;
            graph.Tg = monthWindow();
            graph.Display();
            if (autoScale) {
                graph.DoAutoScale(0);
                EXPECT_GT(graph.Tg.MinY, 90);
                EXPECT_LT(graph.Tg.MaxY, 170);
            }
            EXPECT_FALSE(graph.takePaintError().has_value());
            EXPECT_FALSE(graph.lastPaintFailed());
            if (g.special)
                EXPECT_GT(countColour(graph.picture(), graph.picture().rect(), rgb(0, 255, 170)),
                          1000);
            else
                EXPECT_EQ(unpainted(graph, g.kind).size(), 0u) << "sound points unpainted";
        }
    }
}

} // namespace

TEST_F(ValuesNotNumbersTest, OneSkyValueThatIsNoNumberHidesNoOtherPoint) {
    std::vector<TcapteursInfos> points = soundMonth();
    points[2000].ValueSkyDeg = std::numeric_limits<Single>::quiet_NaN();
    loadMonth(points);
    TimeSeriesGraph graph(600, 300);
    graph.TypeData = IRData;
    graph.Tg = monthWindow();
    graph.Display();
    EXPECT_FALSE(graph.takePaintError().has_value());
    EXPECT_FALSE(graph.lastPaintFailed());
    const std::vector<int> missing = unpainted(graph, IRData);
    EXPECT_EQ(missing, std::vector<int>{}) << missing.size() << " sound points unpainted";
    EXPECT_EQ(ReadFileText(LogPath + LogFileName()).find("Plot Error"), std::string::npos);
}

TEST_F(ValuesNotNumbersTest, EveryGraphPaintsItsSoundPointsBeforeAndAfterAuto) {
    const struct {
        const char *what;
        double value;
    } faults[] = {
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"+infinity", std::numeric_limits<double>::infinity()},
        {"-infinity", -std::numeric_limits<double>::infinity()},
    };
    for (const auto &fault : faults) {
        // Every value field of every 97th point.
        std::vector<TcapteursInfos> points = soundMonth();
        for (int i = 0; i < kPoints; i += 97)
            setValues(points[static_cast<std::size_t>(i)], fault.value);
        loadMonth(points);
        SCOPED_TRACE(fault.what);
        expectEveryGraphPaintsTheSoundPoints();
    }
}

TEST_F(ValuesNotNumbersTest, PointsWithoutAUsableDateHideNoOtherPoint) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *what;
        double date;
        int every; // 0: the file's last point only
    } faults[] = {
        {"no number every 97th point", nan, 97},
        {"no number as the last point", nan, 0},
        {"+infinity every 97th point", inf, 97},
        {"-infinity every 97th point", -inf, 97},
    };
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.what);
        std::vector<TcapteursInfos> points = soundMonth();
        if (fault.every == 0)
            points.back().DateSysteme = fault.date;
        for (int i = 0; fault.every != 0 && i < kPoints; i += fault.every)
            points[static_cast<std::size_t>(i)].DateSysteme = fault.date;
        loadMonth(points);
        double newest = 0; // the newest sound point's date
        for (const TcapteursInfos &p : points)
            if (std::isfinite(p.DateSysteme))
                newest = std::max(newest, p.DateSysteme);
        expectEveryGraphPaintsTheSoundPoints();

        // Following new data puts the newest sound point at nine tenths of the window.
        TimeSeriesGraph following(600, 300);
        following.TypeData = IRData;
        following.Translate = true;
        following.Tg = monthWindow();
        following.Display();
        EXPECT_FALSE(following.takePaintError().has_value());
        const double span = following.Tg.MaxX - following.Tg.MinX;
        EXPECT_NEAR(following.Tg.MaxX - 0.1 * span, newest, 1e-6);
        EXPECT_GT(countColour(following.picture(), following.picture().rect(), rgb(255, 0, 0)),
                  1000);

        // The rose's ages count from the newest sound point: the gusts of its last two hours
        // are discs, and its gust is the arrow with its texts.
        WindRose rose(400, 400);
        rose.DisplayGUST = true;
        rose.Autoscale = true;
        rose.Display();
        EXPECT_FALSE(rose.takePaintError().has_value());
        EXPECT_GT(countColour(rose.picture(), rose.picture().rect(), rgb(255, 64, 64)), 20);
        EXPECT_GT(countColour(rose.picture(), rose.picture().rect(), rgb(255, 0, 0)), 20);
    }
}

TEST_F(ValuesNotNumbersTest, TheWindRoseLeavesOutAGustThatIsNoNumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *what;
        double speed, direction; // m/s, degrees
        bool placed;             // a gust the rose can place
    } faults[] = {
        {"speed not a number", nan, 90, false},
        {"speed +infinity", inf, 90, false},
        {"speed -infinity", -inf, 90, false},
        {"direction not a number", 30, nan, false},
        {"direction +infinity", 30, inf, false},
        {"direction 1e30", 30, 1e30, false},
        {"direction -1e30", 30, -1e30, false},
        // A number, if not a wind: the arrow points out of the picture.
        {"speed 1e30 m/s", 1e30, 90, true},
    };
    const QRgb kGustText = rgb(255, 0, 0);
    for (const auto &fault : faults) {
        // On the newest point, then on one of the last two hours (a disc).
        for (const int back : {1, 3}) {
            SCOPED_TRACE(std::string(fault.what) + (back == 1 ? " newest" : " older"));
            std::vector<TcapteursInfos> points = soundMonth();
            for (std::size_t k = 1; k <= 8; ++k) // the last two hours, all round the compass
                points[points.size() - k].DirSpeedMax_deg = static_cast<Single>(k * 45);
            TcapteursInfos &p = points[points.size() - static_cast<std::size_t>(back)];
            p.WindSpeedMax_ms = static_cast<Single>(fault.speed);
            p.DirSpeedMax_deg = static_cast<Single>(fault.direction);
            loadMonth(points);
            for (const bool autoscale : {true, false}) {
                WindRose rose(400, 400);
                rose.DisplayGUST = true;
                rose.Autoscale = autoscale;
                rose.Def_MaxSpeed_kmh = 200;
                rose.Display();
                EXPECT_FALSE(rose.takePaintError().has_value());
                const QImage &img = rose.picture();
                // The letters, the scale and the other gusts of the last two hours are drawn.
                EXPECT_GT(countColour(img, QRect(188, 5, 24, 16), rgb(255, 255, 255)), 30);
                EXPECT_GT(countColour(img, QRect(200, 380, 200, 20), rgb(255, 255, 255)), 30);
                if (!(autoscale && fault.placed)) { // else the storm's rim puts them at the centre
                    EXPECT_GT(countColour(img, img.rect(), rgb(255, 64, 64)), 100);
                }
                // The newest gust's texts, unless it is the one the rose cannot place.
                const bool texts = back != 1 || fault.placed;
                EXPECT_EQ(countColour(img, QRect(0, 340, 200, 60), kGustText) > 20, texts);
            }
        }
    }
}
