#include "graphs/PaintSurface.h"

#include <algorithm>

PaintSurface::PaintSurface(int width, int height) {
    setSize(width, height);
}

PaintSurface::~PaintSurface() {
    *m_alive = false;
}

void PaintSurface::setSize(int width, int height) {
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
