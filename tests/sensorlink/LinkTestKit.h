// Helpers of the sensor-link tests: a port on the fake head, an event recorder, waiting.
#pragma once

#include "model/Folders.h"
#include "model/Log.h"
#include "sensorlink/ComMessages.h"
#include "sensorlink/ComObjRs232.h"
#include "sensorlink/PortTable.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace linktest {
using namespace std::chrono_literals;

// Short time-outs: a missing reply costs 150 ms here instead of 1 s.
inline TComTimings fastTimings() {
    TComTimings t;
    t.ReadTimeout = 150ms;
    t.LateReplyLimit = 450ms;
    t.LateReplyGuard = 100ms;
    t.BluetoothOpenPause = 10ms;
    t.VersionWaitPause = 20ms;
    t.DownloadRetryPause = 20ms;
    return t;
}

// Points port number `n` at the fake head and opens it.
inline std::shared_ptr<TComObjRs232> openOn(const FakeSensorHead &head, int n = 5,
                                            TComTimings timings = fastTimings()) {
    WritePortMapping(n, head.slavePath());
    auto port = std::make_shared<TComObjRs232>(timings);
    port->OpenCom(n, false);
    return port;
}

// Logs go to a fresh folder per test.
inline void logsInTestFolder() {
    LogPath = MakeTestFolder("logs") + "/";
}

inline std::string todaysLog() {
    std::ifstream in(LogPath + LogFileName());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Processes main-thread events until `done` holds or `limit` passes.
inline bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        std::this_thread::yield();
    }
    return true;
}

// Records the order lists' messages as the receiver sees them.
class MessageRecorder final : public QObject {
public:
    struct Seen {
        int message;
        std::int64_t wParam;
        std::int64_t lParam;
        std::string text;
        bool inMainThread;
    };
    std::vector<Seen> seen;

protected:
    void customEvent(QEvent *event) override {
        if (auto *m = dynamic_cast<TComMessageEvent *>(event))
            seen.push_back({m->Message(), m->WParam(), m->LParam(), m->Text(),
                            QThread::currentThread() == QCoreApplication::instance()->thread()});
    }
};
} // namespace linktest
