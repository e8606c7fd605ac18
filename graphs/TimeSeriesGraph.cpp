#include "graphs/TimeSeriesGraph.h"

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

// What one point draws, so a point drawing exactly what the one before it drew can be skipped:
// with a year of one-minute points hundreds share each pixel column.
using PointSignature = std::array<int, 10>; // x, y, four small dots, unused, line state

} // namespace

bool PlottedValue(const TcapteursInfos &point, TTypeDataGraph kind, double &value) {
    switch (kind) {
    case Lighdata:
        value = SetupInfos.MagniDisplay ? LightToMagnitude(point.Lumex) : point.Lumex;
        return point.ValidLight;
    case IRData:
        value = point.ValueSkyDeg;
        return true;
    case MoistureData:
        value = point.Humidity;
        return true;
    case TempData:
        value = point.ValueTempDeg;
        return true;
    case WinData:
        value = MsToKmh(point.WindSpeedMax_ms);
        return point.ValidWindGUST;
    case VoltsData:
        value = point.ValueSkyVolts;
        return true;
    case IRData_Minus_Sol:
        value = point.DeltaTempDeg;
        return true;
    case HeatData:
        value = point.ValueTempFceDeg;
        return true;
    }
    throw Exception("Non implementé!");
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
    if (ActiveSelZoom || ActiveSelPan)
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
    try {
        if (Translate && !points.empty())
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
        m_paintError = "Erreur d'affichage -> " + message;
    }
    c.pen = CanvasPen{};
    c.font = Canvas::defaultFont();
    paintFrameAndTime(startSeconds);
}

void TimeSeriesGraph::followNewest(const std::vector<TcapteursInfos> &points) {
    const double span = Tg.MaxX - Tg.MinX;
    const double newest = points.back().DateSysteme;
    if (newest > Tg.MaxX - 0.1 * span) {
        const double shift = newest - (Tg.MaxX - 0.1 * span);
        Tg.MinX += shift;
        Tg.MaxX += shift;
    }
    double minimum = 1.7e308, maximum = -1.7e308;
    int count = 0;
    for (auto it = points.rbegin(); it != points.rend() && !(it->DateSysteme < Tg.MinX); ++it) {
        double v = 0;
        if (!PlottedValue(*it, TypeData, v))
            continue;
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
    if (points.empty())
        return;
    const std::string text = DateTimeToStr(points.back().DateSysteme);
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
    c.ellipse(x - before, y - before, x + after, y + after);
}

bool TimeSeriesGraph::drawClippedSegment(bool entering, int px, int py, int x, int y) {
    const int W = Width(), H = Height();
    const int BL = Borders.left, BR = Borders.right, BT = Borders.top, BB = Borders.bottom;
    double a = px == x ? 1e30 : static_cast<double>(py - y) / static_cast<double>(px - x);
    const double b = y - a * x;
    if (a == 0)
        a = 1e-30;
    const double xb = (H - BB - 1 - b) / a;
    const double xt = (BT + 1 - b) / a;
    const double yl = a * (BL + 1) + b;
    const double yr = a * (W - BR - 1) + b;
    int cx = 0, cy = 0;
    if (BL < xb && xb < W - BR &&
        (entering ? (y < H - BB && py > H - BB) : (py < H - BB && y > H - BB))) {
        cx = RoundToInt(xb);
        cy = H - BB - 1;
    } else if (BL < xt && xt < W - BR && (entering ? (y > BT && py < BT) : (py > BT && y < BT))) {
        cx = RoundToInt(xt);
        cy = BT + 1;
    } else if (BT < yl && yl < H - BB && (entering ? (x > BL && px < BL) : (px > BL && x < BL))) {
        cx = BL + 1;
        cy = RoundToInt(yl);
    } else if (BT < yr && yr < H - BB &&
               (entering ? (x < W - BR && px > W - BR) : (px < W - BR && x > W - BR))) {
        cx = W - BR - 1;
        cy = RoundToInt(yr);
    } else {
        return false;
    }
    Canvas &c = *m_canvas;
    c.pen.color = kRed;
    if (entering) {
        c.moveTo(cx, cy);
        c.lineTo(x, y);
    } else {
        c.moveTo(px, py);
        c.lineTo(cx, cy);
    }
    return true;
}

void TimeSeriesGraph::paintSeries(const std::vector<TcapteursInfos> &points) {
    Canvas &c = *m_canvas;
    const int W = Width(), H = Height();
    const int BL = Borders.left, BR = Borders.right, BB = Borders.bottom;
    const bool lines = TypeData == Lighdata || TypeData == IRData || TypeData == IRData_Minus_Sol ||
                       TypeData == MoistureData || TypeData == TempData;
    const bool strips = TypeData == IRData || TypeData == IRData_Minus_Sol;
    bool outside = true;
    bool havePrevious = false;
    int px = 0, py = 0;
    PointSignature last{};
    bool haveLast = false;
    // The line or clipped segment of the last point drawn: a repeated point's small dots,
    // drawn before its main dot, would paint over the part of it they cover.
    bool lastSegmentDrawn = false;
    auto row = [&](double value) { return CheckedPixel(ValueToPixY(Tg, Borders, value)); };

    // Columns and main rows of the latest few points, each transformed once although the strips
    // look two points ahead.
    struct Transformed {
        std::size_t index = SIZE_MAX;
        std::int64_t x = 0;
        std::int64_t y = 0;
        bool shown = false;
    };
    std::array<Transformed, 4> cache{};
    auto transformed = [&](std::size_t k) -> const Transformed & {
        Transformed &t = cache[k % cache.size()];
        if (t.index != k) {
            t.index = k;
            t.x = DateToPixX(Tg, Borders, points[k].DateSysteme);
            double value = 0;
            t.shown = PlottedValue(points[k], TypeData, value);
            t.y = t.shown ? ValueToPixY(Tg, Borders, value) : 0;
        }
        return t;
    };
    auto fits = [](std::int64_t v) {
        return v != kPixelError && v >= std::numeric_limits<int>::min() &&
               v <= std::numeric_limits<int>::max();
    };
    // The strip of point k spans from the column of the point before it to its own.
    auto stripOf = [&](std::size_t k, std::int64_t xk, std::int64_t &x1, std::int64_t &x2) {
        x1 = k > 0 ? transformed(k - 1).x : xk;
        x2 = xk;
        if (x1 == x2)
            x2 = x1 + 1;
        if (x1 > x2)
            std::swap(x1, x2);
    };

    std::size_t i = points.size();
    try {
        while (i > 0) {
            --i;
            if (!IsInDisplayRange(points, static_cast<std::ptrdiff_t>(i)))
                break;
            const TcapteursInfos &p = points[i];
            const Transformed t = transformed(i);
            const int x = CheckedPixel(t.x);
            if ((TypeData == WinData && Special) || !t.shown)
                continue; // not shown: a line bridges it

            PointSignature sig{};
            sig.fill(std::numeric_limits<int>::min());
            sig[0] = x;
            // Small dots drawn before the main one.
            std::array<std::pair<QRgb, double>, 4> small{};
            std::size_t smallCount = 0;
            if (TypeData == TempData)
                small[smallCount++] = {kCyan, p.DewPoint};
            else if (TypeData == VoltsData)
                small[smallCount++] = {kCyan, p.ValueCanVolts};
            else if (TypeData == HeatData) {
                small[smallCount++] = {kCyan, p.PowerRainDet / 10.0};
                small[smallCount++] = {kLime, p.ValueTempDeg};
                small[smallCount++] = {kYellow, p.PowerVolts};
                small[smallCount++] = {kBlue, p.ValueCanDeg};
            }
            std::array<int, 4> smallRows{};
            for (std::size_t k = 0; k < smallCount; ++k) {
                smallRows[k] = row(small[k].second);
                sig[2 + k] = smallRows[k];
            }
            // Condition strips: the state of this point over the time since the one before it.
            bool stripDrawn = false;
            int x1 = x, x2 = x;
            if (strips && havePrevious) {
                std::int64_t s1 = 0, s2 = 0;
                stripOf(i, x, s1, s2);
                x1 = CheckedPixel(s1);
                x2 = CheckedPixel(s2);
                stripDrawn = BL < x1 && x2 < W - BR;
                // The point before this one covers exactly the same strip right after it (the
                // usual case when hundreds of points share a column): this one would not show.
                if (m_skipHidden && stripDrawn && i > 0 &&
                    IsInDisplayRange(points, static_cast<std::ptrdiff_t>(i) - 1)) {
                    const Transformed &older = transformed(i - 1);
                    std::int64_t o1 = 0, o2 = 0;
                    if (fits(older.x) && fits(older.y) && (i < 2 || fits(transformed(i - 2).x))) {
                        stripOf(i - 1, older.x, o1, o2);
                        if (o1 == x1 && o2 == x2)
                            stripDrawn = false;
                    }
                }
            }
            const int y = CheckedPixel(t.y);
            sig[1] = y;
            sig[9] = (outside ? 1 : 0) | (havePrevious ? 2 : 0);
            // A point drawing what the point before it drew changes no pixel; a strip drawn in
            // between may have covered that point's dot, so then everything is drawn again.
            const bool repeat = m_skipHidden && haveLast && sig == last && !stripDrawn &&
                                !(smallCount > 0 && lastSegmentDrawn);
            last = sig;
            haveLast = true;

            if (stripDrawn) {
                c.pen.color = c.brush.color = p.RainStatus == 1 ? kCyan : kTan;
                c.brush.style = BrushStyle::Solid;
                c.rectangle(x1, H - BB - 25, x2, H - BB - 1);
                c.pen.color = c.brush.color = IsGoodCondition(p) ? kLime : kDarkRed;
                c.rectangle(x1, H - BB - 50, x2, H - BB - 25);
            }
            if (!repeat)
                for (std::size_t k = 0; k < smallCount; ++k)
                    if (insidePlot(x, smallRows[k]))
                        drawDot(small[k].first, x, smallRows[k], 1, 2);

            const bool inside = insidePlot(x, y);
            if (!repeat)
                lastSegmentDrawn = false;
            if (!lines) {
                if (inside && !repeat)
                    drawDot(kRed, x, y, 2, 2);
                continue;
            }
            if (inside) {
                if (!repeat)
                    drawDot(kRed, x, y, 2, 2);
                if (outside) {
                    if (havePrevious)
                        lastSegmentDrawn = drawClippedSegment(true, px, py, x, y);
                    outside = false;
                } else {
                    if (!repeat) {
                        c.pen.color = kRed;
                        c.moveTo(px, py);
                        c.lineTo(x, y);
                        lastSegmentDrawn = px != x || py != y;
                    }
                    havePrevious = true;
                }
                px = x;
                py = y;
            } else {
                if (!outside) {
                    lastSegmentDrawn = drawClippedSegment(false, px, py, x, y);
                    outside = true;
                }
                px = x;
                py = y;
                havePrevious = true;
            }
        }
    } catch (const std::exception &e) {
        logPointError(points, i, e.what());
    }
}

void TimeSeriesGraph::paintGustMedian(const std::vector<TcapteursInfos> &points) {
    if (TypeData != WinData || !Special)
        return;
    TADouble buffer(31);
    std::size_t i = points.size();
    std::array<int, 2> last{};
    bool haveLast = false;
    try {
        while (i > 0) {
            --i;
            if (!IsInDisplayRange(points, static_cast<std::ptrdiff_t>(i)))
                break;
            const int x = CheckedPixel(DateToPixX(Tg, Borders, points[i].DateSysteme));
            int n = 0;
            for (std::size_t k = i + 1; k-- > 0 && n < 31;)
                buffer[static_cast<std::size_t>(n++)] = points[k].WindSpeedMax_ms;
            const double median = MedianOfDoubles(buffer, n);
            const int y = CheckedPixel(ValueToPixY(Tg, Borders, MsToKmh(median)));
            const std::array<int, 2> here{x, y};
            if (insidePlot(x, y) && !(m_skipHidden && haveLast && here == last))
                drawDot(kMedianGreen, x, y, 2, 2);
            last = here;
            haveLast = true;
        }
    } catch (const std::exception &e) {
        logPointError(points, i, e.what());
    }
}

void TimeSeriesGraph::logPointError(const std::vector<TcapteursInfos> &points, std::size_t index,
                                    const std::string &message) {
    const long long n = static_cast<long long>(index) + 1;
    // The message is appended after formatting: a '%' in it is not a format field.
    m_paintError = Format("Erreur d'affichage sur le point n° %d -> ", n) + message;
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
            if (p.ValidWindGUST && IsInDisplayRange(points, static_cast<std::ptrdiff_t>(index)))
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
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!IsInDisplayRange(points, static_cast<std::ptrdiff_t>(i)))
                continue;
            const TcapteursInfos &p = points[i];
            if (DeltaTime > 0 && !(now - p.DateSysteme < DeltaTime))
                continue;
            double v = 0;
            if (!PlottedValue(p, TypeData, v))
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

void TimeSeriesGraph::SaveToFile(const std::string &Fn, int Compressionlevel) const {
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
