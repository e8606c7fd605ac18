#include "graphs/GraphWidgets.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

std::optional<TMouseButton> toButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return mbLeft;
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return std::nullopt;
    }
}

// A control on a page not shown paints when the page is; one that is a window of its own is
// used off the screen (grabbed, saved) and paints at once.
bool seen(const QWidget *control) {
    return control->isVisible() || control->isWindow();
}

// Paints a picture put off while unseen once back in the event loop: show and resize events
// come from inside Qt's own layout, and a painting that waits for the history processes events,
// which could delete what that layout is still using. surface() sizes the picture first.
template <typename Control, typename Surface>
void paintWhenBack(Control *control, Surface &(Control::*surface)()) {
    QTimer::singleShot(0, control, [control, surface] {
        if (seen(control))
            (control->*surface)().paintIfOutOfDate();
    });
}

} // namespace

void PaintErrorReporter::report(QWidget *owner, const std::optional<std::string> &error,
                                bool lastPaintFailed) {
    if (!error) {
        if (!lastPaintFailed)
            m_lastShown.clear();
        return;
    }
    if (m_boxOpen || *error == m_lastShown)
        return;
    m_boxOpen = true;
    m_lastShown = *error;
    const QString text = QString::fromStdString(*error);
    // Queued: the box's own event loop must not run inside a painting, and the control may be
    // gone (rebuilt on a resize) by the time the box closes.
    QPointer<QWidget> guard(owner);
    QTimer::singleShot(0, owner, [this, guard, text] {
        QMessageBox::critical(nullptr, QApplication::applicationName(), text);
        if (guard)
            m_boxOpen = false;
    });
}

TGraphicSpecial::TGraphicSpecial(QWidget *parent)
    : QWidget(parent)
    , m_graph(width(), height()) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_graph.onPictureChanged = [this] {
        update();
        m_errors.report(this, m_graph.takePaintError(), m_graph.lastPaintFailed());
    };
    m_graph.isSeen = [this] { return seen(this); };
}

TimeSeriesGraph &TGraphicSpecial::graph() {
    if (m_graph.Width() != width() || m_graph.Height() != height())
        m_graph.setSize(width(), height());
    return m_graph;
}

const QImage &TGraphicSpecial::currentPicture() {
    TimeSeriesGraph &g = graph();
    g.paintIfOutOfDate();
    return g.picture();
}

void TGraphicSpecial::CopyToClipBoard() {
    QGuiApplication::clipboard()->setImage(currentPicture());
}

void TGraphicSpecial::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawImage(0, 0, m_graph.picture());
}

void TGraphicSpecial::resizeEvent(QResizeEvent *) {
    graph(); // a picture painted before is out of date at the new size
    paintWhenBack(this, &TGraphicSpecial::graph);
}

void TGraphicSpecial::showEvent(QShowEvent *) {
    paintWhenBack(this, &TGraphicSpecial::graph);
}

void TGraphicSpecial::mousePressEvent(QMouseEvent *event) {
    if (const auto button = toButton(event->button()))
        m_graph.SelMouseDown(*button, event->position().toPoint().x(),
                             event->position().toPoint().y());
}

void TGraphicSpecial::mouseMoveEvent(QMouseEvent *event) {
    m_graph.SelMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void TGraphicSpecial::mouseReleaseEvent(QMouseEvent *event) {
    if (const auto button = toButton(event->button()))
        m_graph.SelMouseUp(*button, event->position().toPoint().x(),
                           event->position().toPoint().y());
}

TWindDisplay::TWindDisplay(QWidget *parent)
    : QWidget(parent)
    , m_rose(width(), height()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_rose.onPictureChanged = [this] {
        update();
        m_errors.report(this, m_rose.takePaintError(), m_rose.lastPaintFailed());
    };
    m_rose.isSeen = [this] { return seen(this); };
}

WindRose &TWindDisplay::rose() {
    if (m_rose.Width() != width() || m_rose.Height() != height())
        m_rose.setSize(width(), height());
    return m_rose;
}

void TWindDisplay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawImage(0, 0, m_rose.picture());
}

void TWindDisplay::resizeEvent(QResizeEvent *) {
    rose(); // a picture painted before is out of date at the new size
    paintWhenBack(this, &TWindDisplay::rose);
}

void TWindDisplay::showEvent(QShowEvent *) {
    paintWhenBack(this, &TWindDisplay::rose);
}

const QImage &TWindDisplay::currentPicture() {
    WindRose &r = rose();
    r.paintIfOutOfDate();
    return r.picture();
}
