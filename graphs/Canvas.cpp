/*
 * Draws by writing 32-bit pixels straight through a table of row pointers built once in the
 * constructor, so every primitive clips against the cached width and height and then indexes
 * m_rows[y][x]. Lines use an integer stepper that never paints the end point. Boxes, fills and
 * rectangle outlines are built from clipped horizontal spans, and ellipses and dots read a
 * per-size mask kept in a small cache. Only text goes through QPainter, and any brush background
 * is filled directly before the painter opens. lineTo draws from the position left by moveTo or by
 * the previous lineTo.
 */
#include "graphs/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace {

// Dotted pens: three pixels on, three off, restarting with each line.
bool dotIsOn(int index) {
    // The step index restarts at 0 for each lineTo, so steps 0, 1 and 2 are painted, steps 3, 4
    // and 5 are skipped, and so on from every line's start.
    return (index % 6) < 3;
}

} // namespace

Canvas::Canvas(QImage &image)
    : font(defaultFont())
    , m_image(image)
    , m_width(image.width())
    , m_height(image.height()) {
    // A negative height gives an empty table rather than a huge one; the pointers are taken once
    // here, so they stay valid only while the image keeps this pixel buffer.
    m_rowTable.resize(static_cast<std::size_t>(std::max(m_height, 0)));
    for (int y = 0; y < m_height; ++y)
        m_rowTable[static_cast<std::size_t>(y)] = reinterpret_cast<QRgb *>(m_image.scanLine(y));
    // m_rows points into the vector's storage, which is never resized after this.
    m_rows = m_rowTable.data();
}

QFont Canvas::defaultFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(8);
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Same rule as plot but with an explicit colour and mode: XOR flips only the RGB bits and keeps
// alpha, and copy forces alpha to 0xFF; for example, XOR with 0xFF0000 turns 0xFF123456 into
// 0xFFED3456.
void Canvas::plotColor(int x, int y, QRgb color, TPenMode mode) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    QRgb &p = m_rows[y][x];
    if (mode == pmXor)
        p ^= (color & 0x00FFFFFFu);
    else
        p = color | 0xFF000000u;
}

// Inclusive span from x1 to x2; after clipping, a span wholly left or right of the picture leaves
// x1 > x2 and the loop paints nothing.
void Canvas::hLine(int x1, int x2, int y, QRgb color, TPenMode mode) {
    if (y < 0 || y >= m_height)
        return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, m_width - 1);
    QRgb *row = m_rows[y];
    if (mode == pmXor) {
        const QRgb bits = color & 0x00FFFFFFu;
        for (int x = x1; x <= x2; ++x)
            row[x] ^= bits;
    } else {
        const QRgb value = color | 0xFF000000u;
        for (int x = x1; x <= x2; ++x)
            row[x] = value;
    }
}

// Inclusive box, clipped to the picture.
void Canvas::fillBox(int x1, int y1, int x2, int y2, QRgb color, TPenMode mode) {
    // Rows are clipped here and columns in hLine; a box with y1 > y2 or x1 > x2 paints nothing.
    for (int y = std::max(y1, 0); y <= std::min(y2, m_height - 1); ++y)
        hLine(x1, x2, y, color, mode);
}

void Canvas::moveTo(int x, int y) {
    m_penX = x;
    m_penY = y;
}

// The pen position moves before any early return, so a skipped line still leaves the pen at (x,
// y). Worked steps from (0,0) to (3,1): err starts at 1, and the loop paints (0,0), (1,0) and
// (2,1), then stops before (3,1).
void Canvas::lineTo(int x, int y) {
    const int x0 = m_penX;
    const int y0 = m_penY;
    m_penX = x;
    m_penY = y;
    const int dx = std::abs(x - x0);
    const int dy = std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1;
    const int sy = y0 < y ? 1 : -1;
    const int steps = std::max(dx, dy);
    // A zero-length line would paint only its end point, which is excluded.
    if (steps == 0)
        return;
    // The shortcut gives the same pixels as the general loop; dotted, XOR and wide pens need the
    // loop's per-step handling.
    if (dx == 0 && pen.width <= 1 && pen.style == PenStyle::Solid && pen.mode == pmCopy) {
        // A vertical line, the series' most common one: the rows from y0 up to y, y excluded.
        if (x0 < 0 || x0 >= m_width)
            return;
        // Downwards the rows run from y0 to y-1, upwards from y+1 to y0; the start row is always
        // painted and y never.
        const int first = sy > 0 ? y0 : y + 1;
        const int last = sy > 0 ? y - 1 : y0;
        const QRgb value = pen.color | 0xFF000000u;
        for (int row = std::max(first, 0); row <= std::min(last, m_height - 1); ++row)
            m_rows[row][x0] = value;
        return;
    }
    const bool xMajor = dx >= dy;
    // A wide pen paints a span across the line at each step, so every pixel of one line is
    // painted once (XOR stays reversible).
    const int w = std::max(pen.width, 1);
    // The span's offsets across the line: width 2 gives -1..0, width 3 gives -1..1, and width 4
    // gives -2..1, so even widths lean towards negative offsets.
    const int from = -(w / 2);
    const int to = (w - 1) / 2;
    int px = x0;
    int py = y0;
    // Starting the error at half the major distance rounds the minor coordinate to the nearest
    // pixel rather than always down.
    int err = (xMajor ? dx : dy) / 2;
    for (int i = 0; i < steps; ++i) {
        // The dot pattern follows the step count, not the Euclidean length, so diagonal dots are
        // longer than horizontal ones.
        if (pen.style == PenStyle::Solid || dotIsOn(i)) {
            if (w == 1) {
                plot(px, py);
            } else {
                for (int k = from; k <= to; ++k) {
                    if (xMajor)
                        plot(px, py + k);
                    else
                        plot(px + k, py);
                }
            }
        }
        if (xMajor) {
            px += sx;
            err -= dy;
            if (err < 0) {
                py += sy;
                err += dx;
            }
        } else {
            py += sy;
            err -= dx;
            if (err < 0) {
                px += sx;
                err += dy;
            }
        }
    }
}

void Canvas::rectangle(int x1, int y1, int x2, int y2) {
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // After ordering, a box with no width or height draws neither fill nor outline.
    if (x1 == x2 || y1 == y2)
        return;
    const int right = x2 - 1;
    const int bottom = y2 - 1;
    const int w = std::max(pen.width, 1);
    // The fill covers the interior inside a one-pixel border; with wider pens the ring drawn next
    // paints over the fill where they overlap.
    if (brush.style == BrushStyle::Solid)
        fillBox(x1 + 1, y1 + 1, right - 1, bottom - 1, brush.color, pmCopy);
    // The outline is a ring of the pen's width centred on the box's border; each pixel once.
    const int outL = x1 - w / 2, outT = y1 - w / 2;
    const int outR = right + (w - 1) / 2, outB = bottom + (w - 1) / 2;
    // Example with w = 1 and box (0,0)-(4,3): the ring runs from 0 to 3 across and 0 to 2 down,
    // and the hole from 1 to 2 across on row 1 only, so row 1 paints just x = 0 and x = 3.
    const int inL = outL + w, inT = outT + w, inR = outR - w, inB = outB - w;
    for (int y = outT; y <= outB; ++y) {
        // Rows outside the hole, or a box narrower than the ring, get one full span; the min and
        // max below stop the two side spans from overlapping when the hole is narrow.
        if (y < inT || y > inB || inL > inR) {
            hLine(outL, outR, y, pen.color, pen.mode);
        } else {
            hLine(outL, std::min(inL - 1, outR), y, pen.color, pen.mode);
            hLine(std::max(inR + 1, inL), outR, y, pen.color, pen.mode);
        }
    }
}

bool Canvas::orderBox(int &x1, int &y1, int &x2, int &y2) {
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    return x2 > x1 && y2 > y1;
}

// The last mask used is checked first, then every cached one. At 8 masks the oldest is dropped,
// and the new one is appended. The returned reference is valid only until the next call, which may
// erase or reallocate.
const Canvas::EllipseMask &Canvas::ellipseMask(int w, int h) {
    if (m_lastMask < m_masks.size() && m_masks[m_lastMask].width == w &&
        m_masks[m_lastMask].height == h)
        return m_masks[m_lastMask];
    for (std::size_t k = 0; k < m_masks.size(); ++k)
        if (m_masks[k].width == w && m_masks[k].height == h) {
            m_lastMask = k;
            return m_masks[k];
        }
    if (m_masks.size() >= 8)
        m_masks.erase(m_masks.begin());
    EllipseMask &mask = m_masks.emplace_back();
    m_lastMask = m_masks.size() - 1;
    mask.width = w;
    mask.height = h;
    mask.cells.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const double rx = w / 2.0;
    const double ry = h / 2.0;
    // Tests the pixel centre against an ellipse of radii w/2 and h/2 centred in the box; for w = h
    // = 2, every centre gives 0.25 + 0.25 = 0.5, so all four cells are inside.
    auto inside = [&](int i, int j) {
        if (i < 0 || j < 0 || i >= w || j >= h)
            return false;
        const double ex = (i + 0.5 - rx) / rx;
        const double ey = (j + 0.5 - ry) / ry;
        return ex * ex + ey * ey <= 1.0 + 1e-9;
    };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (!inside(i, j))
                continue;
            // A cell is outline when any of its four neighbours is outside, including neighbours
            // beyond the box, so the box's border cells that are inside are always outline.
            const bool edge =
                !inside(i - 1, j) || !inside(i + 1, j) || !inside(i, j - 1) || !inside(i, j + 1);
            mask.cells[static_cast<std::size_t>(j) * static_cast<std::size_t>(w) +
                       static_cast<std::size_t>(i)] = edge ? 2 : 1;
        }
    // An ellipse is convex: its cells of one row are one run.
    for (int j = 0; j < h; ++j) {
        // {w, -1} means first > last, a row with no cells, which dot's loop then skips.
        std::pair<int, int> run{w, -1};
        for (int i = 0; i < w; ++i)
            if (mask.cells[static_cast<std::size_t>(j) * static_cast<std::size_t>(w) +
                           static_cast<std::size_t>(i)] != 0)
                run = {std::min(run.first, i), i};
        mask.rows.push_back(run);
    }
    return mask;
}

void Canvas::dot(int x1, int y1, int x2, int y2, QRgb color) {
    if (!orderBox(x1, y1, x2, y2))
        return;
    const int h = y2 - y1;
    const EllipseMask &mask = ellipseMask(x2 - x1, h);
    const QRgb value = color | 0xFF000000u;
    // x2 and y2 are exclusive here, so a dot touching the right or bottom edge still takes the
    // unclipped path.
    const bool whollyInside = x1 >= 0 && y1 >= 0 && x2 <= m_width && y2 <= m_height;
    for (int j = 0; j < h; ++j) {
        const auto [first, last] = mask.rows[static_cast<std::size_t>(j)];
        // Both outline and inside cells lie in the row's run, so the dot is one solid colour.
        if (whollyInside) {
            QRgb *row = m_rows[y1 + j] + x1;
            for (int i = first; i <= last; ++i)
                row[i] = value;
        } else {
            for (int i = first; i <= last; ++i)
                plotColor(x1 + i, y1 + j, value, pmCopy);
        }
    }
}

// Outline cells use plot with the pen's colour and mode, and inside cells get the brush colour in
// copy mode only when the brush is solid.
void Canvas::ellipse(int x1, int y1, int x2, int y2) {
    if (!orderBox(x1, y1, x2, y2))
        return;
    const int w = x2 - x1;
    const int h = y2 - y1;
    const std::vector<std::uint8_t> &cells = ellipseMask(w, h).cells;
    const bool fill = brush.style == BrushStyle::Solid;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const std::uint8_t m = cells[static_cast<std::size_t>(j) * static_cast<std::size_t>(w) +
                                         static_cast<std::size_t>(i)];
            if (m == 2)
                plot(x1 + i, y1 + j);
            else if (m == 1 && fill)
                plotColor(x1 + i, y1 + j, brush.color, pmCopy);
        }
}

void Canvas::fillRect(int x1, int y1, int x2, int y2) {
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // No area check: x1 == x2 gives x2 - 1 < x1, and fillBox paints nothing.
    fillBox(x1, y1, x2 - 1, y2 - 1, brush.color, pmCopy);
}

void Canvas::textOut(int x, int y, const std::string &text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QFontMetrics fm(font, &m_image);
    if (brush.style == BrushStyle::Solid)
        fillBox(x, y, x + fm.horizontalAdvance(s) - 1, y + fm.height() - 1, brush.color, pmCopy);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(QColor(fontColor));
    // drawText places the baseline, so adding the ascent puts the text's top at y.
    painter.drawText(x, y + fm.ascent(), s);
}

int Canvas::textWidth(const std::string &text) const {
    QFontMetrics fm(font, &m_image);
    return fm.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int Canvas::textHeight(const std::string &text) const {
    (void)text;
    // The height comes from the font alone, so it is the same for every string.
    return QFontMetrics(font, &m_image).height();
}
