// What every off-screen graph renderer owns: its black picture, the canvas drawing into it, the
// last painting error waiting to be shown, and a flag that outlives the renderer.
#pragma once

#include "graphs/Canvas.h"

#include <QImage>

#include <memory>
#include <optional>
#include <string>

class PaintSurface {
public:
    // The canvas draws into this object's picture: neither copied nor moved.
    PaintSurface(const PaintSurface &) = delete;
    PaintSurface &operator=(const PaintSurface &) = delete;

    // Remakes the picture (black, 96 dots per inch whatever the screen) at a new size.
    void setSize(int width, int height);
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage &picture() const { return m_image; }

    // The error of the last painting, once; the on-screen control shows it outside painting.
    std::optional<std::string> takePaintError();
    // True when the latest painting met an error.
    bool lastPaintFailed() const { return m_lastPaintFailed; }

protected:
    PaintSurface(int width, int height);
    ~PaintSurface();

    QImage m_image;
    std::unique_ptr<Canvas> m_canvas;
    std::optional<std::string> m_paintError;
    bool m_lastPaintFailed = false;
    // Cleared by the destructor: a painting that waited for the history (processing events
    // meanwhile) must not go on when its renderer was deleted during the wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
