#include "model/Locks.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

std::mutex CS_Data;
std::mutex CS_ComPort;
std::mutex CS_Log;
std::mutex CS_DataFiles;

namespace {
std::thread::id g_mainThread = std::this_thread::get_id();
}

void MarkMainThread() {
    g_mainThread = std::this_thread::get_id();
}

bool IsMainThread() {
    return std::this_thread::get_id() == g_mainThread;
}

void EnterLockPumping(std::mutex &lock) {
    if (!IsMainThread() || QCoreApplication::instance() == nullptr) {
        lock.lock();
        return;
    }
    while (!lock.try_lock()) {
        // Keep the window alive, then give the holder a moment rather than spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
