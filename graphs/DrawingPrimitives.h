// Shared drawing routines of the graphs: polar and Cartesian conversions, and a cross, a line,
// a filled arrow head and arrow barbs drawn in a chosen pen mode.
#pragma once

#include "graphs/Canvas.h"

// R is the length of (X, Y) without intermediate overflow; Theta its angle in (-pi, pi];
// (0, 0) gives R = 0 and Theta = 0.
void CartesianToPolar(double X, double Y, double &R, double &Theta);
void PolarToCartesian(double R, double Theta, double &X, double &Y);

// Horizontal and vertical lines of half length Size through (X, Y) with a pen of Width; the pen
// is left at width 1 in copy mode.
void DrawCross(int X, int Y, int Width, int Size, Canvas &canvas, TPenMode Mode);
// One line from (X1, Y1) to (X2, Y2); the pen is left at width 1 in copy mode.
void DrawLineMode(int X1, int Y1, int X2, int Y2, int Width, Canvas &canvas, TPenMode Mode);
// A filled, notched head of length Size at (X2, Y2) for an arrow running from point 1 to point
// 2, with the caller's pen width; the pen is left in copy mode (in Mode when nothing is drawn).
void DrawArrowHead(int X1, int Y1, int X2, int Y2, int Size, Canvas &canvas, TPenMode Mode);
// Two barbs of length Size at (X2, Y2), pen width 2; the pen is left at width 1 in copy mode
// (in Mode with width 2 when nothing is drawn).
void DrawArrowBarbs(int X1, int Y1, int X2, int Y2, int Size, Canvas &canvas, TPenMode Mode);
