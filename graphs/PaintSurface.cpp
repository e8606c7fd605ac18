/*
 * Keeps a renderer's picture and canvas matched to its size, and lets each Display() call either
 * paint now or only mark the picture out of date for paintIfOutOfDate to paint later.
 */
#include "graphs/PaintSurface.h"

#include <QScopedValueRollback>

#include <algorithm>

PaintSurface::PaintSurface(int width, int height) {
    setSize(width, height);
}

PaintSurface::~PaintSurface() {
    *m_alive = false;
}

void PaintSurface::setSize(int width, int height) {
    // A picture painted once is painted again at its new size when next seen.
    m_outOfDate = m_outOfDate || m_painted;
    // The canvas goes before the image it draws into is replaced, and is rebuilt on the new one.
    m_canvas.reset();
    m_image = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    m_image.setDotsPerMeterX(3780);
    m_image.setDotsPerMeterY(3780);
    m_image.fill(qRgb(0, 0, 0));
    m_canvas = std::make_unique<Canvas>(m_image);
}

std::optional<std::string> PaintSurface::takePaintError() {
    std::optional<std::string> error;
    error.swap(m_paintError);
    return error;
}

bool PaintSurface::putOff() {
    // paintIfOutOfDate sets m_painting, so a put-off repaint goes ahead even while isSeen says
    // false.
    if (!m_painting && isSeen && !isSeen()) {
        m_outOfDate = true;
        return true;
    }
    m_outOfDate = false;
    m_painted = true;
    return false;
}

void PaintSurface::paintIfOutOfDate() {
    if (!m_outOfDate)
        return;
    const QScopedValueRollback<bool> painting(m_painting, true);
    Display();
}
