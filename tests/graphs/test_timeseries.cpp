// The time-series graph painted offscreen: axes, bands, series, follow mode, the mouse zoom and
// pan protocol, the window operations and the handling of a point that cannot be painted.
#include "graphs/GraphScale.h"
#include "graphs/TimeSeriesGraph.h"
#include "model/DateTime.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/ModelUtilities.h"
#include "tests/graphs/GraphFixture.h"

#include <QFile>
#include <QTimer>

#include <memory>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

const QRgb kWhite = rgb(255, 255, 255);
const QRgb kRed = rgb(255, 0, 0);
const QRgb kBandGrey = rgb(153, 153, 153);
const QRgb kBandLightGrey = rgb(238, 238, 238);
const QRgb kMedianGreen = rgb(0, 255, 170);

struct Pixel {
    int x, y;
};

class TimeSeriesTest : public GraphFixture {
protected:
    // A 600 x 300 graph over one day starting at day 46000 (a Saturday).
    std::unique_ptr<TimeSeriesGraph> makeGraph(TTypeDataGraph kind, double minY, double maxY) {
        auto made = std::make_unique<TimeSeriesGraph>(600, 300);
        TimeSeriesGraph &graph = *made;
        graph.TypeData = kind;
        graph.unit_Str = "°";
        graph.Tg.MinY = minY;
        graph.Tg.MaxY = maxY;
        graph.Tg.MinX = kDay;
        graph.Tg.MaxX = kDay + 1;
        graph.OnEndZoomPan = [this] { ++m_endCalls; };
        return made;
    }

    static Pixel where(const TimeSeriesGraph &graph, double date, double value) {
        return {static_cast<int>(DateToPixX(graph.Tg, graph.Borders, date)),
                static_cast<int>(ValueToPixY(graph.Tg, graph.Borders, value))};
    }

    static TcapteursInfos sky(double date, double value) {
        TcapteursInfos p = point(date);
        p.ValueSkyDeg = static_cast<Single>(value);
        return p;
    }

    // Marks a pixel of the plot so that a repaint shows by its disappearance.
    static void mark(TimeSeriesGraph &graph) {
        graph.canvas().image().setPixel(300, 150, qRgb(1, 2, 3));
    }
    static bool repainted(const TimeSeriesGraph &graph) {
        return rgbAt(graph.picture(), 300, 150) != rgb(1, 2, 3);
    }

    static constexpr double kDay = 46000;
    int m_endCalls = 0;
};

} // namespace

TEST_F(TimeSeriesTest, SkyGraphShowsTicksLabelsBandsFrameNewestDateAndItsPoint) {
    setHistory({sky(kDay + 0.5, 0)});
    auto graphMade = makeGraph(IRData, -50, 30);
    TimeSeriesGraph &graph = *graphMade;
    graph.Display();
    const QImage &img = graph.picture();

    // Frame from (50, 20) to (590, 245), right and bottom edges on the last interior pixels.
    for (const Pixel p : {Pixel{50, 100}, Pixel{589, 100}, Pixel{300, 20}, Pixel{300, 244}})
        EXPECT_EQ(rgbAt(img, p.x, p.y), kWhite) << p.x << "," << p.y;
    EXPECT_EQ(rgbAt(img, 591, 100), rgb(0, 0, 0));

    // Major ticks 10 pixels long left of the frame, each with a label left of it.
    for (int row : {22, 49, 77, 105, 133, 161, 189, 217, 244}) {
        EXPECT_EQ(rgbAt(img, 41, row), kWhite) << row;
        EXPECT_EQ(rgbAt(img, 40, row), rgb(0, 0, 0)) << row; // the line's end is not painted
        EXPECT_GT(countColour(img, QRect(0, row - 6, 40, 13), qRgb(255, 255, 255)), 5) << row;
    }
    EXPECT_EQ(rgbAt(img, 45, 60), rgb(0, 0, 0));

    // Bands: grey from -7 (row 124) to -20 (row 160, excluded), light grey above -7.
    EXPECT_GT(countColour(img, QRect(51, 140, 538, 1), qRgb(153, 153, 153)), 480);
    EXPECT_GT(countColour(img, QRect(51, 124, 538, 1), qRgb(153, 153, 153)), 480);
    EXPECT_EQ(countColour(img, QRect(51, 123, 538, 1), qRgb(153, 153, 153)), 0);
    EXPECT_GT(countColour(img, QRect(51, 123, 538, 1), qRgb(238, 238, 238)), 480);
    EXPECT_EQ(countColour(img, QRect(51, 160, 538, 1), qRgb(153, 153, 153)), 0);
    (void)kBandGrey;
    (void)kBandLightGrey;

    // The newest date ends at column 590, above the frame.
    EXPECT_GT(countColour(img, QRect(450, 0, 140, 17), qRgb(255, 255, 255)), 20);
    EXPECT_EQ(countColour(img, QRect(590, 0, 10, 17), qRgb(255, 255, 255)), 0);

    // The point: a 4 x 4 red dot whose right column and bottom row are those of its pixel + 1.
    const Pixel p = where(graph, kDay + 0.5, 0);
    EXPECT_EQ(p.x, 320);
    EXPECT_EQ(p.y, 105);
    for (const Pixel d : {Pixel{0, 0}, Pixel{-2, 0}, Pixel{1, 0}, Pixel{0, -2}, Pixel{0, 1}})
        EXPECT_EQ(rgbAt(img, p.x + d.x, p.y + d.y), kRed) << d.x << "," << d.y;
    EXPECT_NE(rgbAt(img, p.x + 2, p.y), kRed);
    EXPECT_NE(rgbAt(img, p.x, p.y + 2), kRed);
}

TEST_F(TimeSeriesTest, TickLengthsOnAZeroToFiftyWindow) {
    auto graphMade = makeGraph(MoistureData, 0, 50);
    TimeSeriesGraph &graph = *graphMade;
    graph.Display();
    const QImage &img = graph.picture();
    int majors = 0, minors = 0;
    for (int row = 21; row <= 244; ++row) {
        const bool major = rgbAt(img, 45, row) == kWhite;
        const bool any = rgbAt(img, 47, row) == kWhite;
        majors += major;
        minors += any && !major;
    }
    EXPECT_EQ(majors, 6);  // 50, 40, 30, 20, 10, 0
    EXPECT_EQ(minors, 45); // every other unit
}

TEST_F(TimeSeriesTest, DisplayDuringADragLeavesThePictureAlone) {
    auto graphMade = makeGraph(IRData, -50, 30);
    TimeSeriesGraph &graph = *graphMade;
    graph.Display();
    graph.SelMouseDown(mbLeft, 100, 100);
    mark(graph);
    graph.Display();
    EXPECT_FALSE(repainted(graph));
}

TEST_F(TimeSeriesTest, ZoomDragSelectsTheSameWindowInBothDirections) {
    for (const auto &[from, to] :
         {std::pair{Pixel{100, 50}, Pixel{300, 200}}, std::pair{Pixel{300, 200}, Pixel{100, 50}}}) {
        auto graphMade = makeGraph(IRData, -50, 30);
        TimeSeriesGraph &graph = *graphMade;
        graph.Translate = true;
        graph.Display();
        const TgraphicSetupSky expected =
            SelectionToSetup(graph.Tg, graph.Borders, 100, 50, 300, 200);
        graph.SelMouseDown(mbLeft, from.x, from.y);
        graph.SelMouseMove(200, 120);
        graph.SelMouseMove(to.x, to.y);
        graph.SelMouseUp(mbLeft, 0, 0); // the release position is not used
        EXPECT_DOUBLE_EQ(graph.Tg.MinX, expected.MinX);
        EXPECT_DOUBLE_EQ(graph.Tg.MaxX, expected.MaxX);
        EXPECT_DOUBLE_EQ(graph.Tg.MinY, expected.MinY);
        EXPECT_DOUBLE_EQ(graph.Tg.MaxY, expected.MaxY);
        EXPECT_FALSE(graph.Translate);
        EXPECT_FALSE(graph.ActiveSelZoom);
    }
    EXPECT_EQ(m_endCalls, 2);
}

TEST_F(TimeSeriesTest, ZoomRectangleUnderFivePixelsIsErasedAndIgnored) {
    auto graphMade = makeGraph(IRData, -50, 30);
    TimeSeriesGraph &graph = *graphMade;
    graph.Translate = true;
    graph.Display();
    const QImage before = graph.picture().copy();
    const TgraphicSetupSky window = graph.Tg;
    graph.SelMouseDown(mbLeft, 100, 50);
    graph.SelMouseMove(300, 200);
    graph.SelMouseMove(104, 150); // 4 pixels wide, 100 high
    EXPECT_NE(graph.picture().copy(0, 20, 600, 280), before.copy(0, 20, 600, 280));
    graph.SelMouseUp(mbLeft, 400, 250);
    // The rubber band drawn and erased in XOR leaves the picture as it was (the readout above
    // the frame stays until the next painting).
    EXPECT_EQ(graph.picture().copy(0, 20, 600, 280), before.copy(0, 20, 600, 280));
    EXPECT_DOUBLE_EQ(graph.Tg.MinX, window.MinX);
    EXPECT_DOUBLE_EQ(graph.Tg.MaxY, window.MaxY);
    EXPECT_EQ(m_endCalls, 0);
    EXPECT_FALSE(graph.Translate);
    EXPECT_EQ(graph.canvas().pen.mode, pmCopy);
    EXPECT_EQ(graph.canvas().pen.width, 1);
}

TEST_F(TimeSeriesTest, ClicksWithoutAMove) {
    auto graphMade = makeGraph(IRData, -50, 30);
    TimeSeriesGraph &graph = *graphMade;
    graph.Display();
    const TgraphicSetupSky window = graph.Tg;

    graph.Translate = true;
    graph.SelMouseDown(mbLeft, 200, 100);
    mark(graph);
    graph.SelMouseUp(mbLeft, 200, 100);
    EXPECT_FALSE(repainted(graph)); // left: no zoom, no repaint
    EXPECT_FALSE(graph.Translate);
    EXPECT_EQ(m_endCalls, 1);
    EXPECT_EQ(graph.canvas().pen.mode, pmCopy);

    graph.Translate = true;
    graph.SelMouseDown(mbRight, 200, 100);
    graph.SelMouseUp(mbRight, 200, 100);
    EXPECT_TRUE(repainted(graph)); // right: the same window repainted
    EXPECT_FALSE(graph.Translate);
    EXPECT_EQ(m_endCalls, 2);
    EXPECT_DOUBLE_EQ(graph.Tg.MinX, window.MinX);
    EXPECT_DOUBLE_EQ(graph.Tg.MinY, window.MinY);
}

TEST_F(TimeSeriesTest, PanDragMovesTheContentsWithTheMouse) {
    // Down and right, then up and left: the window moves against the drag either way.
    for (const auto &[from, to] : {std::pair{Pixel{300, 100}, Pixel{350, 150}},
                                   std::pair{Pixel{350, 150}, Pixel{300, 100}}}) {
        auto graphMade = makeGraph(IRData, -50, 30);
        TimeSeriesGraph &graph = *graphMade;
        graph.Display();
        const TgraphicSetupSky w = graph.Tg;
        graph.SelMouseDown(mbRight, from.x, from.y);
        graph.SelMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
        graph.SelMouseMove(to.x, to.y);
        graph.SelMouseUp(mbRight, 10, 10);
        const double dDate =
            PixToDateX(w, graph.Borders, from.x) - PixToDateX(w, graph.Borders, to.x);
        const double dValue =
            PixToValueY(w, graph.Borders, from.y) - PixToValueY(w, graph.Borders, to.y);
        // Dragging right shows earlier dates, dragging down higher values.
        EXPECT_EQ(dDate<0, to.x> from.x);
        EXPECT_EQ(dValue < 0, to.y < from.y);
        EXPECT_DOUBLE_EQ(graph.Tg.MinX, w.MinX + dDate);
        EXPECT_DOUBLE_EQ(graph.Tg.MaxX, w.MaxX + dDate);
        EXPECT_DOUBLE_EQ(graph.Tg.MinY, w.MinY + dValue);
        EXPECT_DOUBLE_EQ(graph.Tg.MaxY, w.MaxY + dValue);
        EXPECT_FALSE(graph.ActiveSelPan);
    }
    EXPECT_EQ(m_endCalls, 2);
}

TEST_F(TimeSeriesTest, ZoomOperationsAndTheirLimits) {
    struct Case {
        const char *name;
        std::function<void(TimeSeriesGraph &)> op;
        double span;    // value and date span before
        double newSpan; // after, on the axes it works on
        bool repaints;
        char axes; // 'X', 'Y' or 'B'oth
    };
    const double threeSeconds = 3.0 / 86400;
    const Case cases[] = {
        {"Zoom_Plus above the limit", [](auto &g) { g.Zoom_Plus(0.1, 1); }, 4, 2, true, 'B'},
        {"Zoom_Plus at the limit", [](auto &g) { g.Zoom_Plus(4, 4); }, 4, 4, true, 'B'},
        {"Zoom_Moins below the limit", [](auto &g) { g.Zoom_Moins(10, 10); }, 4, 8, true, 'B'},
        {"Zoom_Moins at the limit", [](auto &g) { g.Zoom_Moins(4, 4); }, 4, 4, true, 'B'},
        {"ZoomX_plus at three seconds", [](auto &g) { g.ZoomX_plus(); }, threeSeconds, threeSeconds,
         false, 'X'},
        {"ZoomX_plus above", [](auto &g) { g.ZoomX_plus(); }, 1, 0.5, true, 'X'},
        {"ZoomX_Moins at 350 days", [](auto &g) { g.ZoomX_Moins(); }, 350, 350, false, 'X'},
        {"ZoomX_Moins below", [](auto &g) { g.ZoomX_Moins(); }, 1, 2, true, 'X'},
        {"ZoomY_plus at 0.1", [](auto &g) { g.ZoomY_plus(); }, 0.1, 0.1, false, 'Y'},
        {"ZoomY_plus above", [](auto &g) { g.ZoomY_plus(); }, 1, 0.5, true, 'Y'},
        {"ZoomY_Moins at 100", [](auto &g) { g.ZoomY_Moins(); }, 100, 100, false, 'Y'},
        {"ZoomY_Moins below", [](auto &g) { g.ZoomY_Moins(); }, 1, 2, true, 'Y'},
    };
    for (const Case &k : cases) {
        auto graphMade = makeGraph(IRData, 10, 10 + k.span);
        TimeSeriesGraph &graph = *graphMade;
        graph.Tg.MinX = 0; // spans exact to the last bit
        graph.Tg.MaxX = k.span;
        graph.Display();
        mark(graph);
        k.op(graph);
        const double centre = k.span / 2;
        const double xSpan = k.axes == 'Y' ? k.span : k.newSpan;
        const double ySpan = k.axes == 'X' ? k.span : k.newSpan;
        EXPECT_NEAR(graph.Tg.MaxX - graph.Tg.MinX, xSpan, 1e-9) << k.name;
        EXPECT_NEAR((graph.Tg.MaxX + graph.Tg.MinX) / 2, centre, 1e-9) << k.name;
        EXPECT_NEAR(graph.Tg.MaxY - graph.Tg.MinY, ySpan, 1e-9) << k.name;
        EXPECT_NEAR((graph.Tg.MaxY + graph.Tg.MinY) / 2, 10 + k.span / 2, 1e-9) << k.name;
        EXPECT_EQ(repainted(graph), k.repaints) << k.name;
    }
    // The step operations move by an eighth of the span and always repaint.
    auto graphMade = makeGraph(IRData, 0, 8);
    TimeSeriesGraph &graph = *graphMade;
    graph.GoTopY();
    graph.GoRightX();
    EXPECT_DOUBLE_EQ(graph.Tg.MinY, 1);
    EXPECT_DOUBLE_EQ(graph.Tg.MaxX, kDay + 1.125);
    graph.GoBottomY();
    graph.GoLeftX();
    EXPECT_DOUBLE_EQ(graph.Tg.MaxY, 8);
    EXPECT_DOUBLE_EQ(graph.Tg.MinX, kDay);
}

TEST_F(TimeSeriesTest, AutoScaleFitsTheCountingPoints) {
    TcapteursInfos a = point(1.0), b = point(2.0);
    a.Humidity = 10;
    b.Humidity = 20;
    setHistory({a, b});
    auto graphMade = makeGraph(MoistureData, 0, 1);
    TimeSeriesGraph &graph = *graphMade;
    graph.DoAutoScale(0);
    EXPECT_DOUBLE_EQ(graph.Tg.MinX, 0.9);
    EXPECT_DOUBLE_EQ(graph.Tg.MaxX, 2.1);
    EXPECT_DOUBLE_EQ(graph.Tg.MinY, 9);
    EXPECT_DOUBLE_EQ(graph.Tg.MaxY, 21);

    // The last day: the window ends now, whatever the points' dates.
    const double now = Now();
    a.DateSysteme = now - 0.5;
    b.DateSysteme = now - 0.1;
    setHistory({a, b});
    graph.DoAutoScale(1);
    const double after = Now();
    EXPECT_GE(graph.Tg.MaxX, now);
    EXPECT_LE(graph.Tg.MaxX, after);
    EXPECT_DOUBLE_EQ(graph.Tg.MaxX - graph.Tg.MinX, 1);

    // One counting point: nothing changes. Invalid gusts and light values do not count.
    const TgraphicSetupSky before = graph.Tg;
    setHistory({b});
    graph.DoAutoScale(1);
    EXPECT_DOUBLE_EQ(graph.Tg.MinX, before.MinX);
    TcapteursInfos g1 = point(1), g2 = point(1.5), g3 = point(2);
    g1.WindSpeedMax_ms = 10; // 36 km/h
    g1.ValidWindGUST = true;
    g2.WindSpeedMax_ms = 100; // not valid
    g3.WindSpeedMax_ms = 5;   // 18 km/h
    g3.ValidWindGUST = true;
    g1.Lumex = 1;
    g1.ValidLight = true;
    g2.Lumex = 50;
    g3.Lumex = 3;
    g3.ValidLight = true;
    setHistory({g1, g2, g3});
    auto windMade = makeGraph(WinData, 0, 1);
    TimeSeriesGraph &wind = *windMade;
    wind.DoAutoScale(0);
    EXPECT_NEAR(wind.Tg.MinY, 18 - 1.8, 1e-9);
    EXPECT_NEAR(wind.Tg.MaxY, 36 + 1.8, 1e-9);
    auto lightMade = makeGraph(Lighdata, 0, 1);
    TimeSeriesGraph &light = *lightMade;
    light.DoAutoScale(0);
    EXPECT_NEAR(light.Tg.MinY, 0.8, 1e-9);
    EXPECT_NEAR(light.Tg.MaxY, 3.2, 1e-9);
}

TEST_F(TimeSeriesTest, FollowModeKeepsTheNewestPointAtNinetyPercent) {
    struct Case {
        double newest;
        double minX, maxX;
    };
    for (const Case k : {Case{100.95, 100.05, 101.05}, Case{100.5, 100, 101}}) {
        setHistory({sky(k.newest - 0.01, 10), sky(k.newest, 20)});
        auto graphMade = makeGraph(IRData, -50, 30);
        TimeSeriesGraph &graph = *graphMade;
        graph.Tg.MinX = 100;
        graph.Tg.MaxX = 101;
        graph.Translate = true;
        graph.Display();
        EXPECT_NEAR(graph.Tg.MinX, k.minX, 1e-9) << k.newest;
        EXPECT_NEAR(graph.Tg.MaxX, k.maxX, 1e-9) << k.newest;
        EXPECT_DOUBLE_EQ(graph.Tg.MinY, 9);
        EXPECT_DOUBLE_EQ(graph.Tg.MaxY, 21);
    }
    // One visible value, or equal values: the value window stays.
    for (const auto &points :
         {std::vector{sky(99, 5), sky(100.5, 20)}, std::vector{sky(100.4, 7), sky(100.5, 7)}}) {
        setHistory(points);
        SetupInfos.RangeDateDisplay = 5;
        auto graphMade = makeGraph(IRData, -50, 30);
        TimeSeriesGraph &graph = *graphMade;
        graph.Tg.MinX = 100;
        graph.Tg.MaxX = 101;
        graph.Translate = true;
        graph.Display();
        EXPECT_DOUBLE_EQ(graph.Tg.MinY, -50);
        EXPECT_DOUBLE_EQ(graph.Tg.MaxY, 30);
    }
}

TEST_F(TimeSeriesTest, APointBeyondThePixelRangeStopsTheSeriesAndIsReportedOnce) {
    std::vector<TcapteursInfos> points;
    for (int i = 0; i < 5; ++i)
        points.push_back(sky(kDay + 0.2 + 0.1 * i, i == 2 ? 1e12 : 0)); // a row beyond 32 bits
    setHistory(points);
    auto graphMade = makeGraph(IRData, -50, 30);
    TimeSeriesGraph &graph = *graphMade;
    graph.Display();
    const QImage &img = graph.picture();
    // Newer points painted, the faulty one and the older ones not; the frame is there.
    for (int i = 0; i < 5; ++i) {
        const Pixel p = where(graph, points[i].DateSysteme, 0);
        EXPECT_EQ(rgbAt(img, p.x, p.y) == kRed, i > 2) << i;
    }
    EXPECT_EQ(rgbAt(img, 589, 100), kWhite);
    const std::optional<std::string> error = graph.takePaintError();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("Erreur d'affichage sur le point n° 3 -> ", 0), 0u) << *error;
    EXPECT_FALSE(graph.takePaintError().has_value());
    EXPECT_TRUE(graph.lastPaintFailed());

    QFile log(QString::fromStdString(LogPath + LogFileName()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Plot Error at 3 -> "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DateSysteme -> 46000.40")));
    EXPECT_TRUE(text.contains(QStringLiteral("Error IR_Data       -> ")));
}

TEST_F(TimeSeriesTest, LightSkipsInvalidValuesAndJoinsItsNeighbours) {
    TcapteursInfos a = point(kDay + 0.2), b = point(kDay + 0.5), c = point(kDay + 0.8);
    a.Lumex = 1;
    a.ValidLight = true;
    b.Lumex = 3; // not valid
    c.Lumex = 1;
    c.ValidLight = true;
    setHistory({a, b, c});
    SetupInfos.RangeDateDisplay = 5;
    auto graphMade = makeGraph(Lighdata, 0, 4);
    TimeSeriesGraph &graph = *graphMade;
    graph.Display();
    const Pixel line = where(graph, kDay + 0.5, 1);
    const Pixel skipped = where(graph, kDay + 0.5, 3);
    EXPECT_EQ(rgbAt(graph.picture(), line.x, line.y), kRed);
    EXPECT_NE(rgbAt(graph.picture(), skipped.x, skipped.y), kRed);
}

TEST_F(TimeSeriesTest, ALineLeavingTheFrameIsClippedAtItsEdge) {
    // Older point far below the frame, newer one inside: the segment ends on the last interior
    // row (the frame's bottom line covers it) and nothing red lies below the frame.
    setHistory({sky(kDay + 0.4, -200), sky(kDay + 0.5, 0)});
    auto graphMade = makeGraph(IRData, -50, 30);
    TimeSeriesGraph &graph = *graphMade;
    graph.Display();
    const QImage &img = graph.picture();
    const Pixel inside = where(graph, kDay + 0.5, 0);
    const Pixel below = where(graph, kDay + 0.4, -200);
    // The crossing of row 244 on the straight line between the two points.
    const double crossing =
        inside.x + (244.0 - inside.y) * (below.x - inside.x) / double(below.y - inside.y);
    EXPECT_EQ(countColour(img, QRect(0, 245, 600, 55), qRgb(255, 0, 0)), 0);
    const int col = static_cast<int>(std::lround(crossing));
    EXPECT_GT(countColour(img, QRect(col - 1, 242, 3, 2), qRgb(255, 0, 0)), 0);
}

TEST_F(TimeSeriesTest, WindMedianPaintsOneGreenDotPerPoint) {
    TcapteursInfos a = point(kDay + 0.3), b = point(kDay + 0.5), c = point(kDay + 0.7);
    a.WindSpeedMax_ms = 1;
    b.WindSpeedMax_ms = 5;
    c.WindSpeedMax_ms = 3;
    setHistory({a, b, c}); // gusts left invalid: the median does not test them
    auto graphMade = makeGraph(WinData, 0, 30);
    TimeSeriesGraph &graph = *graphMade;
    graph.Special = true;
    graph.Display();
    const QImage &img = graph.picture();
    // Newest: median of 3, 5, 1 = 3 m/s; next: of 5, 1 = 3; oldest: 1.
    for (const auto &[date, ms] :
         {std::pair{kDay + 0.7, 3.0}, std::pair{kDay + 0.5, 3.0}, std::pair{kDay + 0.3, 1.0}}) {
        const Pixel p = where(graph, date, ms * 3.6);
        EXPECT_EQ(rgbAt(img, p.x, p.y), kMedianGreen) << date;
    }
    EXPECT_EQ(countColour(img, img.rect(), qRgb(255, 0, 0)), 0);
}

TEST_F(TimeSeriesTest, OnlyTheDisplayRangeIsPaintedAndDebugShowsThePaintingTime) {
    setHistory({sky(kDay + 0.1, 0), sky(kDay + 0.5, 0), sky(kDay + 0.9, 0)});
    SetupInfos.RangeDateDisplay = 0.5;
    DebugMode = true;
    auto graphMade = makeGraph(IRData, -50, 30);
    TimeSeriesGraph &graph = *graphMade;
    graph.Display();
    DebugMode = false;
    const QImage &img = graph.picture();
    const Pixel old = where(graph, kDay + 0.1, 0);
    const Pixel kept = where(graph, kDay + 0.5, 0);
    EXPECT_NE(rgbAt(img, old.x, old.y), kRed);
    EXPECT_EQ(rgbAt(img, kept.x, kept.y), kRed);
    EXPECT_GT(countColour(img, QRect(220, 280, 160, 20), qRgb(0, 255, 0)), 10);
}

TEST_F(TimeSeriesTest, SkippingHiddenDrawingKeepsThePictureIdentical) {
    // Three days of one-minute points on a narrow graph: hundreds of points per column, values
    // leaving the frame, rain and conditions changing, invalid light and gusts.
    std::vector<TcapteursInfos> points;
    for (int i = 0; i < 3 * 1440; ++i) {
        const double t = i / 1440.0;
        TcapteursInfos p = point(kDay + t);
        p.ValueSkyDeg = static_cast<Single>(-20 + 40 * std::sin(t * 5) + 3 * std::sin(i * 0.7));
        // Steps held for a while in the rows of the condition strips.
        p.DeltaTempDeg = static_cast<Single>(3 * std::floor(3 * std::sin(t * 40)) - 2);
        p.ValueTempDeg = static_cast<Single>(10 + 30 * std::sin(t * 3));
        p.DewPoint = p.ValueTempDeg - 5;
        p.Humidity = static_cast<Single>(50 + 60 * std::sin(t * 2));
        p.ValueCanVolts = static_cast<Single>(std::sin(t * 9));
        p.ValueSkyVolts = static_cast<Single>(std::cos(t * 9));
        p.PowerRainDet = static_cast<Byte>(i % 200);
        p.PowerVolts = 12;
        p.ValueCanDeg = p.ValueTempDeg + 2;
        p.ValueTempFceDeg = p.ValueTempDeg + 4;
        p.RainStatus = (i / 97) % 5 == 0 ? 1 : 0;
        p.WindSpeedMax_ms = static_cast<Single>(5 + 4 * std::sin(i * 0.05));
        p.ValidWindGUST = i % 7 != 0;
        p.Lumex = 3 * std::sin(t * 6.3);
        p.ValidLight = i % 11 != 0;
        points.push_back(p);
    }
    setHistory(points);
    SetupInfos.RangeDateDisplay = 10;
    struct Case {
        TTypeDataGraph kind;
        bool special;
    };
    for (const Case k : {Case{IRData, false}, Case{IRData_Minus_Sol, false}, Case{Lighdata, false},
                         Case{MoistureData, false}, Case{TempData, false}, Case{VoltsData, false},
                         Case{HeatData, false}, Case{WinData, false}, Case{WinData, true}}) {
        for (double days : {3.2, 0.3}) {
            QImage pictures[2];
            for (bool skip : {true, false}) {
                TimeSeriesGraph graph(300, 200);
                graph.TypeData = k.kind;
                graph.Special = k.special;
                graph.Tg = {-10, 30, kDay + 3 - days, kDay + 3.05, 0, 0};
                graph.setSkipHiddenDrawing(skip);
                graph.Display();
                pictures[skip] = graph.picture();
            }
            EXPECT_EQ(pictures[0], pictures[1]) << k.kind << " " << k.special << " " << days;
        }
    }
}

TEST_F(TimeSeriesTest, PaintingWithTheHistoryHeldElsewhere) {
    setHistory({sky(kDay + 0.5, 0)});
    // Held by an outer frame of the main thread (which is pumping events): the painting reads
    // the history instead of waiting for itself.
    {
        PumpingLock outer(DataStation.Lock);
        ASSERT_TRUE(outer.owns());
        auto made = makeGraph(IRData, -50, 30);
        made->Display();
        const Pixel p = where(*made, kDay + 0.5, 0);
        EXPECT_EQ(rgbAt(made->picture(), p.x, p.y), kRed);
    }
    // Held by another thread while the graph is deleted by an event processed during the wait:
    // the painting ends without touching the deleted graph.
    std::atomic<bool> release{false};
    std::atomic<bool> held{false};
    std::thread writer([&] {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    auto made = makeGraph(IRData, -50, 30);
    int changes = 0;
    made->onPictureChanged = [&] { ++changes; };
    QTimer::singleShot(0, [&] {
        made.reset();
        release = true;
    });
    TimeSeriesGraph *graph = made.get();
    graph->Display();
    writer.join();
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(changes, 0);
}

TEST_F(TimeSeriesTest, BandsOfThresholdsOutsideTheWindow) {
    struct Case {
        double minY, maxY;
        int grey, lightGrey; // pixels of each band on row 150
    };
    const Case cases[] = {
        {-100, -50, 0, 0},  // both thresholds above the window: no height
        {0, 1e-20, 0, 538}, // far below a tiny window: light grey over the whole interior
        {-6, 40, 0, 538},   // both thresholds below: the upper band fills, the lower has no height
    };
    for (const Case &k : cases) {
        auto made = makeGraph(IRData, k.minY, k.maxY);
        made->BoxGrid = false;
        made->Display();
        const QImage &img = made->picture();
        EXPECT_EQ(countColour(img, QRect(51, 150, 538, 1), qRgb(153, 153, 153)), k.grey) << k.maxY;
        // Columns 51 to 588: the right edge of the band's box (column 589) is the frame's.
        EXPECT_EQ(countColour(img, QRect(51, 150, 538, 1), qRgb(238, 238, 238)), k.lightGrey)
            << k.maxY;
    }
}

TEST_F(TimeSeriesTest, ConditionStripsSmallDotsAndGridInTheirColours) {
    // Sky graph: the strips of a point cover the time since the point before it, rain and
    // conditions of that point; the newest two points get none.
    TcapteursInfos wet = sky(kDay + 0.1, 0);
    wet.RainStatus = 1;
    TcapteursInfos good = sky(kDay + 0.2, 0);
    good.DeltaTempDeg = -100;
    good.ValidLight = true;
    good.Lumex = -2; // a dark sky
    ASSERT_TRUE(IsGoodCondition(good));
    ASSERT_FALSE(IsGoodCondition(wet));
    setHistory({wet, good, sky(kDay + 0.3, 0), sky(kDay + 0.4, 0)});
    auto skyMade = makeGraph(IRData, -50, 30);
    TimeSeriesGraph &skyGraph = *skyMade;
    skyGraph.Display();
    const QImage &img = skyGraph.picture();
    const int wetX = where(skyGraph, kDay + 0.1, 0).x;  // 105
    const int goodX = where(skyGraph, kDay + 0.2, 0).x; // 159
    const QRgb tan = rgb(202, 148, 90), cyan = rgb(0, 255, 255), lime = rgb(0, 255, 0),
               darkRed = rgb(165, 24, 0);
    struct Pixel2 {
        int x, y;
        QRgb colour;
    } strips[] = {
        {goodX - 1, 220, tan},  {goodX - 1, 243, tan}, {wetX + 1, 230, tan}, {goodX - 1, 195, lime},
        {goodX - 1, 219, lime}, {wetX, 230, cyan},     {wetX, 200, darkRed},
    };
    for (const Pixel2 &p : strips)
        EXPECT_EQ(rgbAt(img, p.x, p.y), p.colour) << p.x << "," << p.y;
    // Right and bottom edges stay out; nothing for the two newest points.
    EXPECT_NE(rgbAt(img, goodX, 230), tan);
    EXPECT_NE(rgbAt(img, goodX - 1, 244), tan);
    EXPECT_EQ(countColour(img, QRect(goodX + 1, 195, 300, 49), qRgb(202, 148, 90)), 0);
    EXPECT_EQ(countColour(img, QRect(goodX + 1, 195, 300, 49), qRgb(0, 255, 0)), 0);
    // Dotted grey grid on the 20° tick row, across the light grey band.
    const int grid = countColour(img, QRect(51, 49, 538, 1), qRgb(119, 119, 119));
    EXPECT_GT(grid, 200);
    EXPECT_LT(grid, 400);

    // Small dots before the main one: the dew point on the temperature graph, four quantities
    // on the heater graph.
    TcapteursInfos p = point(kDay + 0.5);
    p.ValueTempDeg = 20;
    p.DewPoint = 10;
    p.ValueTempFceDeg = 5;
    p.PowerRainDet = 100; // plotted as 10
    p.PowerVolts = 30;
    p.ValueCanDeg = 40;
    p.ValueSkyVolts = 45;
    p.ValueCanVolts = 15;
    setHistory({p});
    struct Dot {
        double value;
        QRgb colour;
    };
    struct Case {
        TTypeDataGraph kind;
        std::vector<Dot> dots;
    } cases[] = {
        {TempData, {{10, cyan}, {20, rgb(255, 0, 0)}}},
        {VoltsData, {{15, cyan}, {45, rgb(255, 0, 0)}}},
        {HeatData,
         {{10, cyan}, {20, lime}, {30, rgb(255, 255, 0)}, {40, rgb(0, 0, 255)}, {5, kRed}}},
    };
    for (const Case &c : cases) {
        auto made = makeGraph(c.kind, 0, 50);
        made->Display();
        for (const Dot &d : c.dots) {
            const Pixel at = where(*made, kDay + 0.5, d.value);
            EXPECT_EQ(rgbAt(made->picture(), at.x, at.y), d.colour) << c.kind << " " << d.value;
        }
    }
}

TEST_F(TimeSeriesTest, AValueLabelTooWideForTheMarginIsWrittenSmallerAndTheFontRestored) {
    QImage probe(10, 10, QImage::Format_RGB32);
    Canvas measure(probe);
    ASSERT_GT(measure.textWidth("-12349°"), 40); // too wide at the usual size
    auto wideMade = makeGraph(IRData, -12350, -12340);
    auto usualMade = makeGraph(IRData, 0, 10);
    wideMade->Display();
    usualMade->Display();
    const QImage &wide = wideMade->picture();
    // The labels end at column 40 and no longer run off the picture's left edge.
    EXPECT_GT(countColour(wide, QRect(1, 21, 39, 224), qRgb(255, 255, 255)), 20);
    EXPECT_EQ(countColour(wide, QRect(0, 21, 1, 224), qRgb(255, 255, 255)), 0);
    // The time axis below, right of the value labels, is written in the usual font again.
    EXPECT_EQ(wide.copy(41, 246, 559, 54), usualMade->picture().copy(41, 246, 559, 54));
}
