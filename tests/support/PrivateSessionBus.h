// A private D-Bus session bus for one test: its own dbus-daemon, optional activation folder.
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

#include "tests/support/ChildProcess.h"

#include <chrono>
#include <map>
#include <string>
#include <thread>

class PrivateSessionBus {
public:
    // Starts dbus-daemon; programs it activates from `serviceDir` (when given) get
    // `environment` on top of the test's own and DBUS_SESSION_BUS_ADDRESS of this bus.
    explicit PrivateSessionBus(const std::string &serviceDir = {},
                               const std::map<std::string, std::string> &environment = {});
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool isRunning() const { return !m_address.empty(); }
    const std::string &address() const { return m_address; }
    // A new connection of this process to the bus, with its own unique name.
    QDBusConnection connect(const QString &connectionName) const;
    static void disconnect(const QString &connectionName);

private:
    std::string m_folder;
    std::string m_address;
    ChildProgram m_daemon;
};

// Sends the call and waits for its answer while this thread's events run, so a server living in
// the same thread can answer it.
QDBusMessage CallAndWait(const QDBusConnection &connection, const QDBusMessage &call,
                         int timeoutMs = 10000);

// Runs this thread's events until `condition` holds or the deadline passes; returns it.
template <typename Condition> bool WaitUntil(Condition condition, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Not QThread::msleep: under ThreadSanitizer a signal waits for a call of our own
        // code into the C library before its handler runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
