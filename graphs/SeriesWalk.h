// Which points of a history in time order the series of a graph must visit. Its columns then
// run left to right with the points, so the ends of the frame are found by halving: right of
// the frame only the nearest point shown matters (a line enters from it), left of it only the
// first point shown (a line leaves towards it). Pure.
#pragma once

#include "graphs/SeriesReducer.h"

#include <cstddef>

struct SeriesWalk {
    std::ptrdiff_t newest = -1;    // the walk starts here and goes back...
    std::ptrdiff_t oldest = 0;     // ...to here at the latest (the display range's start)
    std::ptrdiff_t lastLeft = -1;  // the last point at or left of the frame's left edge: the
                                   // walk ends with the first shown point at or before it
    std::ptrdiff_t firstRight = 0; // the first point at or right of the frame's right edge

    // The walk ends with this shown point.
    bool endsWith(std::ptrdiff_t index) const { return index <= lastLeft; }
};

// The first index of [begin, end) for which `holds` is true, `holds` being false and then
// true along the range; `end` when it never holds.
template <typename Holds>
std::ptrdiff_t FirstWhere(std::ptrdiff_t begin, std::ptrdiff_t end, Holds holds) {
    while (begin < end) {
        const std::ptrdiff_t middle = begin + (end - begin) / 2;
        if (holds(middle))
            end = middle;
        else
            begin = middle + 1;
    }
    return begin;
}

// The walk over the points [rangeStart, size) of the display range. `columnOf(i)` is the
// rounded column of point i as a real (no overflow), not decreasing with i; `shown(i)` tells
// whether the point is drawn at all.
template <typename ColumnOf, typename Shown>
SeriesWalk FindSeriesWalk(std::ptrdiff_t rangeStart, std::ptrdiff_t size, const PlotFrame &frame,
                          ColumnOf columnOf, Shown shown) {
    SeriesWalk walk;
    walk.oldest = rangeStart;
    walk.firstRight =
        FirstWhere(rangeStart, size, [&](std::ptrdiff_t i) { return columnOf(i) >= frame.right; });
    walk.lastLeft =
        FirstWhere(rangeStart, size, [&](std::ptrdiff_t i) { return columnOf(i) > frame.left; }) -
        1;
    std::ptrdiff_t entry = walk.firstRight;
    while (entry < size && !shown(entry))
        ++entry;
    walk.newest = entry < size ? entry : walk.firstRight - 1;
    return walk;
}

// The whole display range, every point visited.
inline SeriesWalk WholeSeriesWalk(std::ptrdiff_t rangeStart, std::ptrdiff_t size) {
    SeriesWalk walk;
    walk.newest = size - 1;
    walk.oldest = rangeStart;
    walk.lastLeft = -1;
    walk.firstRight = size;
    return walk;
}
