// The time-series graph of one measured quantity, without a widget: its window, the mouse zoom
// and pan protocol, the zoom and fit operations, and the painting of the history into a picture.
#pragma once

#include "graphs/Canvas.h"
#include "graphs/GraphScale.h"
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

class TimeSeriesGraph {
public:
    TimeSeriesGraph(int width, int height);
    ~TimeSeriesGraph();
    // The canvas draws into this object's picture: neither copied nor moved.
    TimeSeriesGraph(const TimeSeriesGraph &) = delete;
    TimeSeriesGraph &operator=(const TimeSeriesGraph &) = delete;

    // Remakes the picture (black) at a new size; the window is kept.
    void setSize(int width, int height);
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage &picture() const { return m_image; }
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

    // The message of the latest painting error not yet handed out, once; the on-screen control
    // shows it after the painting, off-screen copies ignore it.
    std::optional<std::string> takePaintError();
    // True when the latest painting met an error.
    bool lastPaintFailed() const { return m_lastPaintFailed; }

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
    void drawClippedSegment(bool entering, int px, int py, int x, int y);
    void drawRubberBand(int x, int y);
    void drawPanArrow(int x, int y);
    void drawReadout(int X, int Y);
    void changed();
    bool insidePlot(int x, int y) const;

    QImage m_image;
    std::unique_ptr<Canvas> m_canvas;
    std::optional<std::string> m_paintError;
    bool m_lastPaintFailed = false;
    // Cleared by the destructor: a painting that waited for the history (processing events
    // meanwhile) must not go on when its graph was deleted during the wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_skipHidden = true;
};
