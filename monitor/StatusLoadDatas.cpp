/*
 * A frameless, always-on-top tool window with a label and a busy bar, centred on the primary
 * screen. Its two methods repaint at once because the caller blocks the event loop while the load
 * or download runs.
 */
#include "monitor/StatusLoadDatas.h"

#include <QCoreApplication>

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

TStatusLoadDatas::TStatusLoadDatas(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setObjectName(QStringLiteral("StatusLoadDatas"));
    resize(324, 68);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    outer->addWidget(panel);
    auto *row = new QHBoxLayout(panel);
    Label_s = new QLabel(
        QCoreApplication::translate("TStatusLoadDatas",
                                    "Chargement des points préalablement enregistrés...... "),
        panel);
    Label_s->setObjectName(QStringLiteral("Label_s"));
    row->addWidget(Label_s, 1);
    // A busy indicator in place of the stock "searching" clip.
    auto *busy = new QProgressBar(panel);
    // A range of 0 to 0 makes QProgressBar show an indeterminate busy animation instead of a
    // value.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(16, 16);
    row->addWidget(busy);
    // Centring uses the size set by resize above. Without a primary screen, the window stays where
    // Qt places it.
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TStatusLoadDatas::showNow() {
    show();
    raise();
    repaint();
    // User input is excluded so that clicks made during the blocking work are not handled in the
    // middle of it.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TStatusLoadDatas::setTextNow(const QString &text) {
    Label_s->setText(text);
    // The label is repainted directly because no event loop runs to repaint it later.
    repaint();
}
