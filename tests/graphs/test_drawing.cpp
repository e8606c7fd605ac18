// The canvas conventions and the shared drawing routines, checked on real pixels.
#include "graphs/Canvas.h"
#include "graphs/DrawingPrimitives.h"
#include "tests/graphs/GraphFixture.h"

#include <cmath>
#include <numbers>

namespace {

// The background (10, 20, 30) matches no colour the tests draw, so each painted pixel can be told
// apart from it, and XOR with white turns it into (245, 235, 225).
QImage blankImage(int w = 200, int h = 120) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    return image;
}

// The colour is masked to 24 bits, as rgbAt masks the pixels it reads, so the two can be compared
// with alpha ignored.
const QRgb kWhite = rgb(255, 255, 255);

} // namespace

TEST(Canvas, LinesLeaveTheirEndPointAndBoxesTheirRightAndBottomEdge) {
    QImage image = blankImage();
    Canvas c(image);
    c.pen.color = qRgb(255, 255, 255);
    // The line from column 10 to column 20 paints columns 10 to 19: ten pixels, with the end point
    // left unpainted.
    c.moveTo(10, 10);
    c.lineTo(20, 10);
    EXPECT_EQ(rgbAt(image, 10, 10), kWhite);
    EXPECT_EQ(rgbAt(image, 19, 10), kWhite);
    EXPECT_NE(rgbAt(image, 20, 10), kWhite);

    QImage box = blankImage();
    Canvas b(box);
    b.pen.color = qRgb(255, 255, 255);
    b.brush = {qRgb(255, 255, 255), BrushStyle::Solid};
    // The corners are normalised to columns 50 to 59 and rows 50 to 54, with the right and bottom
    // edges excluded, which gives 10 x 5 = 50 white pixels.
    b.rectangle(60, 55, 50, 50); // corners in either order
    EXPECT_EQ(boundsOfColour(box, qRgb(255, 255, 255)), QRect(QPoint(50, 50), QPoint(59, 54)));
    EXPECT_EQ(countColour(box, box.rect(), qRgb(255, 255, 255)), 50);

    // A dot box of 4 x 4 pixels is a disc without its corners.
    QImage dot = blankImage(10, 10);
    Canvas d(dot);
    d.pen.color = qRgb(255, 0, 0);
    d.brush = {qRgb(255, 0, 0), BrushStyle::Solid};
    // The box 3..7 covers columns and rows 3 to 6, a 4 x 4 square of 16 pixels; taking away its
    // four corners leaves the 12 pixels counted below.
    d.ellipse(3, 3, 7, 7);
    EXPECT_EQ(countColour(dot, dot.rect(), qRgb(255, 0, 0)), 12);
    EXPECT_EQ(boundsOfColour(dot, qRgb(255, 0, 0)), QRect(QPoint(3, 3), QPoint(6, 6)));
    EXPECT_NE(rgbAt(dot, 3, 3), rgb(255, 0, 0));
}

TEST(Canvas, TextIsPlacedByItsTopLeftCorner) {
    QImage image = blankImage();
    Canvas c(image);
    c.fontColor = qRgb(255, 255, 255);
    c.brush.style = BrushStyle::Clear;
    // With a clear brush, only the glyph pixels change, so their bounding box shows where the text
    // was placed.
    c.textOut(40, 30, "EH");
    // The glyphs hang below the given row, inside the text's cell, and start at the column.
    const QRect glyphs = boundsOfColour(image, qRgb(255, 255, 255));
    ASSERT_FALSE(glyphs.isEmpty());
    EXPECT_GE(glyphs.top(), 30);
    EXPECT_LT(glyphs.bottom(), 30 + c.textHeight("EH"));
    EXPECT_GE(glyphs.left(), 40);
    EXPECT_LE(glyphs.right(), 40 + c.textWidth("EH"));
    // No antialiasing: only the text colour and the background.
    EXPECT_EQ(countColour(image, image.rect(), qRgb(255, 255, 255)) +
                  countColour(image, image.rect(), qRgb(10, 20, 30)),
              image.width() * image.height());
}

TEST(Canvas, AWidePenInXorIsUndoneByDrawingItAgain) {
    QImage image = blankImage();
    const QImage before = image.copy();
    Canvas c(image);
    // A second XOR pass flips each pixel back to its original value, so the image matches the copy
    // only if both passes cover exactly the same pixels, including those of the 2-pixel-wide pen.
    c.pen = {qRgb(255, 255, 255), 2, pmXor, PenStyle::Solid};
    c.brush.style = BrushStyle::Clear;
    for (int pass = 0; pass < 2; ++pass) {
        c.rectangle(150, 100, 30, 20); // corners in either order
        c.moveTo(5, 5);
        c.lineTo(180, 97);
    }
    EXPECT_EQ(image, before);
}

TEST(DrawingPrimitives, CrossDrawnTwiceInXorRestoresThePictureAndResetsThePen) {
    QImage image = blankImage();
    const QImage before = image.copy();
    Canvas c(image);
    c.pen.color = qRgb(255, 255, 255);
    // Column 95 is 5 pixels left of the centre and lies on the cross's horizontal arm. Each
    // channel is XORed with 255: 10 becomes 245, 20 becomes 235 and 30 becomes 225. After the
    // call, the pen is back to width 1 and pmCopy.
    DrawCross(100, 50, 2, 10, c, pmXor);
    EXPECT_NE(image, before);
    EXPECT_EQ(rgbAt(image, 95, 50), rgb(245, 235, 225)); // XOR with white
    EXPECT_EQ(c.pen.width, 1);
    EXPECT_EQ(c.pen.mode, pmCopy);
    DrawCross(100, 50, 2, 10, c, pmXor);
    EXPECT_EQ(image, before);
}

TEST(DrawingPrimitives, ArrowHeadIsANotchedFanBehindTheTip) {
    // The arrow (10, 50) -> (110, 50) with a head of 20: its outer lines end at x = 91 (not
    // painted), the middle one at (95, 50), which stays unpainted: the notch.
    QImage image = blankImage();
    Canvas c(image);
    c.pen.color = qRgb(255, 255, 255);
    // The expected bounds place the fan between column 92 and the tip at 110, and within 5 rows of
    // the shaft. The notch leaves (95, 50) unpainted while (96, 50) is painted.
    DrawArrowHead(10, 50, 110, 50, 20, c, pmCopy);
    const QRect fan = boundsOfColour(image, qRgb(255, 255, 255));
    EXPECT_EQ(fan.left(), 92);
    EXPECT_EQ(fan.right(), 110);
    EXPECT_GE(fan.top(), 45);
    EXPECT_LE(fan.bottom(), 55);
    EXPECT_EQ(rgbAt(image, 96, 50), kWhite);
    EXPECT_NE(rgbAt(image, 95, 50), kWhite);
    EXPECT_EQ(c.pen.mode, pmCopy);
}

TEST(DrawingPrimitives, BarbsOfAnUpwardArrowRunDownTwentyDegreesEachSide) {
    // (100, 150) -> (100, 50), barbs of 20 end at (107, 69) and (93, 69), drawn 2 pixels wide.
    QImage image = blankImage(200, 200);
    Canvas c(image);
    c.pen.color = qRgb(255, 255, 255);
    // Each barb is 20 long and sits 20 degrees off the shaft: 20 x sin 20° ≈ 6.8 rounds to 7
    // columns, and 20 x cos 20° ≈ 18.8 rounds to 19 rows. The ends are therefore on row 50 + 19 =
    // 69, which is left unpainted, so the lowest painted row is 68.
    DrawArrowBarbs(100, 150, 100, 50, 20, c, pmCopy);
    const QRect barbs = boundsOfColour(image, qRgb(255, 255, 255));
    EXPECT_EQ(barbs.top(), 50);
    EXPECT_EQ(barbs.bottom(), 68);
    EXPECT_GE(barbs.left(), 92);
    EXPECT_LE(barbs.right(), 107);
    EXPECT_EQ(c.pen.width, 1);
    EXPECT_EQ(c.pen.mode, pmCopy);
}

TEST(DrawingPrimitives, CoincidentPointsOrNoSizeDrawNothingAndLeaveThePenInTheGivenMode) {
    QImage image = blankImage();
    const QImage before = image.copy();
    Canvas c(image);
    // When both points coincide, nothing is drawn, but the pen is still left in the mode passed
    // in. After the barbs call, its width is 2 as well.
    DrawArrowHead(40, 40, 40, 40, 20, c, pmXor);
    EXPECT_EQ(c.pen.mode, pmXor);
    c.pen = CanvasPen{};
    DrawArrowBarbs(40, 40, 40, 40, 20, c, pmXor);
    EXPECT_EQ(c.pen.mode, pmXor);
    EXPECT_EQ(c.pen.width, 2);
    // A head size of zero or a negative barb size draws nothing either, so the image stays equal
    // to its copy.
    DrawArrowHead(0, 0, 40, 40, 0, c, pmCopy);
    DrawArrowBarbs(0, 0, 40, 40, -3, c, pmCopy);
    EXPECT_EQ(image, before);
}

TEST(DrawingPrimitives, PolarConversions) {
    struct Case {
        double x, y, r, theta;
    };
    // In the last case, x * x would exceed the largest double and become infinite. The finite
    // expected radius therefore requires a conversion that never squares the coordinates directly.
    const Case cases[] = {
        {0, -1, 1, -std::numbers::pi / 2},
        {0, 0, 0, 0},
        {-1, 0, 1, std::numbers::pi},
        {3, 4, 5, std::atan2(4.0, 3.0)},
        {1e200, 1e200, std::sqrt(2.0) * 1e200, std::numbers::pi / 4}, // no overflow
    };
    for (const Case &k : cases) {
        double r = -1, theta = -1;
        CartesianToPolar(k.x, k.y, r, theta);
        EXPECT_DOUBLE_EQ(r, k.r) << k.x << "," << k.y;
        EXPECT_DOUBLE_EQ(theta, k.theta) << k.x << "," << k.y;
    }
    double x = 0, y = 0;
    PolarToCartesian(1, -std::numbers::pi / 2, x, y);
    // cos(-π/2) in doubles is about 6e-17 rather than 0, so x is compared with a tolerance.
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_DOUBLE_EQ(y, -1);
}
