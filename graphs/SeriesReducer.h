// What the series of a time-series graph draws, reduced to what shows: the shown points of the
// walk, newest first, go in as picture pixels; the drawing operations come out in painting
// order, less those that would only paint pixels already painted the same way. Pure: no
// picture, no history, no settings.
#pragma once

#include "graphs/ColumnFilter.h"
#include "graphs/SeriesOps.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class SeriesReducer {
public:
    enum class Reduction {
        None,    // every operation the points make (the picture must be the same either way)
        Repeats, // not those of a point repeating the one before, nor strips covered next
        Columns, // nor those the column filter finds unseen
    };
    // `lines`: the kind joins its points by lines clipped at the frame.
    SeriesReducer(PlotFrame frame, bool lines, Reduction reduction);

    // The strips of the next point are drawn only when a point went before it in the line
    // state; the caller need not compute them otherwise.
    bool stripsDue() const { return m_havePrevious; }
    // The next shown point; its operations are appended to `out`, those of a point drawing
    // strips once the next point is known (its strips may cover the same columns).
    [[gnu::always_inline]] void push(const SeriesPoint &point, std::vector<SeriesOp> &out) {
        // Inline, the common cases of a long history: a point repeating the one before it
        // draws nothing, and its strips, when it has some, cover those of the one before.
        if (m_skipUnseen && repeatsLast(point)) {
            const bool strips = stripsDrawnFor(point);
            if (!strips && m_heldCount == 0)
                return;
            if (strips && m_heldCount == 1 && m_heldRepeats &&
                point.stripLeft == m_heldStrips.a.x && point.stripRight == m_heldStrips.b.x) {
                m_heldStrips.tag = point.tag;
                return;
            }
        }
        pushPoint(point, out);
    }
    // The walk has ended (or stopped at a point that cannot be painted): what is held back.
    void finish(std::vector<SeriesOp> &out);

private:
    int lineState() const { return (m_outside ? 1 : 0) | (m_havePrevious ? 2 : 0); }
    bool stripsDrawnFor(const SeriesPoint &point) const {
        return point.hasStrips && m_havePrevious && m_frame.left < point.stripLeft &&
               point.stripRight < m_frame.right;
    }
    // The point draws what the point before it drew and meets the same line state (which it
    // then leaves unchanged). When its small dots, drawn before its main dot, would reach the
    // line the point before it ended with, it does not repeat it: they would paint over it.
    bool repeatsLast(const SeriesPoint &point) const {
        if (!m_haveLast || point.x != m_last.x || point.y != m_last.y ||
            lineState() != m_lastState || point.smallCount != m_last.smallCount)
            return false;
        for (int k = 0; k < point.smallCount; ++k) {
            const int row = point.smallRows[static_cast<std::size_t>(k)];
            if (row != m_last.smallRows[static_cast<std::size_t>(k)])
                return false;
            // A small dot covers the columns and rows one either side of its pixel.
            // (The segment lies in the frame: its edges, not the point's pixels, take the +-1.)
            if (m_lastSegmentDrawn && m_lastSegment.left - 1 <= point.x &&
                point.x <= m_lastSegment.right + 1 && m_lastSegment.top - 1 <= row &&
                row <= m_lastSegment.bottom + 1)
                return false;
        }
        return true;
    }
    void pushPoint(const SeriesPoint &point, std::vector<SeriesOp> &out);

    // The segment of the line through p and q that lies inside the frame, from its edge to q
    // (entering) or from p to its edge; none when no edge applies.
    bool clippedSegment(bool entering, SeriesOp::Pixel p, SeriesOp::Pixel q, SeriesOp &out) const;

    PlotFrame m_frame;
    bool m_lines;
    bool m_skipUnseen;
    bool m_filterColumns;
    // The line state of the walk.
    bool m_outside = true;
    bool m_havePrevious = false;
    SeriesOp::Pixel m_previous;
    // What the last point drew: its pixels and the line state it met.
    bool m_haveLast = false;
    SeriesPoint m_last;
    int m_lastState = 0;
    bool m_lastSegmentDrawn = false;
    PlotFrame m_lastSegment; // the box holding its pixels
    // The operations of the last point while the strips it draws first may yet be covered by
    // the next point's: in one of two buffers (the other one takes the next point's), or, for a
    // point repeating the one before it, its strips alone (its dots are those of m_last).
    using Ops = std::array<SeriesOp, 7>;
    std::array<Ops, 2> m_buffers{};
    int m_building = 0;
    int m_heldCount = 0; // 0: nothing held
    bool m_heldRepeats = false;
    SeriesOp m_heldStrips;

    void releaseHeld(bool stripsCovered, std::vector<SeriesOp> &out);
    void append(const SeriesOp &op, std::vector<SeriesOp> &out) {
        if (!m_filterColumns || m_columns.keep(op))
            out.push_back(op);
    }
    ColumnFilter m_columns;
};
