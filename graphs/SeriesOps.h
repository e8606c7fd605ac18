// What the series of a time-series graph is made of: its points in picture pixels, and the
// drawing operations they make. Pure data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The frame in picture pixels: the plot interior lies strictly between its edges.
struct PlotFrame {
    int left = 0;   // BL
    int top = 0;    // BT
    int right = 0;  // W - BR
    int bottom = 0; // H - BB

    bool inside(int x, int y) const { return left < x && x < right && top < y && y < bottom; }
};

// One shown point of the walk.
struct SeriesPoint {
    int x = 0; // column
    int y = 0; // row of the main value
    // Rows of the small dots drawn before the main dot, in their order (the colours are the
    // caller's, by position).
    std::array<int, 4> smallRows{};
    int smallCount = 0;
    // The conditions strips (sky graphs): the columns from the point before this one to this
    // one, ordered, the right one excluded.
    bool hasStrips = false;
    int stripLeft = 0;
    int stripRight = 0;
    // The caller's name for the point (the strips' colours come from it).
    std::size_t tag = 0;
};

// The conditions strips are painted on the rows frame.bottom - kStripsHeight to
// frame.bottom - 2: the rain strip on the lower half, the conditions strip on the upper one.
inline constexpr int kStripsHeight = 50;

struct SeriesOp {
    enum class Kind : std::uint8_t {
        Strips,   // columns a.x to b.x, for the point named by tag
        SmallDot, // at a; smallIndex: its position among the point's small dots
        MainDot,  // at a
        Line,     // from a to b, b itself not painted
    };
    struct Pixel {
        int x = 0, y = 0;
        bool operator==(const Pixel &) const = default;
    };
    Kind kind = Kind::MainDot;
    std::uint8_t smallIndex = 0;
    std::size_t tag = 0;
    Pixel a, b;
    bool operator==(const SeriesOp &) const = default;
};
