#include "monitor/DisplayConnection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <utility>

bool XDisplayReachable() {
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

bool XConnectionBroken() {
    auto *app = qGuiApp;
    if (app == nullptr)
        return false;
    const auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return false;
    xcb_connection_t *connection = x11->connection();
    return connection != nullptr && xcb_connection_has_error(connection) != 0;
}

namespace {

// exit() destroys the calling thread's thread_local objects before it runs any atexit handler
// or static destructor: this one's destructor sees the program whole, the log, the locks, the
// data and the window included.
struct ExitWatch {
    std::function<void()> closeAndLeave;
    ExitWatch() = default;
    ExitWatch(const ExitWatch &) = delete;
    ExitWatch &operator=(const ExitWatch &) = delete;
    ~ExitWatch() {
        if (closeAndLeave && XConnectionBroken())
            std::exchange(closeAndLeave, nullptr)();
    }
};

thread_local ExitWatch t_exitWatch;

} // namespace

void WatchDisplayLossAtExit(std::function<void()> closeAndLeave) {
    t_exitWatch.closeAndLeave = std::move(closeAndLeave);
}

void StopWatchingDisplayLoss() {
    t_exitWatch.closeAndLeave = nullptr;
}
