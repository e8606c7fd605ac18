// What the screenshot tools share: letting the window settle, and a shot of the whole screen
// with ImageMagick's import (run them under Xvfb).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>

#include <cstdio>

// Processes events for `ms` milliseconds.
inline void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Writes the screen, or the part of it under `area`, to `file`; prints its name, and whether
// it failed.
inline bool shoot(const QString &file, const QRect &area = {}) {
    QStringList arguments{QStringLiteral("-window"), QStringLiteral("root")};
    if (area.isValid())
        arguments << QStringLiteral("-crop")
                  << QStringLiteral("%1x%2+%3+%4")
                         .arg(area.width())
                         .arg(area.height())
                         .arg(area.x())
                         .arg(area.y());
    const int rc = QProcess::execute(QStringLiteral("import"), arguments << file);
    std::printf("%s%s\n", file.toStdString().c_str(), rc == 0 ? "" : " (failed)");
    return rc == 0;
}
