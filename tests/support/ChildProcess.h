// The programs a test starts (a bus, a keyring, a server): their first output line, and their
// end.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>

// The first line the program prints within `ms` milliseconds, trimmed; empty when none came.
inline QByteArray FirstLineWithin(QProcess &process, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine() && timer.elapsed() < ms)
        process.waitForReadyRead(100);
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

// Asks the program to end, and kills it when it has not within five seconds.
inline void StopChild(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}
