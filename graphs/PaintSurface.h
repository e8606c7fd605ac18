// What every off-screen graph renderer owns: its black picture, the canvas drawing into it, the
// last painting error waiting to be shown, a flag that outlives the renderer, and the putting
// off of paintings nobody would see.
#pragma once

#include "graphs/Canvas.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class PaintSurface {
public:
    // The canvas draws into this object's picture: neither copied nor moved.
    PaintSurface(const PaintSurface &) = delete;
    PaintSurface &operator=(const PaintSurface &) = delete;
    virtual ~PaintSurface();

    // Repaints the whole picture (put off while unseen, see isSeen).
    virtual void Display() = 0;

    // Set by an on-screen control: while it says false, Display() only marks the picture out of
    // date, and the control paints it when it is shown again. Unset (off-screen renderers, the
    // published images), every Display() paints.
    std::function<bool()> isSeen;
    bool outOfDate() const { return m_outOfDate; }
    // Paints now a picture put off while unseen (before it is shown, copied or saved).
    void paintIfOutOfDate();

    // Remakes the picture (black, 96 dots per inch whatever the screen) at a new size; a
    // picture painted before is then out of date.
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
    // The start of Display(): true when the painting is put off.
    bool putOff();

    QImage m_image;
    std::unique_ptr<Canvas> m_canvas;
    std::optional<std::string> m_paintError;
    bool m_lastPaintFailed = false;
    // Cleared by the destructor: a painting that waited for the history (processing events
    // meanwhile) must not go on when its renderer was deleted during the wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

private:
    bool m_outOfDate = false;
    bool m_painted = false;
    bool m_painting = false; // paintIfOutOfDate paints whoever looks
};
