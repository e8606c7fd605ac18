// The wind rose without a widget: the gusts of the last day as dots around a compass, the
// newest gust as an arrow with its texts, and a rim speed fixed or following the day's strongest
// gust, painted into a square picture.
#pragma once

#include "graphs/Canvas.h"
#include "graphs/PaintSurface.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class WindRose : public PaintSurface {
public:
    WindRose(int width, int height)
        : PaintSurface(width, height) {}

    // Repaints the whole picture from DataStation (put off while unseen).
    void Display() override;
    // Writes the picture to a JPEG file (quality 1 to 100), painting it first when a painting
    // was put off.
    void SaveToFile(const std::string &Fn, int Compressionlevel);

    // Pixel of a speed (km/h) and a direction (radians, 0 north, clockwise) on the rose.
    void SpeedDirToXY(double Speed, double Dir, int &X, int &Y) const;

    // Called after every repaint.
    std::function<void()> onPictureChanged;

    int Rayon = 0;
    int Lx = 0;
    int Xc = 0;
    int Yc = 0;
    double MaxSpeed_kmh = 0;
    double Def_MaxSpeed_kmh = 50.0;
    bool Autoscale = false;
    bool DisplayGUST = false;
    bool DisplayMean = true; // kept for the settings; nothing drawn depends on it

private:
    void paint(double startSeconds);
};
