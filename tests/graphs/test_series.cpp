// The pure pieces of a series' painting: the walk's ends found by halving, the reduction of the
// points to the drawing operations that show, the column filter, the inline rounding, and the
// canvas's fast dots and vertical lines.
#include "graphs/Canvas.h"
#include "graphs/ColumnFilter.h"
#include "graphs/GraphScale.h"
#include "graphs/SeriesReducer.h"
#include "graphs/SeriesWalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// The frame of a 600 x 300 graph with the default margins.
const PlotFrame kFrame{50, 20, 590, 245};

// Renders one operation as a short token so a whole run compares as one string: T with the two
// strip columns, S with the small-dot index and its pixel, M for a main dot, L for a line from a
// to b. For example, a line from (300,100) to (299,110) becomes "L(300,100>299,110)".
std::string text(const SeriesOp &op) {
    auto at = [](SeriesOp::Pixel p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
    switch (op.kind) {
    case SeriesOp::Kind::Strips:
        return "T" + std::to_string(op.a.x) + ".." + std::to_string(op.b.x);
    case SeriesOp::Kind::SmallDot:
        return "S" + std::to_string(op.smallIndex) + "(" + at(op.a) + ")";
    case SeriesOp::Kind::MainDot:
        return "M(" + at(op.a) + ")";
    case SeriesOp::Kind::Line:
        return "L(" + at(op.a) + ">" + at(op.b) + ")";
    }
    // Reached only for a kind outside the four handled above; the "?" then shows up in the
    // compared string.
    return "?";
}

// Joins the tokens with single spaces and none before the first, so an empty vector gives an empty
// string.
std::string text(const std::vector<SeriesOp> &ops) {
    std::string all;
    for (const SeriesOp &op : ops)
        all += (all.empty() ? "" : " ") + text(op);
    return all;
}

// Sets only x and y; every other field keeps the default SeriesPoint gives it.
SeriesPoint at(int x, int y) {
    SeriesPoint p;
    p.x = x;
    p.y = y;
    return p;
}

// One small dot in slot 0 with a count of 1, which the text shows as S0.
SeriesPoint withSmall(int x, int y, int smallRow) {
    SeriesPoint p = at(x, y);
    p.smallRows[0] = smallRow;
    p.smallCount = 1;
    return p;
}

// Strips from column left to column right, shown as T left..right whenever the reducer keeps them.
SeriesPoint withStrips(int x, int y, int left, int right) {
    SeriesPoint p = at(x, y);
    p.hasStrips = true;
    p.stripLeft = left;
    p.stripRight = right;
    return p;
}

// Feeds the reducer as painting does: one push per point in the given order (newest first in the
// cases), then a single finish. The expected strings therefore include anything finish adds at the
// end.
std::string reduce(bool lines, SeriesReducer::Reduction reduction,
                   const std::vector<SeriesPoint> &points) {
    SeriesReducer reducer(kFrame, lines, reduction);
    std::vector<SeriesOp> ops;
    for (const SeriesPoint &p : points)
        reducer.push(p, ops);
    reducer.finish(ops);
    return text(ops);
}

} // namespace

TEST(SeriesReducer, PointsBecomeTheOperationsThatShow) {
    using R = SeriesReducer::Reduction;
    struct Case {
        const char *what;
        bool lines;
        R reduction;
        std::vector<SeriesPoint> points; // newest first
        const char *ops;
    };
    // Worked example from the fourth case: row 300 lies below the frame's bottom at 245, so the
    // line from (300,100) stops at row 244, the last interior row. No dot is drawn for the outside
    // point, and the next line restarts from 244. The not-a-number value at -2147483647 is clipped
    // the same way at row 21, just inside the top edge at 20.
    const Case cases[] = {
        {"dots joined by lines, the first without one",
         true,
         R::Repeats,
         {at(300, 100), at(299, 110), at(298, 110)},
         "M(300,100) M(299,110) L(300,100>299,110) M(298,110) L(299,110>298,110)"},
        {"a point meeting the line state of the one before it on its pixel draws nothing",
         true,
         R::Repeats,
         {at(300, 100), at(299, 110), at(299, 110), at(299, 110), at(299, 110)},
         "M(300,100) M(299,110) L(300,100>299,110) M(299,110) L(299,110>299,110)"},
        {"every point drawn without reduction",
         true,
         R::None,
         {at(300, 100), at(300, 100), at(300, 100)},
         "M(300,100) M(300,100) L(300,100>300,100) M(300,100) L(300,100>300,100)"},
        {"leaving through the bottom and coming back: clipped at the last interior row",
         true,
         R::Repeats,
         {at(300, 100), at(299, 300), at(298, 100)},
         "M(300,100) L(300,100>299,244) M(298,100) L(299,244>298,100)"},
        {"a segment with both ends outside is not drawn",
         true,
         R::Repeats,
         {at(300, 100), at(299, 300), at(298, 310), at(297, 100)},
         "M(300,100) L(300,100>299,244) M(297,100) L(298,244>297,100)"},
        {"dots alone: a repeated dot is drawn once",
         false,
         R::Repeats,
         {at(300, 100), at(300, 100), at(299, 100), at(20, 100)},
         "M(300,100) M(299,100)"},
        {"a small dot would cover the line just drawn: the repeat is drawn once more",
         true,
         R::Repeats,
         {withSmall(300, 100, 115), withSmall(300, 110, 115), withSmall(300, 120, 115),
          withSmall(300, 120, 115), withSmall(300, 120, 115)},
         "S0(300,115) M(300,100) S0(300,115) M(300,110) L(300,100>300,110) S0(300,115) "
         "M(300,120) L(300,110>300,120) S0(300,115) M(300,120) L(300,120>300,120)"},
        {"a small dot away from the line just drawn: the repeat draws nothing",
         true,
         R::Repeats,
         {withSmall(300, 100, 200), withSmall(300, 110, 200), withSmall(300, 120, 200),
          withSmall(300, 120, 200)},
         "S0(300,200) M(300,100) S0(300,200) M(300,110) L(300,100>300,110) S0(300,200) "
         "M(300,120) L(300,110>300,120)"},
        {"strips covered by those of the next point are dropped; the last ones stay",
         true,
         R::Repeats,
         {withStrips(300, 100, 300, 301), withStrips(300, 105, 300, 301),
          withStrips(300, 105, 300, 301), withStrips(300, 105, 300, 301),
          withStrips(299, 105, 299, 300)},
         "M(300,100) M(300,105) L(300,100>300,105) M(300,105) L(300,105>300,105) T300..301 "
         "M(300,105) T299..300 M(299,105) L(300,105>299,105)"},
        // A value or a date that is not a number lies at -2147483647: far above or left of
        // the frame, the line towards it leaving by the edge it crosses.
        {"a value that is not a number: up to the first interior row and back",
         true,
         R::Repeats,
         {at(300, 100), at(301, -2147483647), at(302, 100)},
         "M(300,100) L(300,100>300,21) M(302,100) L(302,21>302,100)"},
        {"a date that is not a number: towards the first interior column",
         true,
         R::Repeats,
         {at(300, 150), at(-2147483647, 100), at(299, 150)},
         "M(300,150) L(300,150>51,150) M(299,150) L(51,150>299,150)"},
        {"strips reaching the frame are not drawn",
         true,
         R::Repeats,
         {withStrips(52, 100, 51, 52), withStrips(51, 100, 50, 51), withStrips(51, 101, 50, 51)},
         "M(52,100) M(51,100) L(52,100>51,100) M(51,101) L(51,100>51,101)"},
    };
    // Each case builds a fresh reducer through reduce, so no state carries over from one case to
    // the next.
    for (const Case &c : cases)
        EXPECT_EQ(reduce(c.lines, c.reduction, c.points), c.ops) << c.what;
}

TEST(SeriesReducer, TheColumnFilterDropsWhatAColumnAlreadyShows) {
    using R = SeriesReducer::Reduction;
    // Back and forth between two rows of one column: after the first pass nothing is new.
    const std::vector<SeriesPoint> points = {at(300, 100), at(300, 110), at(300, 100),
                                             at(300, 110), at(300, 100), at(299, 100)};
    // Repeats drops only what repeats the point just before it, so all four bounces between rows
    // 100 and 110 keep their dots and lines.
    EXPECT_EQ(reduce(true, R::Repeats, points),
              "M(300,100) M(300,110) L(300,100>300,110) M(300,100) L(300,110>300,100) "
              "M(300,110) L(300,100>300,110) M(300,100) L(300,110>300,100) M(299,100) "
              "L(300,100>299,100)");
    // Under Columns the second pass over column 300 adds nothing new; only the step to column 299
    // brings a dot and a line.
    EXPECT_EQ(reduce(true, R::Columns, points),
              "M(300,100) M(300,110) L(300,100>300,110) M(299,100) L(300,100>299,100)");
}

// All steps go through one filter in order, so each expected result depends on what the earlier
// steps left painted in column 300.
TEST(ColumnFilter, DropsOnlyWhatAlreadyHasItsColour) {
    // small selects SmallDot, which the filter treats as a colour other than the main dot's.
    auto dot = [](int x, int y, bool small = false) {
        SeriesOp op;
        op.kind = small ? SeriesOp::Kind::SmallDot : SeriesOp::Kind::MainDot;
        op.a = {x, y};
        return op;
    };
    auto line = [](int x1, int y1, int x2, int y2) {
        SeriesOp op;
        op.kind = SeriesOp::Kind::Line;
        op.a = {x1, y1};
        op.b = {x2, y2};
        return op;
    };
    // Both rows are left at 0, while the steps say the strips cover rows 195 to 243. Those rows
    // come from the filter's construction (245 - kStripsHeight to 243), not from the operation.
    SeriesOp strips;
    strips.kind = SeriesOp::Kind::Strips;
    strips.a = {300, 0};
    strips.b = {301, 0};
    struct Step {
        SeriesOp op;
        bool kept;
        const char *why;
    };
    // From the steps, a main dot at row y covers rows y-2 to y+1, so the dot at 100 covers 98 to
    // 101. The small dot at 104 covers 103 to 105. Worked: the first dot at 102 covers 100 to 103
    // and repaints row 103, which the small dot had touched earlier. After that the repeat at 102
    // finds all its rows already red and is dropped.
    const Step steps[] = {
        {dot(300, 100), true, "first dot of the column"},
        {dot(300, 100), false, "the same dot again"},
        {dot(300, 104, true), true, "a small dot of another colour on rows 103 to 105"},
        {dot(300, 110), true, "another row"},
        {dot(300, 100), false, "its rows 98 to 101 untouched by the small dot"},
        {dot(300, 102), true, "a new row"},
        {dot(300, 102), false, "the small dot touched row 103 before it was drawn"},
        {line(300, 100, 300, 102), false, "rows 100 and 101 of the column are red"},
        {line(300, 102, 300, 108), true, "rows 104 to 107 are not all red"},
        {line(300, 108, 300, 108), false, "a line to its own start paints nothing"},
        {line(300, 110, 299, 120), true, "a line to another column is always drawn"},
        {strips, true, "strips are always drawn"},
        {dot(300, 230), true, "a new row"},
        {dot(300, 230), false, "nothing between"},
        {strips, true, "strips cover rows 195 to 243"},
        {dot(300, 230), true, "covered by the strips since"},
        {dot(299, 100), true, "a new column"},
        {dot(300, 100), true, "the column before is no longer the current one"},
    };
    // Column 300 is the current column from the start, so the first dot there is judged against an
    // empty column.
    ColumnFilter filter(300, 245 - kStripsHeight, 243);
    for (const Step &s : steps)
        EXPECT_EQ(filter.keep(s.op), s.kept) << text(s.op) << ": " << s.why;
}

TEST(SeriesWalk, TheFrameEndsFoundByHalving) {
    // Columns of points in time order; the frame runs from column 25 to 55 (interior 26..54).
    const std::vector<double> columns = {10, 20, 25, 30, 40, 50, 55, 60, 70};
    const PlotFrame frame{25, 0, 55, 100};
    struct Case {
        const char *what;
        std::ptrdiff_t rangeStart;
        std::vector<bool> shown;
        SeriesWalk walk;
    };
    const std::vector<bool> all(columns.size(), true);
    // The four numbers follow the order of the checks below: newest, oldest, lastLeft, firstRight.
    // In the second case indices 6 and 7 are hidden, so newest moves out to 8, the nearest shown
    // point right of the frame. With nothing shown there, it falls back to 5, the newest point
    // inside the frame.
    const Case cases[] = {
        {"all shown: from the first point on the right edge down to the left edge's",
         0,
         all,
         {6, 0, 2, 6}},
        {"the nearest shown point right of the frame",
         0,
         {true, true, true, true, true, true, false, false, true},
         {8, 0, 2, 6}},
        {"none shown right of the frame",
         0,
         {true, true, true, true, true, true, false, false, false},
         {5, 0, 2, 6}},
        {"the display range starts inside the frame", 4, all, {6, 4, 3, 6}},
        {"the display range starts right of the frame", 7, all, {7, 7, 6, 7}},
    };
    for (const Case &c : cases) {
        const SeriesWalk walk = FindSeriesWalk(
            c.rangeStart, static_cast<std::ptrdiff_t>(columns.size()), frame,
            [&](std::ptrdiff_t i) { return columns[static_cast<std::size_t>(i)]; },
            [&](std::ptrdiff_t i) {
                return static_cast<bool>(c.shown[static_cast<std::size_t>(i)]);
            });
        EXPECT_EQ(walk.newest, c.walk.newest) << c.what;
        EXPECT_EQ(walk.oldest, c.walk.oldest) << c.what;
        EXPECT_EQ(walk.lastLeft, c.walk.lastLeft) << c.what;
        EXPECT_EQ(walk.firstRight, c.walk.firstRight) << c.what;
    }
    // With a start of 2 and an end of 9, the newest index is 8, one below the end, and index 0,
    // before the start, is not reported as an end.
    const SeriesWalk whole = WholeSeriesWalk(2, 9);
    EXPECT_EQ(whole.newest, 8);
    EXPECT_FALSE(whole.endsWith(0));
}

// nearbyint in the default rounding mode rounds halves to even (0.5 to 0, 1.5 to 2, 2.5 to 2), and
// RoundHalfEven must match it everywhere. The listed values cover the largest double below 0.5,
// halves near 2^52 where .5 is the last fraction a double can hold, integers beyond 2^53, huge
// magnitudes and both infinities.
TEST(GraphScale, InlineRoundingIsNearbyint) {
    std::vector<double> values = {0.5,
                                  1.5,
                                  2.5,
                                  -0.5,
                                  -1.5,
                                  -2.5,
                                  0.49999999999999994,
                                  -0.49999999999999994,
                                  1e15 + 0.5,
                                  4503599627370495.5,
                                  -4503599627370495.5,
                                  4503599627370496.0,
                                  9007199254740993.0,
                                  1e300,
                                  -1e300,
                                  -3.7,
                                  1234.5000001,
                                  INFINITY,
                                  -INFINITY};
    // A fixed seed of 3 gives the same 100000 values on every run, so any failure repeats.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> any(-3000, 3000);
    for (int i = 0; i < 100000; ++i)
        values.push_back(any(random));
    // Every half from -1999.5 to 2000.5: exact ties, where half-even and half-away-from-zero
    // differ.
    for (int i = -2000; i <= 2000; ++i)
        values.push_back(i + 0.5);
    // ASSERT stops at the first mismatch instead of reporting thousands.
    for (double v : values)
        ASSERT_EQ(RoundHalfEven(v), std::nearbyint(v)) << v;
    // NaN never compares equal, even to itself, so it is checked on its own.
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""))));
}

TEST(CanvasFastPaths, DotsAndVerticalLinesPaintWhatTheGeneralPathsDo) {
    // Dots of every size the graphs use, inside and across the picture's edges.
    for (const auto &[x, y] : {std::pair{20, 20}, std::pair{0, 5}, std::pair{38, 27}}) {
        for (int size = 1; size <= 7; ++size) {
            QImage general(40, 30, QImage::Format_RGB32), fast(40, 30, QImage::Format_RGB32);
            general.fill(Qt::black);
            fast.fill(Qt::black);
            Canvas g(general), f(fast);
            g.pen.color = g.brush.color = qRgb(255, 0, 0);
            g.brush.style = BrushStyle::Solid;
            // For size 4 at (20,20), the box runs from 18 to 22; for size 3, from 19 to 22. The
            // point (0,5) pushes the box past the left edge, and (38,27) pushes it past the right
            // and bottom edges of the 40 x 30 picture.
            g.ellipse(x - size / 2, y - size / 2, x + (size + 1) / 2, y + (size + 1) / 2);
            f.dot(x - size / 2, y - size / 2, x + (size + 1) / 2, y + (size + 1) / 2,
                  qRgb(255, 0, 0));
            // The fast dot, given only a colour, must leave exactly the image the ellipse leaves
            // with a red pen and a solid red brush.
            EXPECT_EQ(general, fast) << x << "," << y << " size " << size;
        }
    }
    // A vertical line paints from its start to the row before its end, clipped to the picture.
    struct Line {
        int y1, y2;
        int first, last; // rows painted
    };
    // Worked: 12 to 5 paints rows 6 to 12, because the start is painted and the end is not. Then
    // -4 to 3 is clipped to rows 0 to 2, and 25 to 40 to rows 25 to 29. Finally 7 to 7 paints
    // nothing, since first 1 is past last 0.
    for (const Line &l : {Line{5, 12, 5, 11}, Line{12, 5, 6, 12}, Line{-4, 3, 0, 2},
                          Line{25, 40, 25, 29}, Line{7, 7, 1, 0}}) {
        QImage image(10, 30, QImage::Format_RGB32);
        image.fill(Qt::black);
        Canvas c(image);
        c.pen.color = qRgb(0, 0, 255);
        c.moveTo(4, l.y1);
        c.lineTo(4, l.y2);
        // Masking to the low 24 bits ignores the alpha byte that Format_RGB32 pixels carry.
        for (int row = 0; row < 30; ++row)
            EXPECT_EQ(image.pixel(4, row) & 0xFFFFFFu,
                      row >= l.first && row <= l.last ? 0x0000FFu : 0u)
                << l.y1 << ">" << l.y2 << " row " << row;
    }
}
