// The legend of the sky graph: a sample graph annotated with the meaning of its bands and strips.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>

#include <array>

class QLabel;
class QPushButton;

// The annotated sample sky graph, 383 x 414 pixels.
QImage LegendPicture();
// The bands of its sample plot, top to bottom: very cloudy, cloudy, clear sky; each holds its
// note.
std::array<QRect, 3> LegendBandRects();

class TFormLegend final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormLegend)
public:
    explicit TFormLegend(QWidget *parent = nullptr);

    QLabel *Image = nullptr;
    QPushButton *ButtonOK = nullptr;
};
