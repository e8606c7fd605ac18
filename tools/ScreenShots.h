// What the screenshot tools share: letting the window settle, and a shot of the whole screen
// with ImageMagick's import (run them under Xvfb).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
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

// Writes the screen to `file`; prints its name, and whether it failed.
inline bool shoot(const QString &file) {
    const int rc = QProcess::execute(QStringLiteral("import"),
                                     {QStringLiteral("-window"), QStringLiteral("root"), file});
    std::printf("%s%s\n", file.toStdString().c_str(), rc == 0 ? "" : " (failed)");
    return rc == 0;
}
