// On-screen controls over the graph renderers: they show the picture, pass the mouse to the
// time-series graph, copy it to the clipboard, and report painting errors after the painting.
#pragma once

#include "graphs/TimeSeriesGraph.h"
#include "graphs/WindRose.h"

#include <QWidget>

#include <optional>
#include <string>

// Shows at most one painting-error box at a time, from the event loop, never from inside a
// painting; the same message is not shown again until a painting succeeds.
class PaintErrorReporter {
public:
    void report(QWidget *owner, const std::optional<std::string> &error, bool lastPaintFailed);

private:
    bool m_boxOpen = false;
    std::string m_lastShown;
};

// The time-series graph control: the picture has the control's size.
class TGraphicSpecial final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGraphicSpecial)
public:
    explicit TGraphicSpecial(QWidget *parent = nullptr);

    // The graph, its picture at the control's current size (a hidden control gets no resize
    // event until it is shown). Its paintings are put off while the control is not visible
    // (on a page not shown) and done once back in the event loop after it is shown.
    TimeSeriesGraph &graph();
    void Display() { graph().Display(); }
    // The picture as the screen shows it, or would were its page shown.
    const QImage &currentPicture();
    // Puts currentPicture() on the clipboard.
    void CopyToClipBoard();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TimeSeriesGraph m_graph;
    PaintErrorReporter m_errors;
};

// The wind rose control; its owner keeps it square.
class TWindDisplay final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWindDisplay)
public:
    explicit TWindDisplay(QWidget *parent = nullptr);

    // Its paintings are put off while the control is not visible, as the graph's are.
    WindRose &rose();
    void Display() { rose().Display(); }
    // The picture as the screen shows it, or would were its page shown.
    const QImage &currentPicture();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    WindRose m_rose;
    PaintErrorReporter m_errors;
};
