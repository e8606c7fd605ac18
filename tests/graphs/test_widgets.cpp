// The on-screen controls: mouse events reach the graph, the clipboard gets the picture, a
// painting error is shown in a box after the painting and not again, and a control's picture
// is saved as JPEG.
#include "graphs/ControlSnapshot.h"
#include "graphs/GraphWidgets.h"
#include "model/Errors.h"
#include "tests/graphs/GraphFixture.h"
#include "tests/support/ModalBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

namespace {

void sendMouse(QWidget &w, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

class WidgetTest : public GraphFixture {};

} // namespace

TEST_F(WidgetTest, MouseDragOnTheControlZoomsItsGraph) {
    TGraphicSpecial control;
    control.resize(600, 300);
    EXPECT_TRUE(control.hasMouseTracking());
    EXPECT_EQ(control.cursor().shape(), Qt::CrossCursor);
    TimeSeriesGraph &graph = control.graph();
    graph.Tg = {0, 50, 46000, 46001, 0, 0};
    control.Display();
    EXPECT_EQ(graph.picture().size(), QSize(600, 300));
    const TgraphicSetupSky expected = SelectionToSetup(graph.Tg, graph.Borders, 100, 50, 300, 200);
    int ends = 0;
    graph.OnEndZoomPan = [&] { ++ends; };
    sendMouse(control, QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(control, QEvent::MouseMove, {100, 50}, Qt::NoButton, Qt::LeftButton);
    sendMouse(control, QEvent::MouseButtonRelease, {100, 50}, Qt::LeftButton, Qt::NoButton);
    EXPECT_DOUBLE_EQ(graph.Tg.MinX, expected.MinX);
    EXPECT_DOUBLE_EQ(graph.Tg.MaxY, expected.MaxY);
    EXPECT_EQ(ends, 1);

    control.CopyToClipBoard();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              graph.picture());
}

TEST_F(WidgetTest, PaintingErrorIsShownOnceAfterThePainting) {
    TcapteursInfos bad = point(46000.5);
    bad.ValueSkyDeg = 1e12f; // a row beyond 32 bits
    setHistory({bad});
    TGraphicSpecial control;
    control.resize(600, 300);
    control.graph().TypeData = IRData;
    control.graph().Tg = {-50, 30, 46000, 46001, 0, 0};
    control.Display();
    // No box inside the painting: it opens from the event loop afterwards.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const QString text = closeNextBox(5000);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Erreur d'affichage sur le point n° 1 -> ")))
        << text.toStdString();
    // The same error again: logged, no second box.
    control.Display();
    EXPECT_TRUE(closeNextBox(200).isEmpty());
    // After a clean painting, a new error is shown again.
    setHistory({});
    control.Display();
    setHistory({bad});
    control.Display();
    EXPECT_FALSE(closeNextBox(5000).isEmpty());
}

TEST_F(WidgetTest, SaveControlToJpegWritesThePictureOfTheControl) {
    setHistory({});
    TWindDisplay rose;
    rose.resize(200, 200);
    rose.rose().DisplayGUST = true;
    rose.Display();
    const std::string file = MakeTestFolder("snapshot") + "/last_overview.jpg";
    SaveControlToJpeg(&rose, file, 90);
    QImage back(QString::fromStdString(file));
    EXPECT_EQ(back.size(), QSize(200, 200));
    EXPECT_GT(qGray(back.pixel(100, 5)), 150); // the N box's white frame
    EXPECT_THROW(SaveControlToJpeg(&rose, MakeTestFolder("snapshot") + "/no/such/x.jpg", 90),
                 Exception);
}
