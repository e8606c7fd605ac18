// Geometry of the time-series graph: transforms, selections and the ticks of both axes.
#include "graphs/GraphScale.h"
#include "model/DateTime.h"
#include "model/Errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const GraphMargins kMargins; // 50, 10, 20, 55

// The window of a 600 x 300 graph.
TgraphicSetupSky window(double minY, double maxY, double minX = 0, double maxX = 1) {
    TgraphicSetupSky tg;
    tg.MinY = minY;
    tg.MaxY = maxY;
    tg.MinX = minX;
    tg.MaxX = maxX;
    SetPlotSize(tg, kMargins, 600, 300);
    return tg;
}

} // namespace

TEST(GraphScale, PlotSizeAndTransformsOfAWindow) {
    TgraphicSetupSky tg = window(0, 50, 100, 101);
    EXPECT_EQ(tg.DX, 538);
    EXPECT_EQ(tg.DY, 223);
    EXPECT_EQ(ValueToPixY(tg, kMargins, 50), 21);  // first interior row
    EXPECT_EQ(ValueToPixY(tg, kMargins, 0), 244);  // last interior row
    EXPECT_EQ(DateToPixX(tg, kMargins, 100), 51);  // first interior column
    EXPECT_EQ(DateToPixX(tg, kMargins, 101), 589); // last interior column
    EXPECT_DOUBLE_EQ(PixToValueY(tg, kMargins, 244), 0);
    EXPECT_DOUBLE_EQ(PixToDateX(tg, kMargins, 589), 101);
    // Halves go to the even pixel: 2.5 rows below row 21 of a 0..223 window.
    TgraphicSetupSky unit = window(0, 223);
    EXPECT_EQ(ValueToPixY(unit, kMargins, 220.5), 24);
    EXPECT_EQ(ValueToPixY(unit, kMargins, 219.5), 24);
    EXPECT_EQ(ValueToPixY(unit, kMargins, 218.5), 26);
}

TEST(GraphScale, EmptySpansAndSizesAndOverflows) {
    TgraphicSetupSky tg;
    tg.MinY = tg.MaxY = 10;
    tg.DY = 200;
    EXPECT_EQ(ValueToPixY(tg, kMargins, 10), 221);
    EXPECT_EQ(ValueToPixY(tg, kMargins, 15), 21); // a span of 5 stands in for the empty one
    tg.MinX = tg.MaxX = 100;
    tg.DX = 538;
    EXPECT_EQ(DateToPixX(tg, kMargins, 100 + 1.0 / 24), 589); // an hour stands in
    tg.DX = 0;
    tg.MaxX = 350;
    EXPECT_DOUBLE_EQ(PixToDateX(tg, kMargins, 51 + 125), 225); // divides by 250 before painting
    tg.DY = 0;
    tg.MinY = 0;
    tg.MaxY = 250;
    EXPECT_DOUBLE_EQ(PixToValueY(tg, kMargins, 21), 250);

    TgraphicSetupSky one = window(0, 1);
    EXPECT_EQ(ValueToPixY(one, kMargins, 1e300), kPixelError);
    EXPECT_EQ(ValueToPixY(one, kMargins, std::nan("")), kPixelError);
    EXPECT_EQ(DateToPixX(one, kMargins, 1e300), kPixelError);
    // The error value fits 32 bits: a row far above the frame. Only a row beyond 32 bits
    // raises the range error.
    EXPECT_EQ(CheckedPixel(kPixelError), -2147483647);
    EXPECT_THROW(CheckedPixel(ValueToPixY(one, kMargins, -1e12)), ERangeError);
    EXPECT_THROW(CheckedPixel(-2147483649LL), ERangeError);
    EXPECT_EQ(CheckedPixel(-2147483646), -2147483646);
    EXPECT_EQ(CheckedPixel(2147483647), 2147483647);
}

TEST(GraphScale, SelectionGivesTheSameWindowInBothDragDirections) {
    TgraphicSetupSky tg = window(0, 50, 100, 101);
    const TgraphicSetupSky down = SelectionToSetup(tg, kMargins, 100, 50, 300, 200);
    const TgraphicSetupSky up = SelectionToSetup(tg, kMargins, 300, 200, 100, 50);
    const TgraphicSetupSky crossed = SelectionToSetup(tg, kMargins, 100, 200, 300, 50);
    for (const TgraphicSetupSky &s : {down, up, crossed}) {
        EXPECT_DOUBLE_EQ(s.MinX, PixToDateX(tg, kMargins, 100));
        EXPECT_DOUBLE_EQ(s.MaxX, PixToDateX(tg, kMargins, 300));
        EXPECT_DOUBLE_EQ(s.MaxY, PixToValueY(tg, kMargins, 50));
        EXPECT_DOUBLE_EQ(s.MinY, PixToValueY(tg, kMargins, 200));
        EXPECT_EQ(s.DX, tg.DX);
        EXPECT_EQ(s.DY, tg.DY);
    }
}

TEST(GraphScale, ValueAxisTicks) {
    struct Tick {
        int row;
        const char *label;
    };
    struct Case {
        double minY, maxY;
        std::vector<Tick> majors;
        int minors;
    };
    const Case cases[] = {
        // One unit 4.46 rows, ten 44.6: labels every 10, a minor tick at every other unit.
        {0,
         50,
         {{22, "50°"}, {66, "40°"}, {111, "30°"}, {155, "20°"}, {200, "10°"}, {244, "0°"}},
         45},
        // The sky default: one unit is 2.8 rows (not a minor step), the zero line once.
        {-50,
         30,
         {{22, "30°"},
          {49, "20°"},
          {77, "10°"},
          {105, "0°"},
          {133, "-10°"},
          {161, "-20°"},
          {189, "-30°"},
          {217, "-40°"},
          {244, "-50°"}},
         0},
        {0,
         100,
         {{22, "100°"},
          {44, "90°"},
          {66, "80°"},
          {88, "70°"},
          {111, "60°"},
          {133, "50°"},
          {155, "40°"},
          {178, "30°"},
          {200, "20°"},
          {222, "10°"},
          {244, "0°"}},
         0},
        // Step 1: the zero crossing once and -1 on the last row; the first row (+1) has none,
        // the crossing of 1 shows on the row below it.
        {-1, 1, {{22, "1°"}, {133, "0°"}, {244, "-1°"}}, 18},
    };
    for (const Case &k : cases) {
        const std::vector<ValueTick> ticks = ValueAxisTicks(window(k.minY, k.maxY), kMargins, "°");
        std::vector<std::pair<int, std::string>> majors;
        int minors = 0;
        for (const ValueTick &t : ticks) {
            if (t.major)
                majors.emplace_back(t.row, t.label);
            else
                ++minors;
        }
        std::vector<std::pair<int, std::string>> expected;
        for (const Tick &t : k.majors)
            expected.emplace_back(t.row, t.label);
        EXPECT_EQ(majors, expected) << k.minY << ".." << k.maxY;
        EXPECT_EQ(minors, k.minors) << k.minY << ".." << k.maxY;
    }
    // A unit text with a percent sign is written doubled in the pattern.
    const std::vector<ValueTick> humidity = ValueAxisTicks(window(0, 50), kMargins, "%%");
    EXPECT_EQ(humidity.back().label, "0%");
}

TEST(GraphScale, ValueAxisWithoutHeightOrWithANanWindowHasNoTicks) {
    TgraphicSetupSky flat = window(0, 50);
    flat.DY = 0;
    EXPECT_FALSE(ValueStepExponent(flat, kMargins, 15).has_value());
    EXPECT_TRUE(ValueAxisTicks(flat, kMargins, "").empty());
    EXPECT_TRUE(ValueAxisTicks(window(std::nan(""), 1), kMargins, "").empty());
}

TEST(GraphScale, TwoDayWindowTicksMidnightsWithDayNames) {
    // Sunday 4 January 2026 noon to Tuesday 6 January noon.
    const double start = EncodeDate(2026, 1, 4) + 0.5;
    const TgraphicSetupSky tg = window(0, 1, start, start + 2);
    const TimeAxis axis = TimeAxisTicks(tg, kMargins, 600);
    EXPECT_EQ(axis.rangePattern, "mm/yyyy");
    std::vector<std::pair<int, std::string>> majors, small;
    int minors = 0;
    for (const TimeTick &t : axis.ticks) {
        if (t.kind == TimeTickKind::Major)
            majors.emplace_back(t.column, t.label);
        else if (t.kind == TimeTickKind::SmallLabel)
            small.emplace_back(t.column, t.label);
        else
            ++minors;
    }
    // Midnights at a quarter and three quarters of the 538 columns after column 51.
    EXPECT_EQ(majors, (std::vector<std::pair<int, std::string>>{{185, "5 Lu"}, {454, "6 Ma"}}));
    // An hour is 11 pixels: minor ticks and labels at the 6-hour boundaries, from the noon at
    // the frame's left column to the noon at its right. A boundary falling exactly on a column
    // is marked on the column before it (its next column's date is past the boundary).
    EXPECT_EQ(minors, 7);
    EXPECT_EQ(small, (std::vector<std::pair<int, std::string>>{{50, "12h"},
                                                               {118, "18h"},
                                                               {252, "6h"},
                                                               {319, "12h"},
                                                               {387, "18h"},
                                                               {521, "6h"},
                                                               {588, "12h"}}));
    EXPECT_EQ(FormatDatePattern(axis.rangePattern, tg.MinX), "01/2026");
}

TEST(GraphScale, TimeAxisSpansChooseTheirUnits) {
    const double day = EncodeDate(2026, 3, 10);
    struct Case {
        double span;
        const char *pattern;
        const char *firstMajor;
    };
    const Case cases[] = {
        {60, "yyyy", "Avr"},
        // Windows starting at midnight: the frame's left column takes the first boundary.
        {0.5, "dd/mm/yyyy", "0h"},
        {1.0 / 48, "dd/mm/yyyy hh", "0m"},
        {2.0 / 1440, "dd/mm/yyyy hh", "0m"},
        {20.0 / 86400, "dd/mm/yyyy hh:mm", "0s"},
    };
    for (const Case &k : cases) {
        const TimeAxis axis = TimeAxisTicks(window(0, 1, day, day + k.span), kMargins, 600);
        EXPECT_EQ(axis.rangePattern, k.pattern) << k.span;
        std::string first;
        for (const TimeTick &t : axis.ticks)
            if (t.kind == TimeTickKind::Major && first.empty())
                first = t.label;
        EXPECT_EQ(first, k.firstMajor) << k.span;
    }
    // Half a second: no tick and no range labels.
    const TimeAxis none = TimeAxisTicks(window(0, 1, day, day + 0.5 / 86400), kMargins, 600);
    EXPECT_TRUE(none.ticks.empty());
    EXPECT_TRUE(none.rangePattern.empty());
    EXPECT_EQ(FormatDatePattern("dd/mm/yyyy hh:mm", day + 13.0 / 24 + 7.0 / 1440),
              "10/03/2026 13:07");
}
