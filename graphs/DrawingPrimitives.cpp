/*
 * Each drawing helper sets the canvas pen's mode and width, draws with moveTo and lineTo, then
 * resets the pen. The arrow figures turn the segment's direction into polar form and fan lines out
 * from its tip, rounding each end point to pixels.
 */
#include "graphs/DrawingPrimitives.h"

#include "model/NumberText.h"

#include <cmath>
#include <numbers>

namespace {

// A pixel sum that must stay a 32-bit coordinate.
int offsetPixel(int base, double delta) {
    // The sum is formed in double, so base plus a large delta cannot overflow int before
    // RoundToInt receives it.
    return RoundToInt(static_cast<double>(base) + static_cast<double>(Round(delta)));
}

} // namespace

void CartesianToPolar(double X, double Y, double &R, double &Theta) {
    R = std::hypot(X, Y);
    // (0, 0) is set to 0 explicitly rather than left to atan2's sign-dependent result.
    Theta = (X == 0.0 && Y == 0.0) ? 0.0 : std::atan2(Y, X);
    // atan2 gives -pi for (negative, -0.0); the range is (-pi, pi].
    if (Theta == -std::numbers::pi)
        Theta = std::numbers::pi;
}

void PolarToCartesian(double R, double Theta, double &X, double &Y) {
    X = R * std::cos(Theta);
    Y = R * std::sin(Theta);
}

void DrawCross(int X, int Y, int Width, int Size, Canvas &canvas, TPenMode Mode) {
    canvas.pen.mode = Mode;
    canvas.pen.width = Width;
    canvas.moveTo(X - Size, Y);
    canvas.lineTo(X + Size, Y);
    canvas.moveTo(X, Y - Size);
    canvas.lineTo(X, Y + Size);
    canvas.pen.width = 1;
    canvas.pen.mode = pmCopy;
}

void DrawLineMode(int X1, int Y1, int X2, int Y2, int Width, Canvas &canvas, TPenMode Mode) {
    canvas.pen.mode = Mode;
    canvas.pen.width = Width;
    canvas.moveTo(X1, Y1);
    canvas.lineTo(X2, Y2);
    canvas.pen.width = 1;
    canvas.pen.mode = pmCopy;
}

void DrawArrowHead(int X1, int Y1, int X2, int Y2, int Size, Canvas &canvas, TPenMode Mode) {
    canvas.pen.mode = Mode;
    // Mode is set before this early return, which is why the pen stays in Mode when nothing is
    // drawn.
    if ((X2 == X1 && Y2 == Y1) || Size <= 0)
        return;
    double r = 0, theta = 0;
    CartesianToPolar(static_cast<double>(X2) - X1, static_cast<double>(Y2) - Y1, r, theta);
    // 31 lines fanned at 165 to 195 degrees from the arrow's direction, each Size * (0.75 + |d -
    // 180| / 60) long; Size 8 gives 8 at the sides and 6 on the axis, which makes the notch.
    for (int d = 165; d <= 195; ++d) {
        const double length = Size * (0.75 + std::abs(d - 180) / 60.0);
        double dx = 0, dy = 0;
        PolarToCartesian(length, theta + d * std::numbers::pi / 180.0, dx, dy);
        canvas.moveTo(X2, Y2);
        canvas.lineTo(offsetPixel(X2, dx), offsetPixel(Y2, dy));
    }
    canvas.pen.mode = pmCopy;
}

void DrawArrowBarbs(int X1, int Y1, int X2, int Y2, int Size, Canvas &canvas, TPenMode Mode) {
    canvas.pen.mode = Mode;
    // Width 2 is set before the early return, so an empty arrow leaves the pen at width 2.
    canvas.pen.width = 2;
    if ((X2 == X1 && Y2 == Y1) || Size <= 0)
        return;
    double r = 0, theta = 0;
    CartesianToPolar(static_cast<double>(X2) - X1, static_cast<double>(Y2) - Y1, r, theta);
    // One barb 20 degrees to each side of the backward direction.
    for (int d : {160, 200}) {
        double dx = 0, dy = 0;
        PolarToCartesian(Size, theta + d * std::numbers::pi / 180.0, dx, dy);
        canvas.moveTo(X2, Y2);
        canvas.lineTo(offsetPixel(X2, dx), offsetPixel(Y2, dy));
    }
    canvas.pen.mode = pmCopy;
    canvas.pen.width = 1;
}
