// The time-series graph of one measured quantity, without a widget: its window, the mouse zoom
// and pan protocol, the zoom and fit operations, and the painting of the history into a picture.
#pragma once

#include "graphs/Canvas.h"
#include "graphs/GraphScale.h"
#include "graphs/PaintSurface.h"
#include "model/Records.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The value a graph of `kind` plots for a point (speeds in km/h, light as a magnitude when
// SetupInfos.MagniDisplay is set); false when the point has no valid value for it.
bool PlottedValue(const TcapteursInfos &point, TTypeDataGraph kind, double &value);

class TimeSeriesGraph : public PaintSurface {
public:
    // setSize() remakes the picture only: the window is kept.
    TimeSeriesGraph(int width, int height)
        : PaintSurface(width, height) {}

    Canvas &canvas() { return *m_canvas; }

    // Repaints the whole picture from DataStation and SetupInfos; nothing while a drag lasts.
    void Display();

    void Zoom_Plus(double DXMin, double DYMin);
    void Zoom_Moins(double DXMax, double DYMax);
    // Fits the window to every point of the display range (0) or to the last DeltaTime days.
    void DoAutoScale(double DeltaTime);
    // Writes the picture as last painted to a JPEG file (quality 1 to 100).
    void SaveToFile(const std::string &Fn, int Compressionlevel) const;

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

    // Points that would only repaint pixels painted the same way again are skipped; off, every
    // point is drawn (the picture must be the same either way).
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
    struct LineState;

    void paintAll(const std::vector<TcapteursInfos> &points, double startSeconds);
    void followNewest(const std::vector<TcapteursInfos> &points);
    void paintBackground(const std::vector<TcapteursInfos> &points);
    void paintBands();
    void drawBand(QRgb color, double first, double second);
    void paintValueAxis();
    void paintTimeAxis();
    void paintSeries(const std::vector<TcapteursInfos> &points);
    void paintGustMedian(const std::vector<TcapteursInfos> &points);
    void paintFrameAndTime(double startSeconds);
    void logPointError(const std::vector<TcapteursInfos> &points, std::size_t index,
                       const std::string &message);
    void drawDot(QRgb color, int x, int y, int before, int after);
    bool drawClippedSegment(bool entering, int px, int py, int x, int y);
    void drawRubberBand(int x, int y);
    void drawPanArrow(int x, int y);
    void drawReadout(int X, int Y);
    void changed();
    bool insidePlot(int x, int y) const;

    bool m_skipHidden = true;
};
