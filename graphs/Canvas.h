// A pixel-exact drawing surface over a QImage with the desktop canvas conventions the graphs
// were designed for: copy or XOR pen, lines without their end point, boxes without their right
// and bottom edge, text placed by its top-left corner, no antialiasing.
#pragma once

#include <QFont>
#include <QImage>
#include <QRgb>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Raster mode of the pen: copy the pen colour, or combine it with the picture by exclusive or
// (drawing the same figure twice in XOR restores the picture).
enum TPenMode { pmCopy, pmXor };

enum class PenStyle { Solid, Dot };
enum class BrushStyle { Solid, Clear };

struct CanvasPen {
    QRgb color = qRgb(0, 0, 0);
    int width = 1;
    TPenMode mode = pmCopy;
    PenStyle style = PenStyle::Solid;
};

struct CanvasBrush {
    QRgb color = qRgb(255, 255, 255);
    BrushStyle style = BrushStyle::Solid;
};

class Canvas {
public:
    // Draws into `image`, which must be Format_RGB32 and outlive the canvas.
    explicit Canvas(QImage &image);

    // The default font of the graphs (8 points, no antialiasing).
    static QFont defaultFont();

    CanvasPen pen;
    CanvasBrush brush;
    QFont font;
    QRgb fontColor = qRgb(0, 0, 0);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QImage &image() { return m_image; }

    void moveTo(int x, int y);
    // Line from the pen position to (x, y) with the pen; (x, y) itself is not painted and
    // becomes the pen position.
    void lineTo(int x, int y);
    // Box from (x1, y1) to (x2, y2), right column and bottom row excluded: filled with the brush
    // when it is solid, outlined with the pen.
    void rectangle(int x1, int y1, int x2, int y2);
    // Ellipse inscribed in the same box, filled with the brush when solid, outlined with the pen.
    void ellipse(int x1, int y1, int x2, int y2);
    // The same ellipse filled and outlined in one colour, in copy mode: the graphs' dots.
    void dot(int x1, int y1, int x2, int y2, QRgb color);
    // Fills the box with the brush colour, no outline.
    void fillRect(int x1, int y1, int x2, int y2);
    // Writes text in the font colour with its top-left corner at (x, y); a solid brush paints
    // the text's box first, a clear brush leaves the background.
    void textOut(int x, int y, const std::string &text);
    int textWidth(const std::string &text) const;
    int textHeight(const std::string &text) const;

    // One pixel with the pen colour and mode; outside the picture does nothing.
    void plot(int x, int y) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        QRgb &p = m_rows[y][x];
        if (pen.mode == pmXor)
            p ^= (pen.color & 0x00FFFFFFu);
        else
            p = pen.color | 0xFF000000u;
    }

private:
    void plotColor(int x, int y, QRgb color, TPenMode mode);
    void hLine(int x1, int x2, int y, QRgb color, TPenMode mode);
    void fillBox(int x1, int y1, int x2, int y2, QRgb color, TPenMode mode);

    QImage &m_image;
    int m_width;
    int m_height;
    QRgb **m_rows;
    std::vector<QRgb *> m_rowTable;
    int m_penX = 0;
    int m_penY = 0;

    // Ellipse masks by size, kept: the graphs draw dots of two or three sizes by the thousand.
    struct EllipseMask {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> cells; // 0 outside, 1 inside, 2 outline
        std::vector<std::pair<int, int>>
            rows; // first and last cell of each row; first > last: none
    };
    const EllipseMask &ellipseMask(int width, int height);
    // Orders the corners of a box; false when it has no area.
    static bool orderBox(int &x1, int &y1, int &x2, int &y2);
    std::vector<EllipseMask> m_masks;
    std::size_t m_lastMask = 0;
};
