// The time-series graph of one measured quantity, without a widget: its window, the mouse zoom
// and pan protocol, the zoom and fit operations, and the painting of the history into a picture.
#pragma once

#include "graphs/Canvas.h"
#include "graphs/GraphScale.h"
#include "graphs/PaintSurface.h"
#include "graphs/SeriesReducer.h"
#include "graphs/SeriesWalk.h"
#include "model/Conversions.h"
#include "model/Errors.h"
#include "model/ModelUtilities.h"
#include "model/Records.h"

#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The value a graph of `kind` plots for a point (speeds in km/h, light as a magnitude when
// SetupInfos.MagniDisplay is set); false when the point has no valid value for it.
inline bool PlottedValue(const TcapteursInfos &point, TTypeDataGraph kind, double &value) {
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

// How a kind draws its series: lines joining the points, the conditions strips, and the colours
// of the small dots drawn before each main dot.
struct SeriesStyle {
    bool lines = false;
    bool strips = false;
    std::array<QRgb, 4> smallColours{};
};
SeriesStyle SeriesStyleOf(TTypeDataGraph kind);
// The values of a point's small dots for `kind`, in drawing order; returns their count.
inline int SmallValues(const TcapteursInfos &point, TTypeDataGraph kind,
                       std::array<double, 4> &values) {
    switch (kind) {
    case TempData:
        values[0] = point.DewPoint;
        return 1;
    case VoltsData:
        values[0] = point.ValueCanVolts;
        return 1;
    case HeatData:
        values = {point.PowerRainDet / 10.0, point.ValueTempDeg, point.PowerVolts,
                  point.ValueCanDeg};
        return 4;
    default:
        return 0;
    }
}

class TimeSeriesGraph : public PaintSurface {
public:
    // setSize() remakes the picture only: the window is kept.
    TimeSeriesGraph(int width, int height)
        : PaintSurface(width, height) {}

    Canvas &canvas() { return *m_canvas; }

    // Repaints the whole picture from DataStation and SetupInfos; nothing while a drag lasts.
    void Display() override;

    void Zoom_Plus(double DXMin, double DYMin);
    void Zoom_Moins(double DXMax, double DYMax);
    // Fits the window to every point of the display range (0) or to the last DeltaTime days.
    void DoAutoScale(double DeltaTime);
    // Writes the picture to a JPEG file (quality 1 to 100), painting it first when a painting
    // was put off.
    void SaveToFile(const std::string &Fn, int Compressionlevel);

    void GoLeftX();
    void GoRightX();
    void GoBottomY();
    void GoTopY();
    void ZoomX_plus();
    void ZoomX_Moins();
    void ZoomY_plus();
    void ZoomY_Moins();

    // The mouse protocol, in picture pixels.
    void SelMouseDown(TMouseButton Button, int X, int Y);
    void SelMouseMove(int X, int Y);
    void SelMouseUp(TMouseButton Button, int X, int Y);

    // Points that cannot show (outside the window, or repainting pixels painted the same way
    // again) are skipped; off, every point of the display range is visited and drawn, one after
    // the other (the picture must be the same either way).
    void setSkipHiddenDrawing(bool skip) { m_skipHidden = skip; }

    // Called after every change of the picture (the on-screen control repaints itself).
    std::function<void()> onPictureChanged;

    bool ActiveSelZoom = false;
    bool ActiveSelPan = false;
    int XoSky = 0, YoSky = 0;
    int X1Sky = 0, Y1Sky = 0;
    int PrevX1 = 0, PrevY1 = 0;
    GraphMargins Borders; // BorderX_left 50, BorderX_right 10, BorderY_top 20, BorderY_Bottom 55
    int TailleFleche = 20;
    std::function<void()> OnEndZoomPan;
    bool BoxGrid = true;
    bool Translate = false;
    bool Special = false;
    TgraphicSetupSky Tg{};
    std::string unit_Str;
    TTypeDataGraph TypeData = Lighdata;

private:
    void paintAll(const std::vector<TcapteursInfos> &points, double startSeconds);
    void followNewest(const std::vector<TcapteursInfos> &points);
    void paintBackground(const std::vector<TcapteursInfos> &points);
    void paintBands();
    void drawBand(QRgb color, double first, double second);
    void paintValueAxis();
    void paintTimeAxis();
    PlotFrame plotFrame() const;
    template <typename Shown>
    SeriesWalk seriesWalk(const std::vector<TcapteursInfos> &points, Shown shown) const;
    void paintSeries(const std::vector<TcapteursInfos> &points);
    template <TTypeDataGraph kind> void paintSeriesOf(const std::vector<TcapteursInfos> &points);
    void drawSeriesOps(const std::vector<TcapteursInfos> &points, std::span<const SeriesOp> ops,
                       const SeriesStyle &style);
    void paintGustMedian(const std::vector<TcapteursInfos> &points);
    void paintFrameAndTime(double startSeconds);
    void logPointError(const std::vector<TcapteursInfos> &points, std::size_t index,
                       const std::string &message);
    void drawDot(QRgb color, int x, int y, int before, int after);
    void drawRubberBand(int x, int y);
    void drawPanArrow(int x, int y);
    void drawReadout(int X, int Y);
    void changed();
    bool insidePlot(int x, int y) const;

    bool m_skipHidden = true;
    // Of the painting under way: the PC's clock and the index one past the newest point.
    TDateTime m_paintNow = 0;
    std::size_t m_newestEnd = 0;
    std::vector<SeriesOp> m_ops; // kept between paintings: no allocation per painting
};
