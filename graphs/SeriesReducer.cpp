#include "graphs/SeriesReducer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Pixel = SeriesOp::Pixel;

SeriesOp dotOp(SeriesOp::Kind kind, int x, int y, int smallIndex = 0) {
    SeriesOp op;
    op.kind = kind;
    op.smallIndex = static_cast<std::uint8_t>(smallIndex);
    op.a = {x, y};
    return op;
}

SeriesOp lineOp(Pixel from, Pixel to) {
    SeriesOp op;
    op.kind = SeriesOp::Kind::Line;
    op.a = from;
    op.b = to;
    return op;
}

// A crossing already known to lie inside the frame's span: no overflow.
int roundInside(double v) {
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

SeriesReducer::SeriesReducer(PlotFrame frame, bool lines, Reduction reduction)
    : m_frame(frame)
    , m_lines(lines)
    , m_skipUnseen(reduction != Reduction::None)
    , m_filterColumns(reduction == Reduction::Columns)
    , m_columns(m_filterColumns ? frame.bottom + 2 : 0, frame.bottom - kStripsHeight,
                frame.bottom - 2) {}

bool SeriesReducer::clippedSegment(bool entering, Pixel p, Pixel q, SeriesOp &out) const {
    const int left = m_frame.left, top = m_frame.top, right = m_frame.right;
    const int bottom = m_frame.bottom;
    // In reals: a point whose value is not a number lies at row -2147483647, and the
    // differences of such pixels do not fit an int.
    const double px = p.x, py = p.y, x = q.x, y = q.y;
    // The line y = a x + b through both points.
    double a = px == x ? 1e30 : (py - y) / (px - x);
    const double b = y - a * x;
    if (a == 0)
        a = 1e-30;
    const double xBottom = (bottom - 1 - b) / a;
    const double xTop = (top + 1 - b) / a;
    const double yLeft = a * (left + 1) + b;
    const double yRight = a * (right - 1) + b;
    // The sides in this order; the first that applies draws. All comparisons are strict: an
    // end lying on a frame line takes no segment.
    Pixel edge;
    if (left < xBottom && xBottom < right &&
        (entering ? (y < bottom && py > bottom) : (py < bottom && y > bottom))) {
        edge = {roundInside(xBottom), bottom - 1};
    } else if (left < xTop && xTop < right &&
               (entering ? (y > top && py < top) : (py > top && y < top))) {
        edge = {roundInside(xTop), top + 1};
    } else if (top < yLeft && yLeft < bottom &&
               (entering ? (x > left && px < left) : (px > left && x < left))) {
        edge = {left + 1, roundInside(yLeft)};
    } else if (top < yRight && yRight < bottom &&
               (entering ? (x < right && px > right) : (px < right && x > right))) {
        edge = {right - 1, roundInside(yRight)};
    } else {
        return false;
    }
    out = entering ? lineOp(edge, q) : lineOp(p, edge);
    return true;
}

void SeriesReducer::releaseHeld(bool stripsCovered, std::vector<SeriesOp> &out) {
    if (m_heldCount == 0)
        return;
    if (!stripsCovered)
        append(m_heldStrips, out);
    if (!m_heldRepeats) {
        const Ops &held = m_buffers[static_cast<std::size_t>(m_building ^ 1)];
        for (int k = 1; k < m_heldCount; ++k)
            append(held[static_cast<std::size_t>(k)], out);
    } else if (!stripsCovered) {
        // Strips came between: the dots of the point before are drawn again over them (its
        // line, from the same pixel to itself, draws nothing).
        for (int k = 0; k < m_last.smallCount; ++k) {
            const int row = m_last.smallRows[static_cast<std::size_t>(k)];
            if (m_frame.inside(m_last.x, row))
                append(dotOp(SeriesOp::Kind::SmallDot, m_last.x, row, k), out);
        }
        if (m_frame.inside(m_last.x, m_last.y))
            append(dotOp(SeriesOp::Kind::MainDot, m_last.x, m_last.y), out);
    }
    m_heldCount = 0;
}

void SeriesReducer::pushPoint(const SeriesPoint &point, std::vector<SeriesOp> &out) {
    const bool stripsDrawn = stripsDrawnFor(point);
    // This point's strips cover exactly those of the point before it: they would not show.
    releaseHeld(stripsDrawn && point.stripLeft == m_heldStrips.a.x &&
                    point.stripRight == m_heldStrips.b.x,
                out);

    SeriesOp strips;
    if (stripsDrawn) {
        strips.kind = SeriesOp::Kind::Strips;
        strips.a = {point.stripLeft, 0};
        strips.b = {point.stripRight, 0};
        strips.tag = point.tag;
    }
    // A point drawing what the point before it drew changes no pixel, unless strips come
    // between.
    const int state = lineState();
    if (m_skipUnseen && repeatsLast(point)) {
        if (stripsDrawn) {
            m_heldStrips = strips;
            m_heldRepeats = true;
            m_heldCount = 1;
        }
        return;
    }
    m_last = point;
    m_lastState = state;
    m_haveLast = true;

    Ops &made = m_buffers[static_cast<std::size_t>(m_building)];
    int count = 0;
    auto make = [&](const SeriesOp &op) { made[static_cast<std::size_t>(count++)] = op; };
    make(strips); // a place for the strips, used when they are drawn
    for (int k = 0; k < point.smallCount; ++k) {
        const int row = point.smallRows[static_cast<std::size_t>(k)];
        if (m_frame.inside(point.x, row))
            make(dotOp(SeriesOp::Kind::SmallDot, point.x, row, k));
    }
    const Pixel q{point.x, point.y};
    const bool inside = m_frame.inside(q.x, q.y);
    bool segmentDrawn = false;
    if (!m_lines) {
        if (inside)
            make(dotOp(SeriesOp::Kind::MainDot, q.x, q.y));
    } else if (inside) {
        make(dotOp(SeriesOp::Kind::MainDot, q.x, q.y));
        if (m_outside) {
            SeriesOp segment;
            if (m_havePrevious && clippedSegment(true, m_previous, q, segment)) {
                make(segment);
                segmentDrawn = true;
            }
            m_outside = false;
        } else {
            make(lineOp(m_previous, q));
            segmentDrawn = !(m_previous == q);
            m_havePrevious = true;
        }
        m_previous = q;
    } else {
        SeriesOp segment;
        if (!m_outside) {
            if (clippedSegment(false, m_previous, q, segment)) {
                make(segment);
                segmentDrawn = true;
            }
            m_outside = true;
        }
        m_previous = q;
        m_havePrevious = true;
    }
    m_lastSegmentDrawn = segmentDrawn;
    if (segmentDrawn) {
        const SeriesOp &segment = made[static_cast<std::size_t>(count - 1)];
        m_lastSegment = {std::min(segment.a.x, segment.b.x), std::min(segment.a.y, segment.b.y),
                         std::max(segment.a.x, segment.b.x), std::max(segment.a.y, segment.b.y)};
    }

    if (stripsDrawn && m_skipUnseen) {
        m_heldStrips = strips;
        m_heldRepeats = false;
        m_heldCount = count;
        m_building ^= 1;
    } else {
        for (int k = stripsDrawn ? 0 : 1; k < count; ++k)
            append(made[static_cast<std::size_t>(k)], out);
    }
}

void SeriesReducer::finish(std::vector<SeriesOp> &out) {
    releaseHeld(false, out);
}
