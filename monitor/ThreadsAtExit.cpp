/*
 * Holds order lists and busy checks that must outlive their owners in two globals under one mutex,
 * and lets the exit path wait for them. KeepUntilExit and AddExitWait fill the lists.
 * OutliveWorkerThreads polls them until all is quiet or the bound passes, and frees ended lists as
 * it goes. If it returns false, LeaveWithThreadsRunning logs what still runs and calls std::_Exit,
 * so no static destructor runs.
 */
#include "monitor/ThreadsAtExit.h"

#include "model/Locks.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "sensorlink/ComThread.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Guards both g_kept and g_busyChecks.
std::mutex g_keptLock;
std::vector<std::unique_ptr<TThread_Communicate>> g_kept;
struct ExitWait {
    std::string name;
    std::function<bool()> busy;
};
std::vector<ExitWait> g_busyChecks;

// Frees the kept lists that ended; true when none is left.
bool releaseEndedLists() {
    // Ended lists are moved out here so their destruction, which joins their threads, happens
    // after the lock is released.
    std::vector<std::unique_ptr<TThread_Communicate>> ended;
    bool allEnded = false;
    {
        std::lock_guard<std::mutex> guard(g_keptLock);
        // Running lists come first, so the range from running to the end holds only finished ones.
        auto running = std::partition(g_kept.begin(), g_kept.end(),
                                      [](const auto &list) { return !list->Finished(); });
        std::move(running, g_kept.end(), std::back_inserter(ended));
        g_kept.erase(running, g_kept.end());
        allEnded = g_kept.empty();
    }
    ended.clear(); // joins threads that have already left their run
    return allEnded;
}

// The names of the workers still busy.
std::vector<std::string> busyWorkers() {
    std::vector<ExitWait> checks;
    {
        std::lock_guard<std::mutex> guard(g_keptLock);
        // Copied under the lock and then called outside it, so no busy check runs with the mutex
        // held.
        checks = g_busyChecks;
    }
    std::vector<std::string> busy;
    for (const ExitWait &check : checks)
        if (check.busy())
            busy.push_back(check.name);
    return busy;
}
} // namespace

void KeepUntilExit(std::unique_ptr<TThread_Communicate> list) {
    if (!list)
        return;
    std::lock_guard<std::mutex> guard(g_keptLock);
    g_kept.push_back(std::move(list));
}

void AddExitWait(std::string name, std::function<bool()> busy) {
    std::lock_guard<std::mutex> guard(g_keptLock);
    g_busyChecks.push_back({std::move(name), std::move(busy)});
}

bool OutliveWorkerThreads(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Events are processed only on the main thread with an application present; on any other
    // thread the loop just sleeps.
    const bool pump = IsMainThread() && QCoreApplication::instance() != nullptr;
    for (;;) {
        // The busy checks are asked only once the kept lists are freed and the thread count is
        // zero.
        const bool listsEnded = releaseEndedLists() && NbThreadComRunning.load() == 0;
        if (listsEnded && busyWorkers().empty()) {
            // The ended lists' last end handlers are still queued.
            if (pump)
                QCoreApplication::processEvents();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (pump)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Each round takes up to 5 ms of event processing plus a 5 ms sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void LeaveWithThreadsRunning(int code) {
    std::string workers;
    for (const std::string &name : busyWorkers())
        workers += " and " + name;
    // The names are appended after the count, e.g. "1 communication thread(s) and the FTP upload
    // still running".
    LogMessage(Format("Exit with %d communication thread(s)%s still running: leaving without "
                      "waiting for them",
                      static_cast<int>(NbThreadComRunning.load()), workers));
    // Static destructors would pull the locks, the log and the port from under those threads.
    std::_Exit(code);
}
