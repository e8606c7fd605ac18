// The wind rose painted offscreen: layout, gust dots by age, the rim speed automatic or fixed,
// and the newest gust's arrow and texts.
#include "graphs/WindRose.h"
#include "tests/graphs/GraphFixture.h"

#include <cmath>
#include <memory>

namespace {

const QRgb kWhite = rgb(255, 255, 255);
const QRgb kDisc = rgb(255, 64, 64);
const QRgb kRing = rgb(96, 64, 64);
const QRgb kGustText = rgb(255, 0, 0);

constexpr double kNewest = 46000.5;

TcapteursInfos gust(double ageDays, double kmh, double degrees, bool valid = true) {
    TcapteursInfos p;
    p.DateSysteme = kNewest - ageDays;
    p.WindSpeedMax_ms = static_cast<Single>(kmh / 3.6);
    p.DirSpeedMax_deg = static_cast<Single>(degrees);
    p.ValidWindGUST = valid;
    return p;
}

class WindRoseTest : public GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        SetupInfos.RangeDateDisplay = 3;
    }

    static std::unique_ptr<WindRose> rose(bool autoscale, double fixedKmh = 50) {
        auto r = std::make_unique<WindRose>(400, 400);
        r->DisplayGUST = true;
        r->Autoscale = autoscale;
        r->Def_MaxSpeed_kmh = fixedKmh;
        return r;
    }

    // The box of a dot whose centre pixel is (x, y): discs span x-2..x+2, rings x-2..x+1.
    static int dotPixels(const WindRose &r, int x, int y, QRgb colour) {
        return countColour(r.picture(), QRect(x - 2, y - 2, 5, 5), colour);
    }
};

} // namespace

TEST_F(WindRoseTest, LayoutOfA400PixelRose) {
    const auto rMade = rose(true);
    WindRose &r = *rMade;
    r.Display();
    EXPECT_EQ(r.Xc, 200);
    EXPECT_EQ(r.Yc, 200);
    EXPECT_EQ(r.Rayon, 192);
    const QImage &img = r.picture();
    // The N box (188, 5)-(212, 21): a white frame around a black inside.
    EXPECT_EQ(rgbAt(img, 188, 5), kWhite);
    EXPECT_EQ(rgbAt(img, 211, 20), kWhite);
    EXPECT_NE(rgbAt(img, 212, 12), kWhite);
    EXPECT_NE(rgbAt(img, 200, 21), kWhite);
    // Boxes of S, O and E around their centres.
    for (const QPoint centre : {QPoint(200, 387), QPoint(13, 200), QPoint(387, 200)}) {
        EXPECT_EQ(rgbAt(img, centre.x() - 12, centre.y() - 8), kWhite) << centre.x();
        EXPECT_EQ(rgbAt(img, centre.x() + 11, centre.y() + 7), kWhite) << centre.x();
    }
    // The rim passes through the rightmost point (392, 200)... in the E box; check at 45 deg.
    const int d = static_cast<int>(std::lround(192 / std::sqrt(2.0)));
    EXPECT_GT(countColour(img, QRect(200 + d - 1, 200 - d - 1, 3, 3), qRgb(255, 255, 255)), 0);
    // Legend top left, the scale text bottom right, no gust text (empty history).
    EXPECT_GT(countColour(img, QRect(10, 3, 30, 14), qRgb(255, 255, 255)), 5);
    EXPECT_GT(countColour(img, QRect(250, 380, 148, 18), qRgb(255, 255, 255)), 20);
    EXPECT_EQ(countColour(img, img.rect(), qRgb(255, 0, 0)), 0);
}

TEST_F(WindRoseTest, GustsArePlacedByDirectionAndSpeed) {
    struct Case {
        double degrees;
        int x, y;
    };
    for (const Case k :
         {Case{90, 296, 200}, Case{0, 200, 104}, Case{180, 200, 296}, Case{270, 104, 200}}) {
        setHistory({gust(0.01, 25, k.degrees), gust(0, 0, 0, false)});
        const auto rMade = rose(false, 50);
        WindRose &r = *rMade;
        r.Display();
        int x = 0, y = 0;
        r.SpeedDirToXY(25, k.degrees * M_PI / 180, x, y);
        EXPECT_EQ(x, k.x) << k.degrees;
        EXPECT_EQ(y, k.y) << k.degrees;
        EXPECT_EQ(dotPixels(r, k.x, k.y, qRgb(255, 64, 64)), 21) << k.degrees; // 5 x 5 disc
    }
}

TEST_F(WindRoseTest, DotsByAgeRecentDiscsDayRingsNothingOlder) {
    // Four gusts on four directions, then a newest point without a valid gust.
    setHistory({gust(1.0 + 1.0 / 1440, 25, 270), gust(1.0, 25, 180),
                gust(2.0 / 24 + 1.0 / 1440, 25, 90), gust(2.0 / 24 - 1.0 / 1440, 25, 0),
                gust(0, 0, 0, false)});
    const auto rMade = rose(false, 50);
    WindRose &r = *rMade;
    r.Display();
    EXPECT_EQ(dotPixels(r, 200, 104, qRgb(255, 64, 64)), 21); // 1 h 59 min: a disc
    EXPECT_GT(dotPixels(r, 296, 200, qRgb(96, 64, 64)), 0);   // 2 h 01 min: a ring
    EXPECT_EQ(dotPixels(r, 296, 200, qRgb(255, 64, 64)), 0);
    EXPECT_NE(rgbAt(r.picture(), 296, 200), kRing);         // a ring has no inside
    EXPECT_GT(dotPixels(r, 200, 296, qRgb(96, 64, 64)), 0); // exactly one day: a ring
    EXPECT_EQ(dotPixels(r, 104, 200, qRgb(96, 64, 64)), 0); // a day and a minute: none
    (void)kDisc;
    // Invalid newest gust: no arrow, no gust text.
    EXPECT_EQ(countColour(r.picture(), r.picture().rect(), qRgb(255, 0, 0)), 0);
}

TEST_F(WindRoseTest, AutomaticRimFollowsTheStrongestGustOfTheDay) {
    setHistory({gust(26.0 / 24, 80, 0), gust(1.0, 60, 90), gust(0.5, 20, 180), gust(0.2, 35, 225),
                gust(0, 10, 0)});
    const auto rMade = rose(true);
    WindRose &r = *rMade;
    r.Display();
    // 80 km/h is 26 hours old, 60 km/h exactly a day old: neither counts (speeds are stored
    // in single precision).
    EXPECT_NEAR(r.MaxSpeed_kmh, 35, 1e-5);
    // The 35 km/h gust from the south-west lies on the rim; the 80 km/h one has no dot.
    int x = 0, y = 0;
    r.SpeedDirToXY(r.MaxSpeed_kmh, 225 * M_PI / 180, x, y);
    EXPECT_NEAR(std::hypot(x - 200, y - 200), 192, 1);
    EXPECT_GT(dotPixels(r, x, y, qRgb(96, 64, 64)), 0);
    EXPECT_GT(countColour(r.picture(), r.picture().rect(), qRgb(255, 64, 64)), 0);

    // Nothing to follow: 10 km/h; a fixed rim is taken as it is.
    setHistory({});
    r.Display();
    EXPECT_DOUBLE_EQ(r.MaxSpeed_kmh, 10);
    r.DisplayGUST = false;
    setHistory({gust(0, 30, 0)});
    r.Display();
    EXPECT_DOUBLE_EQ(r.MaxSpeed_kmh, 10);
    const auto fixedMade = rose(false, 120);
    WindRose &fixed = *fixedMade;
    fixed.Display();
    EXPECT_DOUBLE_EQ(fixed.MaxSpeed_kmh, 120);
}

TEST_F(WindRoseTest, NewestGustArrowAndTexts) {
    struct Case {
        double kmh;
        double rim;
        bool arrow;
    };
    // A gust beyond a fixed rim of 10 gets no dot but an arrow three radii long; a calm one the
    // texts without an arrow.
    for (const Case k : {Case{30, 10, true}, Case{25, 50, true}, Case{0, 50, false}}) {
        setHistory({gust(0, k.kmh, 90)});
        const auto rMade = rose(false, k.rim);
        WindRose &r = *rMade;
        r.Display();
        const QImage &img = r.picture();
        const bool beyondRim = k.kmh > k.rim;
        int tipX = 0, tipY = 0;
        r.SpeedDirToXY(k.kmh, M_PI / 2, tipX, tipY);
        // The shaft runs right from the centre over the grey spoke.
        EXPECT_EQ(rgbAt(img, 260, 200) == kWhite, k.arrow) << k.kmh;
        EXPECT_EQ(rgbAt(img, 260, 199) == kWhite, k.arrow) << k.kmh; // 2 pixels wide
        if (beyondRim) {
            EXPECT_EQ(tipX, 200 + 3 * 192); // three radii: past the picture
            EXPECT_EQ(rgbAt(img, 360, 200), kWhite);
        } else if (k.arrow) {
            EXPECT_EQ(rgbAt(img, tipX - 10, 200 - 2), kWhite) << k.kmh; // the head's fan
            EXPECT_EQ(rgbAt(img, tipX - 10, 200 + 2), kWhite) << k.kmh;
        }
        // The newest gust's dot, unless beyond the rim (a calm one sits on the centre).
        EXPECT_EQ(countColour(img, img.rect(), qRgb(255, 64, 64)) > 0, !beyondRim) << k.kmh;
        // Two red lines of text at the bottom left.
        EXPECT_GT(countColour(img, QRect(10, 340, 150, 60), qRgb(255, 0, 0)), 20) << k.kmh;
        (void)kGustText;
    }
}

TEST_F(WindRoseTest, SaveToFileWritesThePictureAtTheControlsSize) {
    setHistory({gust(0, 25, 90)});
    const auto rMade = rose(true);
    WindRose &r = *rMade;
    r.Display();
    const std::string file = MakeTestFolder("rose") + "/last_WindDisplay.jpg";
    r.SaveToFile(file, 100);
    QImage back(QString::fromStdString(file));
    EXPECT_EQ(back.size(), QSize(400, 400));
    EXPECT_GT(qRed(back.pixel(200, 5)), 150); // the N box's white frame
}
