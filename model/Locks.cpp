#include "model/Locks.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

std::mutex CS_Data;
std::mutex CS_ComPort;
std::mutex CS_Log;
std::mutex CS_DataFiles;

namespace {
// Atomic: the program may hand the role on (no thread serves the event loop any more) while
// other threads ask.
std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};
// Locks the main thread holds through EnterLockPumping; touched by the main thread only.
std::vector<const std::mutex *> g_heldByMain;
// The main thread's waits in EnterLockPumping, nested ones included.
int g_mainWaits = 0;
} // namespace

void MarkMainThread() {
    g_mainThread = std::this_thread::get_id();
}

bool IsMainThread() {
    return std::this_thread::get_id() == g_mainThread;
}

bool EnterLockPumping(std::mutex &lock) {
    if (!IsMainThread()) {
        lock.lock();
        return true;
    }
    // try_lock by the thread that owns a std::mutex is undefined: refuse before trying.
    if (std::find(g_heldByMain.begin(), g_heldByMain.end(), &lock) != g_heldByMain.end())
        return false;
    if (QCoreApplication::instance() == nullptr) {
        lock.lock();
    } else {
        ++g_mainWaits;
        struct Waited {
            ~Waited() { --g_mainWaits; }
        } waited;
        while (!lock.try_lock()) {
            // Keep the window alive, then give the holder a moment rather than spinning.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // A handler run above may have taken and released this lock, or may still hold
            // another; either way this frame only ever waits for other threads.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    g_heldByMain.push_back(&lock);
    return true;
}

int MainThreadLockWaits() {
    return g_mainWaits;
}

void LeaveLockPumping(std::mutex &lock) {
    if (IsMainThread()) {
        auto it = std::find(g_heldByMain.begin(), g_heldByMain.end(), &lock);
        if (it != g_heldByMain.end())
            g_heldByMain.erase(it);
    }
    lock.unlock();
}
