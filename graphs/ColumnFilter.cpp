#include "graphs/ColumnFilter.h"

#include <algorithm>

namespace {

constexpr int kStripsClass = 5;

// The rows an operation may paint, in any column (wider than its pixels is safe).
std::pair<int, int> rowsOf(const SeriesOp &op, int stripsTop, int stripsBottom) {
    switch (op.kind) {
    case SeriesOp::Kind::MainDot:
        return {op.a.y - 2, op.a.y + 1};
    case SeriesOp::Kind::SmallDot:
        return {op.a.y - 1, op.a.y + 1};
    case SeriesOp::Kind::Line:
        return {std::min(op.a.y, op.b.y), std::max(op.a.y, op.b.y)};
    case SeriesOp::Kind::Strips:
        return {stripsTop, stripsBottom};
    }
    return {0, -1};
}

} // namespace

ColumnFilter::ColumnFilter(int height, int stripsTop, int stripsBottom)
    : m_height(std::max(height, 0))
    , m_stripsTop(stripsTop)
    , m_stripsBottom(stripsBottom)
    , m_rows(static_cast<std::size_t>(m_height)) {}

int ColumnFilter::classOf(const SeriesOp &op) {
    switch (op.kind) {
    case SeriesOp::Kind::MainDot:
    case SeriesOp::Kind::Line:
        return 0;
    case SeriesOp::Kind::SmallDot:
        return 1 + op.smallIndex;
    case SeriesOp::Kind::Strips:
        return kStripsClass;
    }
    return kStripsClass;
}

bool ColumnFilter::untouchedByOthers(int cls, int first, int last, std::uint32_t since) const {
    if (first < 0 || last >= m_height)
        return false;
    for (int row = first; row <= last; ++row)
        if (touchedByOthers(cls, row) > since)
            return false;
    return true;
}

bool ColumnFilter::redundant(const SeriesOp &op) const {
    switch (op.kind) {
    case SeriesOp::Kind::MainDot:
    case SeriesOp::Kind::SmallDot: {
        if (!m_haveColumn || op.a.x != m_column || op.a.y < 0 || op.a.y >= m_height)
            return false;
        // The same dot, drawn in this column, and nothing of another colour on its rows since.
        const int cls = classOf(op);
        const std::uint32_t drawn =
            m_rows[static_cast<std::size_t>(op.a.y)].dot[static_cast<std::size_t>(cls)];
        if (drawn <= m_runStart)
            return false;
        const auto [first, last] = rowsOf(op, m_stripsTop, m_stripsBottom);
        return untouchedByOthers(cls, first, last, drawn);
    }
    case SeriesOp::Kind::Line: {
        if (op.a == op.b)
            return true; // a line to its own start paints nothing
        if (!m_haveColumn || op.a.x != m_column || op.b.x != m_column)
            return false;
        // The column's pixels from a to b, b excluded, each red since its last other colour.
        const int step = op.b.y > op.a.y ? 1 : -1;
        for (int row = op.a.y; row != op.b.y; row += step) {
            if (row < 0 || row >= m_height)
                return false;
            const std::uint32_t red = m_rows[static_cast<std::size_t>(row)].redPixel;
            if (red <= m_runStart || touchedByOthers(0, row) > red)
                return false;
        }
        return true;
    }
    case SeriesOp::Kind::Strips:
        return false;
    }
    return false;
}

void ColumnFilter::touchRows(int cls, int first, int last, std::uint32_t sequence) {
    for (int row = std::max(first, 0); row <= std::min(last, m_height - 1); ++row) {
        Row &r = m_rows[static_cast<std::size_t>(row)];
        if (r.lastClass != cls) {
            r.otherTouch = r.lastTouch;
            r.lastClass = cls;
        }
        r.lastTouch = sequence;
    }
}

void ColumnFilter::record(const SeriesOp &op) {
    const std::uint32_t sequence = ++m_sequence;
    const int cls = classOf(op);
    const bool dot = op.kind == SeriesOp::Kind::MainDot || op.kind == SeriesOp::Kind::SmallDot;
    if (dot && (!m_haveColumn || op.a.x != m_column)) {
        // A new column: what was drawn in the last one no longer stands for this one's pixels.
        m_runStart = sequence - 1;
        m_column = op.a.x;
        m_haveColumn = true;
    }
    const auto [first, last] = rowsOf(op, m_stripsTop, m_stripsBottom);
    touchRows(cls, first, last, sequence);
    auto paintRed = [&](int from, int to) {
        for (int row = std::max(from, 0); row <= std::min(to, m_height - 1); ++row)
            m_rows[static_cast<std::size_t>(row)].redPixel = sequence;
    };
    if (dot && op.a.y >= 0 && op.a.y < m_height) {
        m_rows[static_cast<std::size_t>(op.a.y)].dot[static_cast<std::size_t>(cls)] = sequence;
        if (cls == 0)
            paintRed(op.a.y - 2, op.a.y + 1); // the main dot's middle column is its own
    } else if (op.kind == SeriesOp::Kind::Line && op.a.x == m_column && op.b.x == m_column &&
               op.a.y != op.b.y) {
        // Its pixels, the end excluded.
        if (op.b.y > op.a.y)
            paintRed(op.a.y, op.b.y - 1);
        else
            paintRed(op.b.y + 1, op.a.y);
    }
}

bool ColumnFilter::keep(const SeriesOp &op) {
    if (redundant(op))
        return false;
    record(op);
    return true;
}
