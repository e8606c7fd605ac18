// A year of one-minute readings painted by every kind of graph in several windows: the plot
// (frame, bands, grid, strips and series) must keep the very pixels recorded in
// testdata/year_pictures.txt from the painting of every point. The wind rose with a year
// loaded must paint what it paints from the last day alone.
//
// To record the digests anew (after a deliberate change of the pictures), run
//   BRUMACAST_RECORD_PICTURES=<folder> build/tests/test_graphs --gtest_filter='YearPictures*'
// which writes each picture as a PNG and the digests as year_pictures.txt into <folder>.
#include "graphs/GraphScale.h"
#include "graphs/TimeSeriesGraph.h"
#include "graphs/WindRose.h"
#include "tests/graphs/GraphFixture.h"
#include "tools/synthetic_history/SyntheticHistory.h"

#include <QCryptographicHash>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr double kFirst = 46000;
constexpr double kGapStart = kFirst + 200; // three days without readings
constexpr double kGapDays = 3;

const std::vector<TcapteursInfos> &yearWithAGap() {
    static const std::vector<TcapteursInfos> points = [] {
        std::vector<TcapteursInfos> all = MinuteReadings(kFirst, kYearOfMinutes);
        std::erase_if(all, [](const TcapteursInfos &p) {
            return p.DateSysteme >= kGapStart && p.DateSysteme < kGapStart + kGapDays;
        });
        return all;
    }();
    return points;
}

double lastDate() {
    return yearWithAGap().back().DateSysteme;
}

struct Kind {
    const char *name;
    TTypeDataGraph type;
    bool special;
    bool magnitudes;
    double minY, maxY;
};

const Kind kKinds[] = {
    {"sky_minus_ground", IRData_Minus_Sol, false, false, -60, 10},
    {"sky", IRData, false, false, -50, 30},
    {"light", Lighdata, false, false, -3, 6},
    {"light_magnitudes", Lighdata, false, true, 5, 25},
    {"humidity", MoistureData, false, false, 0, 100},
    {"temperature", TempData, false, false, -10, 40},
    {"wind", WinData, false, false, 0, 100},
    {"wind_median", WinData, true, false, 0, 60},
    {"volts", VoltsData, false, false, 0, 5},
    {"heater", HeatData, false, false, 0, 40},
};

struct View {
    const char *name;
    double minX, maxX;
    bool narrowValues; // a value window the series leaves above and below
    double displayRange;
    bool follow;
    int width, height;
};

std::vector<View> views() {
    const double last = lastDate();
    const double span = last - kFirst;
    return {
        {"year", kFirst - 0.1 * span, last + 0.1 * span, false, 400, false, 1000, 600},
        {"year_small", kFirst - 0.1 * span, last + 0.1 * span, false, 400, false, 300, 200},
        {"last_month", last - 30, last + 0.5, false, 400, false, 1000, 600},
        {"one_day", kFirst + 150, kFirst + 151, false, 400, false, 1000, 600},
        {"across_the_gap", kGapStart - 1, kGapStart + kGapDays + 1, false, 400, false, 1000, 600},
        {"two_hours_narrow", kFirst + 100.2, kFirst + 100.2 + 2.0 / 24, true, 400, false, 1000,
         600},
        {"ten_minutes", kFirst + 123.4, kFirst + 123.4 + 10.0 / 1440, false, 400, false, 1000, 600},
        {"after_the_history", last + 1, last + 2, false, 400, false, 1000, 600},
        {"the_newest_hours", last - 1.5 / 24, last + 0.5 / 24, false, 400, false, 1000, 600},
        {"display_range_cut", last - 30, last + 0.5, false, 10, false, 1000, 600},
        {"follow", kFirst + 10, kFirst + 17, false, 400, true, 1000, 600},
    };
}

class YearPictures : public GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        setHistory(yearWithAGap());
    }

    static std::unique_ptr<TimeSeriesGraph> paint(const Kind &k, const View &v, bool everyPoint) {
        SetupInfos.RangeDateDisplay = v.displayRange;
        SetupInfos.MagniDisplay = k.magnitudes;
        auto graph = std::make_unique<TimeSeriesGraph>(v.width, v.height);
        graph->TypeData = k.type;
        graph->Special = k.special;
        graph->unit_Str = "°";
        graph->Translate = v.follow;
        double minY = k.minY, maxY = k.maxY;
        if (v.narrowValues) {
            minY = k.minY + 0.3 * (k.maxY - k.minY);
            maxY = k.minY + 0.5 * (k.maxY - k.minY);
        }
        graph->Tg = {minY, maxY, v.minX, v.maxX, 0, 0};
        graph->setSkipHiddenDrawing(!everyPoint);
        graph->Display();
        return graph;
    }

    // The frame and everything inside it: no text is written there, so the digest does not
    // depend on the fonts.
    static std::string plotDigest(const TimeSeriesGraph &graph) {
        const QImage &image = graph.picture();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (int y = graph.Borders.top; y <= image.height() - graph.Borders.bottom; ++y)
            for (int x = graph.Borders.left; x <= image.width() - graph.Borders.right; ++x) {
                const QRgb c = rgbAt(image, x, y);
                const char bytes[3] = {static_cast<char>(qRed(c)), static_cast<char>(qGreen(c)),
                                       static_cast<char>(qBlue(c))};
                hash.addData(QByteArrayView(bytes, 3));
            }
        return hash.result().toHex().toStdString();
    }

    static std::map<std::string, std::string> recordedDigests() {
        std::map<std::string, std::string> digests;
        std::ifstream in(BRUMACAST_TESTDATA "/year_pictures.txt");
        std::string name, digest;
        while (in >> name >> digest)
            digests[name] = digest;
        return digests;
    }
};

// Where two pictures of one size differ: the count and the first pixel.
std::string differences(const QImage &a, const QImage &b) {
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (rgbAt(a, x, y) != rgbAt(b, x, y) && count++ == 0)
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return std::to_string(count) + " pixels differ" + first;
}

} // namespace

TEST_F(YearPictures, EveryKindAndWindowKeepsItsPixels) {
    const char *recordFolder = std::getenv("BRUMACAST_RECORD_PICTURES");
    const std::map<std::string, std::string> recorded = recordedDigests();
    if (recordFolder == nullptr) {
        ASSERT_FALSE(recorded.empty()) << "no digests in testdata/year_pictures.txt";
    }
    std::ostringstream digests;
    for (const View &v : views())
        for (const Kind &k : kKinds) {
            const std::string name = std::string(k.name) + "." + v.name;
            SCOPED_TRACE(name);
            // Recorded from the painting of every point, one after the other, as the series is
            // specified; checked on the painting that skips what cannot be seen.
            const auto graph = paint(k, v, recordFolder != nullptr);
            EXPECT_FALSE(graph->lastPaintFailed());
            const std::string digest = plotDigest(*graph);
            digests << name << ' ' << digest << '\n';
            if (recordFolder != nullptr) {
                graph->picture().save(
                    QString::fromStdString(std::string(recordFolder) + "/" + name + ".png"));
                continue;
            }
            const auto it = recorded.find(name);
            ASSERT_NE(it, recorded.end());
            if (digest != it->second) {
                const auto reference = paint(k, v, true);
                ADD_FAILURE() << "the plot differs from the recorded one; against the painting "
                                 "of every point: "
                              << differences(graph->picture(), reference->picture());
            }
        }
    if (recordFolder != nullptr)
        std::ofstream(std::string(recordFolder) + "/year_pictures.txt") << digests.str();
}

// A window whose start lies after its end (a stored scale written so by hand) runs the columns
// backwards: what the skipping finds by halving no longer holds, and every point is painted.
TEST_F(YearPictures, AWindowRunningBackwardsPaintsAsEveryPointDoes) {
    const double last = lastDate();
    for (const View &v :
         {View{"backwards_month", last + 0.5, last - 30, false, 400, false, 1000, 600},
          View{"backwards_year", last, kFirst, false, 400, false, 1000, 600}})
        for (const Kind &k : kKinds) {
            SCOPED_TRACE(std::string(k.name) + "." + v.name);
            const auto skipping = paint(k, v, false);
            const auto everyPoint = paint(k, v, true);
            if (skipping->picture() != everyPoint->picture())
                ADD_FAILURE() << differences(skipping->picture(), everyPoint->picture());
        }
}

TEST_F(YearPictures, TheWindRosePaintsAYearAsItPaintsItsLastDay) {
    std::vector<TcapteursInfos> lastDay;
    for (const TcapteursInfos &p : yearWithAGap())
        if (lastDate() - p.DateSysteme <= 1.0)
            lastDay.push_back(p);
    for (double range : {0.5, 1.0, 400.0})
        for (bool autoscale : {true, false}) {
            SCOPED_TRACE(std::to_string(range) + (autoscale ? " auto" : " fixed"));
            SetupInfos.RangeDateDisplay = range;
            QImage pictures[2];
            for (int holding = 0; holding < 2; ++holding) {
                setHistory(holding == 0 ? yearWithAGap() : lastDay);
                WindRose rose(400, 400);
                rose.DisplayGUST = true;
                rose.Autoscale = autoscale;
                rose.Def_MaxSpeed_kmh = 40;
                rose.Display();
                pictures[holding] = rose.picture();
            }
            if (pictures[0] != pictures[1])
                ADD_FAILURE() << differences(pictures[0], pictures[1]);
        }
}
