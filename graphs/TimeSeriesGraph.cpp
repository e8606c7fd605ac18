#include "graphs/TimeSeriesGraph.h"

#include "model/InterfaceText.h"

#include "graphs/DrawingPrimitives.h"
#include "graphs/JpegWriter.h"
#include "model/Conversions.h"
#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/Median.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kGridGrey = qRgb(119, 119, 119);
const QRgb kBandGrey = qRgb(153, 153, 153);
const QRgb kBandLightGrey = qRgb(238, 238, 238);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kCyan = qRgb(0, 255, 255);
const QRgb kTan = qRgb(202, 148, 90);
const QRgb kLime = qRgb(0, 255, 0);
const QRgb kDarkRed = qRgb(165, 24, 0);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kMedianGreen = qRgb(0, 255, 170);
const QRgb kTimeGreen = qRgb(0, 255, 0);

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

SeriesStyle SeriesStyleOf(TTypeDataGraph kind) {
    SeriesStyle style;
    style.lines = kind == Lighdata || kind == IRData || kind == IRData_Minus_Sol ||
                  kind == MoistureData || kind == TempData;
    style.strips = kind == IRData || kind == IRData_Minus_Sol;
    if (kind == TempData || kind == VoltsData)
        style.smallColours = {kCyan};
    else if (kind == HeatData)
        style.smallColours = {kCyan, kLime, kYellow, kBlue};
    return style;
}

void TimeSeriesGraph::changed() {
    if (onPictureChanged)
        onPictureChanged();
}

bool TimeSeriesGraph::insidePlot(int x, int y) const {
    return Borders.left < x && x < Width() - Borders.right && Borders.top < y &&
           y < Height() - Borders.bottom;
}

// ---------------------------------------------------------------------------------------------
// Painting

void TimeSeriesGraph::Display() {
    const double start = secondsNow();
    if (ActiveSelZoom || ActiveSelPan || putOff())
        return;
    {
        const std::shared_ptr<bool> alive = m_alive;
        // The main thread keeps processing events while another thread holds the history; when
        // an outer frame of this thread holds it, reading it here is allowed.
        PumpingLock lock(DataStation.Lock);
        if (!*alive)
            return;
        if (ActiveSelZoom || ActiveSelPan)
            return; // a drag started while the history was busy
        m_paintError.reset();
        paintAll(DataStation.Points, start);
        m_lastPaintFailed = m_paintError.has_value();
    }
    changed();
}

void TimeSeriesGraph::paintAll(const std::vector<TcapteursInfos> &points, double startSeconds) {
    Canvas &c = *m_canvas;
    c.pen = CanvasPen{};
    c.brush = CanvasBrush{};
    c.font = Canvas::defaultFont();
    // One reading of the clock for the whole picture: it tells the newest point.
    m_paintNow = Now();
    m_newestEnd = NewestPointEnd(points, m_paintNow);
    try {
        if (Translate)
            followNewest(points);
        SetPlotSize(Tg, Borders, Width(), Height());
        paintBackground(points);
        paintBands();
        paintValueAxis();
        paintTimeAxis();
        paintSeries(points);
        paintGustMedian(points);
    } catch (const std::exception &e) {
        // An error outside the series (a unit text that is no format, a window so far out that
        // a tick does not fit): logged and shown later; the picture is finished with the frame.
        const std::string message = e.what();
        LogMessage("Plot Error -> " + message);
        m_paintError = TrText("Messages", "Erreur d'affichage -> ") + message;
    }
    c.pen = CanvasPen{};
    c.font = Canvas::defaultFont();
    paintFrameAndTime(startSeconds);
}

void TimeSeriesGraph::followNewest(const std::vector<TcapteursInfos> &points) {
    // The window follows the newest point: a point dated after the PC's clock would take it
    // away from the readings to come. Points without a usable date have no place on the axis.
    if (m_newestEnd == 0)
        return;
    const double span = Tg.MaxX - Tg.MinX;
    const double newest = points[m_newestEnd - 1].DateSysteme;
    if (newest > Tg.MaxX - 0.1 * span) {
        const double shift = newest - (Tg.MaxX - 0.1 * span);
        Tg.MinX += shift;
        Tg.MaxX += shift;
    }
    // The values of the points the window shows, among the dated ones.
    const auto dated = static_cast<std::ptrdiff_t>(DatedPointsEnd(points));
    const double start = Tg.MinX, end = Tg.MaxX;
    const std::ptrdiff_t first = FirstWhere(std::ptrdiff_t{0}, dated, [&](std::ptrdiff_t i) {
        return !(points[static_cast<std::size_t>(i)].DateSysteme < start);
    });
    const std::ptrdiff_t last = FirstWhere(first, dated, [&](std::ptrdiff_t i) {
        return points[static_cast<std::size_t>(i)].DateSysteme > end;
    });
    double minimum = 1.7e308, maximum = -1.7e308;
    int count = 0;
    for (std::ptrdiff_t i = last - 1; i >= first; --i) {
        double v = 0;
        if (!PlottedValue(points[static_cast<std::size_t>(i)], TypeData, v) || !std::isfinite(v))
            continue; // no window can hold a value that is not a finite number
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
        ++count;
    }
    if (count >= 2 && maximum != minimum) {
        const double margin = 0.1 * (maximum - minimum);
        Tg.MinY = minimum - margin;
        Tg.MaxY = maximum + margin;
    }
}

void TimeSeriesGraph::paintBackground(const std::vector<TcapteursInfos> &points) {
    Canvas &c = *m_canvas;
    c.pen.color = kBlack;
    c.brush = {kBlack, BrushStyle::Solid};
    c.rectangle(0, 0, Width(), Height());
    if (m_newestEnd == 0)
        return;
    const std::string text = DateTimeToStr(points[m_newestEnd - 1].DateSysteme);
    c.fontColor = kWhite;
    c.textOut(Width() - Borders.right - c.textWidth(text), Borders.top - c.textHeight(text) - 3,
              text);
}

void TimeSeriesGraph::drawBand(QRgb color, double first, double second) {
    const int top = Borders.top;
    const int bottom = Height() - Borders.bottom;
    // A threshold so far outside the window that its row has no integer lies above or below
    // the frame, never at a made-up row.
    auto row = [&](double value) -> std::optional<int> {
        double span = Tg.MaxY - Tg.MinY;
        if (span == 0)
            span = 5.0;
        const double raw = top + 1 + Tg.DY - Tg.DY * (value - Tg.MinY) / span;
        if (std::isnan(raw))
            return std::nullopt;
        if (raw < -1e9)
            return top + 1;
        if (raw > 1e9)
            return bottom - 1;
        const int r = static_cast<int>(std::nearbyint(raw));
        return r < top ? top + 1 : (r > bottom ? bottom - 1 : r);
    };
    const std::optional<int> r1 = row(first);
    const std::optional<int> r2 = row(second);
    if (!r1 || !r2 || (*r1 == top && *r2 == top) || (*r1 == bottom && *r2 == bottom))
        return;
    Canvas &c = *m_canvas;
    c.brush = {color, BrushStyle::Solid};
    c.pen.color = color;
    c.rectangle(Borders.left + 1, *r1, Width() - Borders.right - 1, *r2);
}

void TimeSeriesGraph::paintBands() {
    if (TypeData == IRData || TypeData == IRData_Minus_Sol) {
        drawBand(kBandGrey, SetupInfos.SeuilVeryCloudy, SetupInfos.SeuilCloudy);
        drawBand(kBandLightGrey, Tg.MaxY, SetupInfos.SeuilVeryCloudy);
    } else if (TypeData == WinData) {
        drawBand(kBandGrey, SetupInfos.SeuilVeryWindy_km, SetupInfos.SeuilWindy_km);
        drawBand(kBandLightGrey, Tg.MaxY, SetupInfos.SeuilVeryWindy_km);
    }
    m_canvas->brush.style = BrushStyle::Clear;
    m_canvas->fontColor = kWhite;
}

void TimeSeriesGraph::paintValueAxis() {
    Canvas &c = *m_canvas;
    const int left = Borders.left;
    for (const ValueTick &tick : ValueAxisTicks(Tg, Borders, unit_Str)) {
        c.pen = {kWhite, 1, pmCopy, PenStyle::Solid};
        c.moveTo(left, tick.row);
        c.lineTo(left - (tick.major ? 10 : 5), tick.row);
        if (!tick.major)
            continue;
        // A label too wide for the margin is written smaller, down to 5 points.
        const QFont saved = c.font;
        int x = left - 10 - c.textWidth(tick.label);
        while (x < 0 && c.font.pointSize() > 5) {
            c.font.setPointSize(c.font.pointSize() - 1);
            x = left - 10 - c.textWidth(tick.label);
        }
        c.textOut(x, tick.row - c.textHeight(tick.label) / 2, tick.label);
        c.font = saved;
        if (BoxGrid) {
            c.pen = {kGridGrey, 1, pmCopy, PenStyle::Dot};
            c.moveTo(left, tick.row);
            c.lineTo(Width() - Borders.right, tick.row);
            c.pen.style = PenStyle::Solid;
        }
    }
}

void TimeSeriesGraph::paintTimeAxis() {
    Canvas &c = *m_canvas;
    const int base = Height() - Borders.bottom;
    const TimeAxis axis = TimeAxisTicks(Tg, Borders, Width());
    for (const TimeTick &tick : axis.ticks) {
        c.pen = {kWhite, 1, pmCopy, PenStyle::Solid};
        switch (tick.kind) {
        case TimeTickKind::Major:
            c.moveTo(tick.column, base);
            c.lineTo(tick.column, base + 15);
            if (BoxGrid) {
                c.pen = {kGridGrey, 1, pmCopy, PenStyle::Dot};
                c.moveTo(tick.column, base);
                c.lineTo(tick.column, Borders.top);
                c.pen = {kWhite, 1, pmCopy, PenStyle::Solid};
            }
            if (!tick.label.empty())
                c.textOut(tick.column - c.textWidth(tick.label) / 2, base + 17, tick.label);
            break;
        case TimeTickKind::Minor:
            c.moveTo(tick.column, base);
            c.lineTo(tick.column, base + 4);
            break;
        case TimeTickKind::SmallLabel: {
            const QFont saved = c.font;
            c.font.setPixelSize(9); // a character cell 11 pixels high
            c.textOut(tick.column - c.textWidth(tick.label) / 2, base + 6, tick.label);
            c.font = saved;
            break;
        }
        }
    }
    const bool walked = Width() - Borders.right - 1 >= Borders.left;
    if (axis.rangePattern.empty() || !walked)
        return;
    const std::string first = FormatDatePattern(axis.rangePattern, Tg.MinX) + axis.rangeSuffix;
    const std::string last = FormatDatePattern(axis.rangePattern, Tg.MaxX) + axis.rangeSuffix;
    c.textOut(5, base + 36, first);
    c.textOut(Width() - 5 - c.textWidth(last), base + 36, last);
}

void TimeSeriesGraph::drawDot(QRgb color, int x, int y, int before, int after) {
    Canvas &c = *m_canvas;
    c.pen.color = color;
    c.brush = {color, BrushStyle::Solid};
    c.dot(x - before, y - before, x + after, y + after, color);
}

PlotFrame TimeSeriesGraph::plotFrame() const {
    return {Borders.left, Borders.top, Width() - Borders.right, Height() - Borders.bottom};
}

template <typename Shown>
SeriesWalk TimeSeriesGraph::seriesWalk(const std::vector<TcapteursInfos> &points,
                                       Shown shown) const {
    // The display range runs on past the newest point to the last dated one: a point dated
    // after the PC's clock is drawn where its date puts it. The undated points after them have
    // no column: never visited.
    const auto size = static_cast<std::ptrdiff_t>(DatedPointsEnd(points));
    const auto rangeStart = static_cast<std::ptrdiff_t>(DisplayRangeStart(points, m_paintNow));
    if (!m_skipHidden || !ColumnsGrowWithDates(Tg))
        return WholeSeriesWalk(rangeStart, size);
    const TgraphicSetupSky tg = Tg;
    const GraphMargins m = Borders;
    return FindSeriesWalk(
        rangeStart, size, plotFrame(),
        [&](std::ptrdiff_t i) {
            return RoundHalfEven(ColumnOf(tg, m, points[static_cast<std::size_t>(i)].DateSysteme));
        },
        shown);
}

void TimeSeriesGraph::paintSeries(const std::vector<TcapteursInfos> &points) {
    if (points.empty() || (TypeData == WinData && Special))
        return; // the median of the gusts is drawn instead, by its own layer
    // One loop per kind, so that what the kind plots is known while compiling.
    switch (TypeData) {
    case Lighdata:
        return paintSeriesOf<Lighdata>(points);
    case IRData:
        return paintSeriesOf<IRData>(points);
    case MoistureData:
        return paintSeriesOf<MoistureData>(points);
    case TempData:
        return paintSeriesOf<TempData>(points);
    case WinData:
        return paintSeriesOf<WinData>(points);
    case VoltsData:
        return paintSeriesOf<VoltsData>(points);
    case IRData_Minus_Sol:
        return paintSeriesOf<IRData_Minus_Sol>(points);
    case HeatData:
        return paintSeriesOf<HeatData>(points);
    }
    throw Exception("Non implementé!");
}

namespace {

// A pixel that does not fit 32 bits raises the range error, reported for its point.
int pixel(std::int64_t value) {
    return FitsPixel(value) ? static_cast<int>(value) : CheckedPixel(value);
}

// The columns of the points a walk visits, going back. Hundreds of points of a long history
// share a column: each run of them is found by halving (the history is in time order) and its
// column computed once. Only while columns grow with dates: in a window running backwards every
// earlier point would pass for one of the run.
class ColumnCursor {
public:
    ColumnCursor(const std::vector<TcapteursInfos> &points, const TgraphicSetupSky &tg,
                 const GraphMargins &m, bool findRuns)
        : m_points(points)
        , m_tg(tg)
        , m_margins(m)
        , m_findRuns(findRuns && ColumnsGrowWithDates(tg)) {}

    // The column of point i, the walk having come down to it.
    std::int64_t at(std::ptrdiff_t i) {
        if (i < m_runStart || i > m_runEnd)
            enterRun(i);
        return m_runColumn;
    }
    // The column of the point before i (i > 0), i having been visited.
    std::int64_t before(std::ptrdiff_t i) {
        if (i > m_runStart)
            return m_runColumn;
        if (m_olderIndex != i - 1) {
            m_olderIndex = i - 1;
            m_olderColumn = compute(i - 1);
        }
        return m_olderColumn;
    }

private:
    std::int64_t compute(std::ptrdiff_t i) const {
        return DateToPixX(m_tg, m_margins, m_points[static_cast<std::size_t>(i)].DateSysteme);
    }
    void enterRun(std::ptrdiff_t i) {
        m_runColumn = m_olderIndex == i ? m_olderColumn : compute(i);
        m_runStart = m_runEnd = i;
        if (!m_findRuns || i == 0 || before(i) != m_runColumn)
            return;
        // Back in doubling steps to a point of another column, then halving.
        auto inRun = [&](std::ptrdiff_t j) { return compute(j) >= m_runColumn; };
        std::ptrdiff_t known = i - 1; // in the run
        std::ptrdiff_t outside = -1;  // before the run (or the history's start)
        for (std::ptrdiff_t step = 2; known > 0; step *= 2) {
            const std::ptrdiff_t probe = std::max<std::ptrdiff_t>(known - step, 0);
            if (!inRun(probe)) {
                outside = probe;
                break;
            }
            known = probe;
        }
        m_runStart = FirstWhere(outside + 1, known, inRun);
    }

    const std::vector<TcapteursInfos> &m_points;
    const TgraphicSetupSky m_tg;
    const GraphMargins m_margins;
    const bool m_findRuns;
    std::ptrdiff_t m_runStart = 1, m_runEnd = 0; // none yet
    std::int64_t m_runColumn = 0;
    std::ptrdiff_t m_olderIndex = -1;
    std::int64_t m_olderColumn = 0;
};

// Point i of a graph of `kind` in pixels, with strips when the kind has them (`withStrips`) and
// they are due; false when the point is not shown. A column out of 32 bits lies outside the
// frame; a row out of 32 bits raises the range error, small dots first.
template <TTypeDataGraph kind>
bool seriesPoint(const std::vector<TcapteursInfos> &points, std::ptrdiff_t i,
                 const TgraphicSetupSky &tg, const GraphMargins &m, ColumnCursor &columns,
                 bool withStrips, bool stripsDue, SeriesPoint &point) {
    const TcapteursInfos &p = points[static_cast<std::size_t>(i)];
    point.x = ColumnPixel(columns.at(i));
    double value = 0;
    if (!PlottedValue(p, kind, value))
        return false;
    point.tag = static_cast<std::size_t>(i);
    std::array<double, 4> small{};
    point.smallCount = SmallValues(p, kind, small);
    for (std::size_t k = 0; k < static_cast<std::size_t>(point.smallCount); ++k)
        point.smallRows[k] = pixel(ValueToPixY(tg, m, small[k]));
    point.hasStrips = withStrips;
    if (withStrips && stripsDue) {
        // From the point before this one (itself for the oldest of the history).
        std::int64_t left = i > 0 ? columns.before(i) : point.x;
        std::int64_t right = point.x;
        if (left == right)
            right = left + 1;
        if (left > right)
            std::swap(left, right);
        point.stripLeft = ColumnPixel(left);
        point.stripRight = ColumnPixel(right);
    }
    point.y = pixel(ValueToPixY(tg, m, value));
    return true;
}

} // namespace

template <TTypeDataGraph kind>
void TimeSeriesGraph::paintSeriesOf(const std::vector<TcapteursInfos> &points) {
    const SeriesStyle style = SeriesStyleOf(kind);
    const TgraphicSetupSky tg = Tg;
    const GraphMargins m = Borders;
    const SeriesWalk walk = seriesWalk(points, [&](std::ptrdiff_t i) {
        double value = 0;
        return PlottedValue(points[static_cast<std::size_t>(i)], kind, value);
    });
    SeriesReducer reducer(plotFrame(), style.lines,
                          m_skipHidden ? SeriesReducer::Reduction::Columns
                                       : SeriesReducer::Reduction::None);
    ColumnCursor columns(points, tg, m, m_skipHidden);
    std::vector<SeriesOp> &ops = m_ops;
    ops.clear();
    auto draw = [&] {
        drawSeriesOps(points, ops, style);
        ops.clear();
    };
    std::ptrdiff_t i = walk.newest;
    try {
        for (; i >= walk.oldest; --i) {
            if (i >= 16) // the walk goes back through memory: fetch ahead of it
                __builtin_prefetch(&points[static_cast<std::size_t>(i - 16)]);
            SeriesPoint point;
            if (!seriesPoint<kind>(points, i, tg, m, columns, style.strips, reducer.stripsDue(),
                                   point))
                continue; // not shown: a line bridges it
            reducer.push(point, ops);
            if (ops.size() >= 4096)
                draw();
            if (walk.endsWith(i))
                break; // what lies further left shows nothing
        }
    } catch (const std::exception &e) {
        reducer.finish(ops);
        draw();
        logPointError(points, static_cast<std::size_t>(i), e.what());
        return;
    }
    reducer.finish(ops);
    draw();
}

void TimeSeriesGraph::drawSeriesOps(const std::vector<TcapteursInfos> &points,
                                    std::span<const SeriesOp> ops, const SeriesStyle &style) {
    Canvas &c = *m_canvas;
    const int bottom = Height() - Borders.bottom;
    for (const SeriesOp &op : ops) {
        switch (op.kind) {
        case SeriesOp::Kind::Strips: {
            // The state of a point over the time since the one before it.
            const TcapteursInfos &p = points[op.tag];
            c.pen.color = c.brush.color = p.RainStatus == 1 ? kCyan : kTan;
            c.brush.style = BrushStyle::Solid;
            c.rectangle(op.a.x, bottom - kStripsHeight / 2, op.b.x, bottom - 1);
            c.pen.color = c.brush.color = IsGoodCondition(p) ? kLime : kDarkRed;
            c.rectangle(op.a.x, bottom - kStripsHeight, op.b.x, bottom - kStripsHeight / 2);
            break;
        }
        case SeriesOp::Kind::SmallDot:
            drawDot(style.smallColours[op.smallIndex], op.a.x, op.a.y, 1, 2);
            break;
        case SeriesOp::Kind::MainDot:
            drawDot(kRed, op.a.x, op.a.y, 2, 2);
            break;
        case SeriesOp::Kind::Line:
            c.pen.color = kRed;
            c.moveTo(op.a.x, op.a.y);
            c.lineTo(op.b.x, op.b.y);
            break;
        }
    }
}

void TimeSeriesGraph::paintGustMedian(const std::vector<TcapteursInfos> &points) {
    if (TypeData != WinData || !Special || points.empty())
        return;
    // Only points inside the frame get a dot.
    const SeriesWalk walk = seriesWalk(points, [](std::ptrdiff_t) { return true; });
    const std::ptrdiff_t newest = std::min(walk.firstRight, walk.newest + 1) - 1;
    const std::ptrdiff_t oldest = std::max(walk.lastLeft + 1, walk.oldest);
    if (newest < oldest)
        return;
    auto gust = [&](std::ptrdiff_t k) -> double {
        return points[static_cast<std::size_t>(k)].WindSpeedMax_ms;
    };
    // The point's own gust and those of up to 30 points before it, their validity not tested.
    SlidingMedian window;
    for (std::ptrdiff_t k = newest; k >= 0 && k > newest - 31; --k)
        window.add(gust(k));
    TADouble buffer(31);
    std::array<int, 2> last{};
    bool haveLast = false;
    std::ptrdiff_t i = newest;
    try {
        for (; i >= oldest; --i) {
            const int x = ColumnPixel(
                DateToPixX(Tg, Borders, points[static_cast<std::size_t>(i)].DateSysteme));
            double median = 0;
            if (window.holdsNotANumber()) {
                // The sort's result then depends on the order of the values: theirs.
                int n = 0;
                for (std::ptrdiff_t k = i; k >= 0 && n < 31; --k)
                    buffer[static_cast<std::size_t>(n++)] = gust(k);
                median = MedianOfDoubles(buffer, n);
            } else {
                median = window.median();
            }
            const int y = CheckedPixel(ValueToPixY(Tg, Borders, MsToKmh(median)));
            const std::array<int, 2> here{x, y};
            if (insidePlot(x, y) && !(m_skipHidden && haveLast && here == last))
                drawDot(kMedianGreen, x, y, 2, 2);
            last = here;
            haveLast = true;
            window.remove(gust(i));
            if (i - 31 >= 0)
                window.add(gust(i - 31));
        }
    } catch (const std::exception &e) {
        logPointError(points, static_cast<std::size_t>(i), e.what());
    }
}

void TimeSeriesGraph::logPointError(const std::vector<TcapteursInfos> &points, std::size_t index,
                                    const std::string &message) {
    const long long n = static_cast<long long>(index) + 1;
    // The message is appended after formatting: a '%' in it is not a format field.
    m_paintError =
        Format(TrText("Messages", "Erreur d'affichage sur le point n° %d -> "), n) + message;
    LogMessage(Format("Plot Error at %d -> ", n) + message);
    if (index >= points.size())
        return;
    const TcapteursInfos &p = points[index];
    try {
        LogMessage(Format("DateSysteme -> %2.2f", p.DateSysteme));
    } catch (const std::exception &) {
        LogMessage("Plot error, DataSysteme corrupted -> NAN");
    }
    try {
        switch (TypeData) {
        case Lighdata:
            LogMessage(Format("Error LightData     -> %2.2f", p.Lumex));
            break;
        case IRData:
            LogMessage(Format("Error IR_Data       -> %2.2f", p.ValueSkyDeg));
            break;
        case IRData_Minus_Sol:
            LogMessage(Format("Error IR_Data_Minus -> %2.2f", p.DeltaTempDeg));
            break;
        case MoistureData:
            LogMessage(Format("Error Humidity      -> %2.2f", p.Humidity));
            break;
        case TempData:
            LogMessage(Format("Error DewPoint      -> %2.2f", p.DewPoint));
            break;
        case VoltsData:
            LogMessage(Format("Error ValueCanVolts -> %2.2f", p.ValueCanVolts));
            break;
        case HeatData:
            LogMessage(
                Format("Error PowerRainDet   -> %2.2f", static_cast<double>(p.PowerRainDet)));
            LogMessage(Format("Error ValueTempDeg   -> %2.2f", p.ValueTempDeg));
            LogMessage(Format("Error PowerVolts     -> %2.2f", p.PowerVolts));
            LogMessage(Format("Error ValueCanDeg    -> %2.2f", p.ValueCanDeg));
            LogMessage(Format("Error ValueTempFceDeg-> %2.2f", p.ValueTempFceDeg));
            break;
        case WinData:
            if (p.ValidWindGUST &&
                IsInDisplayRange(points, static_cast<std::ptrdiff_t>(index), m_paintNow))
                LogMessage("Error WindSpeedMax_ms -> " + Format("%2.2f", p.WindSpeedMax_ms));
            else
                LogMessage("Wind data not Valid...");
            break;
        }
    } catch (const std::exception &) {
        LogMessage("Plot error, data corrupted -> NAN");
    }
}

void TimeSeriesGraph::paintFrameAndTime(double startSeconds) {
    Canvas &c = *m_canvas;
    c.pen.color = kWhite;
    c.brush.style = BrushStyle::Clear;
    c.rectangle(Borders.left, Borders.top, Width() - Borders.right, Height() - Borders.bottom);
    if (!DebugMode)
        return;
    const std::string text = Format("(%1.3f s)", secondsNow() - startSeconds);
    c.fontColor = kTimeGreen;
    c.textOut((Width() - c.textWidth(text)) / 2, Height() - c.textHeight(text) - 3, text);
}

// ---------------------------------------------------------------------------------------------
// Window operations

void TimeSeriesGraph::Zoom_Plus(double DXMin, double DYMin) {
    double s = Tg.MaxY - Tg.MinY;
    if (s > DYMin) {
        const double c = (Tg.MaxY + Tg.MinY) / 2;
        Tg.MinY = c - s / 4;
        Tg.MaxY = c + s / 4;
    }
    s = Tg.MaxX - Tg.MinX;
    if (s > DXMin) {
        const double c = (Tg.MaxX + Tg.MinX) / 2;
        Tg.MinX = c - s / 4;
        Tg.MaxX = c + s / 4;
    }
    Display();
}

void TimeSeriesGraph::Zoom_Moins(double DXMax, double DYMax) {
    double s = Tg.MaxY - Tg.MinY;
    if (s < DYMax) {
        const double c = (Tg.MaxY + Tg.MinY) / 2;
        Tg.MinY = c - s;
        Tg.MaxY = c + s;
    }
    s = Tg.MaxX - Tg.MinX;
    if (s < DXMax) {
        const double c = (Tg.MaxX + Tg.MinX) / 2;
        Tg.MinX = c - s;
        Tg.MaxX = c + s;
    }
    Display();
}

void TimeSeriesGraph::DoAutoScale(double DeltaTime) {
    const double now = Now();
    double maxDate = -1.7e308, minDate = 1.7e308, maxValue = -1.7e308, minValue = 1.7e308;
    int count = 0;
    {
        const std::shared_ptr<bool> alive = m_alive;
        PumpingLock lock(DataStation.Lock);
        if (!*alive)
            return;
        const std::vector<TcapteursInfos> &points = DataStation.Points;
        // The points up to the newest one: one dated after the PC's clock would stretch the
        // window to its date.
        const std::size_t newestEnd = NewestPointEnd(points, now);
        for (std::size_t i = DisplayRangeStart(points, now); i < newestEnd; ++i) {
            const TcapteursInfos &p = points[i];
            if (!IsWithinDays(p, points[newestEnd - 1].DateSysteme, SetupInfos.RangeDateDisplay))
                continue;
            if (DeltaTime > 0 && !(now - p.DateSysteme < DeltaTime))
                continue;
            double v = 0;
            // A value that is not a finite number would make the window infinite.
            if (!PlottedValue(p, TypeData, v) || !std::isfinite(v))
                continue;
            minDate = std::min(minDate, p.DateSysteme);
            maxDate = std::max(maxDate, p.DateSysteme);
            minValue = std::min(minValue, v);
            maxValue = std::max(maxValue, v);
            ++count;
        }
    }
    const double dateSpan = maxDate - minDate;
    const double valueSpan = maxValue - minValue;
    if (dateSpan == 0 || valueSpan == 0 || count == 0)
        return;
    if (DeltaTime != 0) {
        Tg.MaxX = Now();
        Tg.MinX = Tg.MaxX - DeltaTime;
    } else {
        Tg.MinX = minDate - 0.1 * dateSpan;
        Tg.MaxX = maxDate + 0.1 * dateSpan;
    }
    Tg.MinY = minValue - 0.1 * valueSpan;
    Tg.MaxY = maxValue + 0.1 * valueSpan;
    Display();
}

void TimeSeriesGraph::SaveToFile(const std::string &Fn, int Compressionlevel) {
    paintIfOutOfDate();
    SaveImageToJpeg(m_image, Fn, Compressionlevel);
}

void TimeSeriesGraph::GoLeftX() {
    const double s = Tg.MaxX - Tg.MinX;
    Tg.MinX -= s / 8;
    Tg.MaxX -= s / 8;
    Display();
}

void TimeSeriesGraph::GoRightX() {
    const double s = Tg.MaxX - Tg.MinX;
    Tg.MinX += s / 8;
    Tg.MaxX += s / 8;
    Display();
}

void TimeSeriesGraph::GoBottomY() {
    const double s = Tg.MaxY - Tg.MinY;
    Tg.MinY -= s / 8;
    Tg.MaxY -= s / 8;
    Display();
}

void TimeSeriesGraph::GoTopY() {
    const double s = Tg.MaxY - Tg.MinY;
    Tg.MinY += s / 8;
    Tg.MaxY += s / 8;
    Display();
}

namespace {

// Halves (factor 0.25) or doubles (factor 1) a span about its centre.
void scaleAboutCentre(double &minimum, double &maximum, double factor) {
    const double s = maximum - minimum;
    const double c = (maximum + minimum) / 2;
    minimum = c - s * factor;
    maximum = c + s * factor;
}

} // namespace

void TimeSeriesGraph::ZoomX_plus() {
    if (Tg.MaxX - Tg.MinX > 3.0 / 86400) {
        scaleAboutCentre(Tg.MinX, Tg.MaxX, 0.25);
        Display();
    }
}

void TimeSeriesGraph::ZoomX_Moins() {
    if (Tg.MaxX - Tg.MinX < 350) {
        scaleAboutCentre(Tg.MinX, Tg.MaxX, 1);
        Display();
    }
}

void TimeSeriesGraph::ZoomY_plus() {
    if (Tg.MaxY - Tg.MinY > 0.1) {
        scaleAboutCentre(Tg.MinY, Tg.MaxY, 0.25);
        Display();
    }
}

void TimeSeriesGraph::ZoomY_Moins() {
    if (Tg.MaxY - Tg.MinY < 100) {
        scaleAboutCentre(Tg.MinY, Tg.MaxY, 1);
        Display();
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse protocol

void TimeSeriesGraph::SelMouseDown(TMouseButton Button, int X, int Y) {
    if (Button == mbLeft)
        ActiveSelZoom = true;
    else if (Button == mbRight)
        ActiveSelPan = true;
    XoSky = X;
    YoSky = Y;
    PrevX1 = -1;
    PrevY1 = -1;
}

void TimeSeriesGraph::drawRubberBand(int x, int y) {
    Canvas &c = *m_canvas;
    c.brush.style = BrushStyle::Clear;
    c.pen.color = kWhite;
    c.pen.width = 2;
    c.pen.mode = pmXor;
    c.rectangle(XoSky, YoSky, x, y);
    c.pen.mode = pmCopy;
    c.pen.width = 1;
}

void TimeSeriesGraph::drawPanArrow(int x, int y) {
    Canvas &c = *m_canvas;
    c.pen.color = kWhite;
    DrawCross(XoSky, YoSky, 2, 10, c, pmXor);
    DrawLineMode(XoSky, YoSky, x, y, 2, c, pmXor);
    DrawArrowBarbs(XoSky, YoSky, x, y, TailleFleche, c, pmXor);
}

void TimeSeriesGraph::drawReadout(int X, int Y) {
    std::string text;
    try {
        text = DateTimeToStr(PixToDateX(Tg, Borders, X)) +
               Format("   %1.2f" + unit_Str, PixToValueY(Tg, Borders, Y));
    } catch (const std::exception &) {
        return; // a window so far out that the date has no text: no readout
    }
    Canvas &c = *m_canvas;
    const int h = c.textHeight(text);
    const int w = c.textWidth(text);
    c.pen = {kBlack, 1, pmCopy, PenStyle::Solid};
    c.brush = {kBlack, BrushStyle::Solid};
    c.rectangle(Borders.left, Borders.top - h, Borders.left + w + 20, Borders.top);
    c.fontColor = kWhite;
    c.textOut(Borders.left, Borders.top - h, text);
}

void TimeSeriesGraph::SelMouseMove(int X, int Y) {
    drawReadout(X, Y);
    if (ActiveSelZoom) {
        X1Sky = X;
        Y1Sky = Y;
        if (PrevX1 != -1 && PrevY1 != -1)
            drawRubberBand(PrevX1, PrevY1);
        drawRubberBand(X1Sky, Y1Sky);
        PrevX1 = X1Sky;
        PrevY1 = Y1Sky;
    }
    if (ActiveSelPan) {
        X1Sky = X;
        Y1Sky = Y;
        if (PrevX1 != -1 && PrevY1 != -1)
            drawPanArrow(PrevX1, PrevY1);
        drawPanArrow(X1Sky, Y1Sky);
        PrevX1 = X1Sky;
        PrevY1 = Y1Sky;
        m_canvas->pen.mode = pmCopy;
    }
    changed();
}

void TimeSeriesGraph::SelMouseUp(TMouseButton, int, int) {
    Translate = false;
    const bool moved = PrevX1 != -1 && PrevY1 != -1;
    if (ActiveSelZoom) {
        ActiveSelZoom = false;
        if (moved)
            drawRubberBand(PrevX1, PrevY1);
        if (moved) {
            if (std::abs(XoSky - PrevX1) < 5 || std::abs(YoSky - PrevY1) < 5) {
                changed();
                return; // too small a rectangle: the window stays, nothing is repainted
            }
            Tg = SelectionToSetup(Tg, Borders, XoSky, YoSky, PrevX1, PrevY1);
            Display();
        }
    }
    if (ActiveSelPan) {
        ActiveSelPan = false;
        m_canvas->brush.style = BrushStyle::Clear;
        if (moved) {
            drawPanArrow(PrevX1, PrevY1);
            const double dDate = PixToDateX(Tg, Borders, XoSky) - PixToDateX(Tg, Borders, PrevX1);
            const double dValue =
                PixToValueY(Tg, Borders, YoSky) - PixToValueY(Tg, Borders, PrevY1);
            Tg.MinX += dDate;
            Tg.MaxX += dDate;
            Tg.MinY += dValue;
            Tg.MaxY += dValue;
        }
        Display();
    }
    changed();
    if (OnEndZoomPan)
        OnEndZoomPan();
}
