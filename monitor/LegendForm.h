// The legend of the sky graph: a sample graph annotated with the meaning of its bands and strips.
#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

// The annotated sample sky graph, 383 x 414 pixels.
QImage LegendPicture();

class TFormLegend final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormLegend)
public:
    explicit TFormLegend(QWidget *parent = nullptr);

    QLabel *Image = nullptr;
    QPushButton *ButtonOK = nullptr;
};
