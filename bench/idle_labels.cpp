// The yardstick of bench_idle: a bare Qt window whose two labels count down each second, as
// the monitor's information page does between two polls.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("idle labels"));
    auto *layout = new QVBoxLayout(&window);
    auto *weather = new QLabel(&window);
    auto *light = new QLabel(&window);
    layout->addWidget(weather);
    layout->addWidget(light);
    int seconds = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++seconds;
        weather->setText(QStringLiteral("%1 sec").arg(20 - seconds % 20));
        light->setText(QStringLiteral("%1 sec").arg(60 - seconds % 60));
    });
    timer.start(1000);
    window.resize(400, 120);
    window.show();
    return QApplication::exec();
}
