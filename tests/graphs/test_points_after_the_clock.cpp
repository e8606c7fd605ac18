// A month file holding, besides the last hour of readings, a point dated after the PC's clock
// (written while the clock was ahead) or dated before year 1: every graph and the wind rose judge
// time from the newest reading, paint the hour, and show no error box; a point a little ahead is
// drawn where its date puts it.
#include "graphs/GraphScale.h"
#include "graphs/TimeSeriesGraph.h"
#include "graphs/WindRose.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/DateTime.h"
#include "model/Folders.h"
#include "tests/graphs/GraphFixture.h"
#include "tests/support/StrayDates.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace {

const QRgb kRed = rgb(255, 0, 0);
const QRgb kDisc = rgb(255, 64, 64);

// Every point that lies outside the hour, its date as the PC's clock may have given it.
const std::vector<Stray> kStrays = [] {
    std::vector<Stray> all(std::begin(kStraysAhead), std::end(kStraysAhead));
    all.insert(all.end(), std::begin(kStraysBeforeYearOne), std::end(kStraysBeforeYearOne));
    return all;
}();

// A reading of the hour: values 10 to 16, every field the graphs plot, gusts from the east.
TcapteursInfos reading(double date, int i) {
    TcapteursInfos p;
    p.DateSysteme = date;
    const auto v = static_cast<Single>(10 + i % 7);
    p.ValueSkyDeg = p.DeltaTempDeg = p.Humidity = p.ValueTempDeg = p.ValueSkyVolts =
        p.ValueTempFceDeg = v;
    p.DewPoint = p.ValueCanVolts = p.PowerVolts = p.ValueCanDeg = v;
    p.Lumex = v;
    p.ValidLight = true;
    p.ValidWindGUST = true;
    p.WindSpeedMax_ms = static_cast<Single>(v / 3.6); // plotted in km/h
    p.DirSpeedMax_deg = 90;
    return p;
}

class PointsAfterTheClock : public GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        m_data = MakeTestFolder("graphs-clock") + "/";
        SetupInfos.RangeDateDisplay = 1;
    }

    // The last hour of readings, one a minute up to a minute ago, and the stray point with
    // values far from theirs (-100, and a storm's gust of 100 km/h), written as this month's
    // file and loaded from it.
    void loadHourAnd(const Stray &stray) {
        m_now = Now();
        std::vector<TcapteursInfos> points;
        for (int i = 0; i < 60; ++i)
            points.push_back(reading(m_now - (60 - i) * OneMinute, i));
        TcapteursInfos odd = reading(stray.fromNow ? m_now + stray.date : stray.date, 0);
        odd.ValueSkyDeg = odd.DeltaTempDeg = odd.Humidity = odd.ValueTempDeg = odd.ValueSkyVolts =
            odd.ValueTempFceDeg = -100;
        odd.Lumex = -100;
        odd.WindSpeedMax_ms = static_cast<Single>(100 / 3.6);
        points.push_back(odd);
        const DateParts today = DecodeDate(m_now);
        const std::vector<std::uint8_t> bytes = EncodeDataFile(points);
        std::ofstream(DataFileName(m_data, today.year, today.month), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        LoadDataFiles(m_data, 1, DataStation, m_now);
        ASSERT_EQ(DataStation.Points.size(), points.size());
        m_hour.assign(points.begin(), points.begin() + 60);
    }

    // The readings of the hour whose pixel the series did not paint red.
    std::vector<int> unpainted(const TimeSeriesGraph &graph) const {
        std::vector<int> missing;
        for (int i = 0; i < static_cast<int>(m_hour.size()); ++i) {
            double v = 0;
            PlottedValue(m_hour[static_cast<std::size_t>(i)], graph.TypeData, v);
            const auto x = DateToPixX(graph.Tg, graph.Borders,
                                      m_hour[static_cast<std::size_t>(i)].DateSysteme);
            const auto y = ValueToPixY(graph.Tg, graph.Borders, v);
            if (rgbAt(graph.picture(), static_cast<int>(x), static_cast<int>(y)) != kRed)
                missing.push_back(i);
        }
        return missing;
    }

    std::string m_data;
    double m_now = 0;
    std::vector<TcapteursInfos> m_hour;
};

const TTypeDataGraph kKinds[] = {IRData,   IRData_Minus_Sol, Lighdata, MoistureData,
                                 TempData, VoltsData,        HeatData, WinData};

} // namespace

TEST_F(PointsAfterTheClock, EveryGraphFollowsAndPaintsTheHourWithoutAnErrorBox) {
    for (const Stray &stray : kStrays) {
        SCOPED_TRACE(stray.what);
        loadHourAnd(stray);
        const double newest = m_hour.back().DateSysteme;
        for (const TTypeDataGraph kind : kKinds) {
            SCOPED_TRACE("kind " + std::to_string(kind));
            // Following the newest reading from a window of yesterday, as "24 heures" does; and
            // a window of the last two hours left where it is.
            TimeSeriesGraph following(600, 300);
            following.TypeData = kind;
            following.Tg = {0, 1, m_now - 1.5, m_now - 0.5, 0, 0};
            following.Translate = true;
            following.Display();
            EXPECT_FALSE(following.takePaintError().has_value());
            const double span = following.Tg.MaxX - following.Tg.MinX;
            EXPECT_NEAR(following.Tg.MaxX - 0.1 * span, newest, 1e-9);

            TimeSeriesGraph fixed(600, 300);
            fixed.TypeData = kind;
            fixed.Tg = {0, 30, m_now - 2.0 / 24, m_now + 0.5 / 24, 0, 0};
            fixed.Display();
            EXPECT_FALSE(fixed.takePaintError().has_value());
            EXPECT_FALSE(fixed.lastPaintFailed());
            EXPECT_EQ(unpainted(fixed), std::vector<int>{});
            // "Auto" fits the hour alone.
            fixed.DoAutoScale(0);
            EXPECT_NEAR(fixed.Tg.MinY, 9.4, 1e-3);
            EXPECT_NEAR(fixed.Tg.MaxY, 16.6, 1e-3);
            EXPECT_LT(fixed.Tg.MaxX, m_now + 0.5 / 24);
            EXPECT_FALSE(fixed.takePaintError().has_value());
        }
    }
}

TEST_F(PointsAfterTheClock, APointALittleAheadIsDrawnWhereItsDateIs) {
    loadHourAnd(kStrays[0]);
    TimeSeriesGraph graph(600, 300);
    graph.TypeData = IRData;
    graph.Tg = {-120, 30, m_now - 2.0 / 24, m_now + 0.5 / 24, 0, 0};
    graph.Display();
    const TcapteursInfos &ahead = DataStation.Points.back();
    const auto x = DateToPixX(graph.Tg, graph.Borders, ahead.DateSysteme);
    const auto y = ValueToPixY(graph.Tg, graph.Borders, -100);
    EXPECT_EQ(rgbAt(graph.picture(), static_cast<int>(x), static_cast<int>(y)), kRed);
    EXPECT_EQ(unpainted(graph), std::vector<int>{});
}

TEST_F(PointsAfterTheClock, TheWindRoseShowsTheGustsOfTheHourAndTheNewestReadingsArrow) {
    for (const Stray &stray : kStrays) {
        SCOPED_TRACE(stray.what);
        loadHourAnd(stray);
        WindRose rose(400, 400);
        rose.DisplayGUST = true;
        rose.Autoscale = true;
        rose.Display();
        EXPECT_FALSE(rose.takePaintError().has_value());
        // The hour's strongest gust (16 km/h) is the rim, not the storm's; the hour's gusts
        // are discs east of the centre, the newest one's arrow points there too.
        EXPECT_NEAR(rose.MaxSpeed_kmh, 16, 1e-3);
        EXPECT_GT(countColour(rose.picture(), QRect(200, 180, 200, 40), kDisc), 20);
        EXPECT_GT(countColour(rose.picture(), QRect(0, 340, 200, 60), kRed), 20); // its texts
    }
}
