/*
 * Paints a sample sky graph into an image: grey bands, two coloured strips and a red series, then
 * translated notes and a colour key. SamplePlot holds the geometry that both the painting and
 * LegendBandRects derive from, so the band rectangles match where the notes are drawn. TFormLegend
 * shows the picture in a fixed-size dialog centred on the primary screen.
 */
#include "monitor/LegendForm.h"

#include "model/NumberText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace {

// The colours of the sky graph's bands, strips and series.
const QColor kBandGrey(153, 153, 153);
const QColor kBandLightGrey(238, 238, 238);
const QColor kSeriesRed(255, 0, 0);
const QColor kRain(0, 255, 255);
const QColor kNoRain(202, 148, 90);
const QColor kGood(0, 255, 0);
const QColor kBad(165, 24, 0);

// Two colour keys on one line, each a 14 by 12 square with its text 4 pixels to its right; the
// second key starts 14 pixels past the first text's measured width, so a longer translation pushes
// it right.
void swatchLine(QPainter &p, int y, const QColor &first, const QString &firstText,
                const QColor &second, const QString &secondText) {
    p.fillRect(8, y, 14, 12, first);
    p.setPen(Qt::white);
    p.drawText(26, y + 11, firstText);
    const int x = 26 + p.fontMetrics().horizontalAdvance(firstText) + 14;
    p.fillRect(x, y, 14, 12, second);
    p.drawText(x + 18, y + 11, secondText);
}

// The sample plot: sky minus ground from -30 to +10 degrees, thresholds at -15 and -5, and
// the two strips (conditions above, rain below) at its bottom.
struct SamplePlot {
    // Declared first: the members below call rowOf while being initialised, and rowOf reads the
    // frame. Its bottom row is 291 (22 + 270 - 1).
    const QRect frame{40, 22, 335, 270};
    // +10 degrees maps to the first row inside the frame, -30 to its bottom border: rowOf(-5) = 23
    // + int(15/40 × 268) = 123, rowOf(-15) = 190, rowOf(-30) = 291.
    int rowOf(double v) const {
        return frame.top() + 1 + static_cast<int>((10 - v) / 40.0 * (frame.height() - 2));
    }
    const int rowVeryCloudy = rowOf(-5);
    const int rowCloudy = rowOf(-15);
    // Strips of 25 rows each: conditions 241 to 265, rain 266 to 290.
    const int stripRain = frame.bottom() - 25;
    const int stripCond = frame.bottom() - 50;
};

} // namespace

// Very cloudy 23 to 122, cloudy 123 to 189, clear sky 190 to 240, all within columns 41 to 373.
std::array<QRect, 3> LegendBandRects() {
    const SamplePlot plot;
    const int left = plot.frame.left() + 1;
    const int right = plot.frame.right() - 1;
    return {QRect(QPoint(left, plot.frame.top() + 1), QPoint(right, plot.rowVeryCloudy - 1)),
            QRect(QPoint(left, plot.rowVeryCloudy), QPoint(right, plot.rowCloudy - 1)),
            QRect(QPoint(left, plot.rowCloudy), QPoint(right, plot.stripCond - 1))};
}

QImage LegendPicture() {
    QImage image(383, 414, QImage::Format_RGB888);
    image.fill(Qt::black);
    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);

    const SamplePlot plot;
    const QRect &frame = plot.frame;
    auto rowOf = [&plot](double v) { return plot.rowOf(v); };
    const int rowVeryCloudy = plot.rowVeryCloudy;
    const int rowCloudy = plot.rowCloudy;
    p.fillRect(
        QRect(QPoint(frame.left() + 1, frame.top() + 1), QPoint(frame.right() - 1, rowVeryCloudy)),
        kBandLightGrey);
    p.fillRect(QRect(QPoint(frame.left() + 1, rowVeryCloudy), QPoint(frame.right() - 1, rowCloudy)),
               kBandGrey);

    // The two strips at the bottom of the plot: conditions above, rain below.
    const int stripRain = plot.stripRain;
    const int stripCond = plot.stripCond;
    // t is the column's fraction of the frame width: x = 185 gives 145/335 ≈ 0.43, a rain column.
    for (int x = frame.left() + 1; x < frame.right(); x += 6) {
        const double t = double(x - frame.left()) / frame.width();
        const bool rain = t > 0.42 && t < 0.58;
        const bool good = t < 0.3 || t > 0.8;
        p.fillRect(x, stripCond, 6, 25, good ? kGood : kBad);
        p.fillRect(x, stripRain, 6, 25, rain ? kRain : kNoRain);
    }

    // A night turning cloudy, then clear again.
    p.setPen(QPen(kSeriesRed, 1));
    QPoint previous;
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        // A bell around the middle: about -18.5 at the ends (clear, below -15), rising to 1.5 at t
        // = 0.5 (very cloudy, above -5).
        const double v = -18.5 + 20 * std::exp(-std::pow((t - 0.5) / 0.18, 2));
        const QPoint point(frame.left() + 4 + static_cast<int>(t * (frame.width() - 8)), rowOf(v));
        if (i > 0)
            p.drawLine(previous, point);
        p.setBrush(kSeriesRed);
        p.drawEllipse(point, 2, 2);
        previous = point;
    }

    p.setPen(Qt::white);
    p.setBrush(Qt::NoBrush);
    // Drawn after the bands, strips and series, so its border lies over them.
    p.drawRect(frame);
    for (double v : {10.0, 0.0, -10.0, -20.0, -30.0})
        p.drawText(QRect(0, rowOf(v) - 7, 34, 14), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(Format("%1.0f°", v)));
    p.drawText(
        QRect(40, 2, 335, 16), Qt::AlignLeft,
        QCoreApplication::translate("TFormLegend", "Température du ciel moins celle du sol"));

    // Right-aligned inside the band, 8 pixels in from each side and 2 from its top and bottom.
    auto note = [&](int top, int bottom, const QString &text, const QColor &colour,
                    Qt::Alignment vertical) {
        p.setPen(colour);
        p.drawText(QRect(frame.left() + 8, top + 2, frame.width() - 16, bottom - top - 4),
                   Qt::AlignRight | vertical, text);
    };
    note(frame.top() + 1, rowVeryCloudy,
         QCoreApplication::translate("TFormLegend", "Très nuageux (couvert)"), Qt::black,
         Qt::AlignVCenter);
    note(rowVeryCloudy, rowCloudy, QCoreApplication::translate("TFormLegend", "Nuageux"), Qt::black,
         Qt::AlignVCenter);
    // The clear night of the sample lies across the middle of its band: the note goes under it.
    note(rowCloudy, stripCond, QCoreApplication::translate("TFormLegend", "Ciel clair"), Qt::white,
         Qt::AlignBottom);

    p.setPen(Qt::white);
    p.drawText(8, 318,
               QCoreApplication::translate("TFormLegend", "Bandes du bas, de haut en bas :"));
    swatchLine(p, 328, kGood,
               QCoreApplication::translate("TFormLegend", "bonnes conditions d'observation"), kBad,
               QCoreApplication::translate("TFormLegend", "mauvaises"));
    swatchLine(p, 348, kRain, QCoreApplication::translate("TFormLegend", "pluie"), kNoRain,
               QCoreApplication::translate("TFormLegend", "pas de pluie"));
    p.drawText(8, 382,
               QCoreApplication::translate("TFormLegend",
                                           "Les seuils des bandes grises se règlent dans la"));
    p.drawText(8, 396,
               QCoreApplication::translate("TFormLegend",
                                           "configuration (ciel nuageux, ciel très nuageux)."));
    return image;
}

// The picture is painted once here, with the texts of the language in use at that moment.
TFormLegend::TFormLegend(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FormLegend"));
    setWindowTitle(QCoreApplication::translate("TFormLegend", "Légende"));
    setFixedSize(410, 460);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(16, 5, 383, 413);
    Image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image->setPixmap(QPixmap::fromImage(LegendPicture()));
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setGeometry(165, 427, 75, 25);
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    // No primary screen leaves the dialog where Qt places it.
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
