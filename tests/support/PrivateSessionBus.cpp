/*
 * Starts a private dbus-daemon that listens on a socket in a fresh test folder, using a bus.conf
 * written there first. The address is stored only once the daemon has printed its first line, so
 * isRunning() means the daemon got that far. Any failure before then leaves the address empty.
 * connect() and disconnect() open and close named connections to that address. CallAndWait sends a
 * call and keeps this thread's events running until the answer comes or a timer gives up.
 */
#include "tests/support/PrivateSessionBus.h"

#include "tests/support/TestHome.h"

#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

PrivateSessionBus::PrivateSessionBus(const std::string &serviceDir,
                                     const std::map<std::string, std::string> &environment)
    : m_folder(MakeTestFolder("bus")) {
    const std::string socket = m_folder + "/socket";
    const std::string address = "unix:path=" + socket;
    std::string config =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n  <type>session</type>\n  <listen>" +
        address + "</listen>\n";
    if (!serviceDir.empty())
        config += "  <servicedir>" + serviceDir + "</servicedir>\n";
    // The policy lets any connection own any name and send to any destination, so test servers can
    // register and be reached without further rules.
    config +=
        "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    const QString configFile = QString::fromStdString(m_folder + "/bus.conf");
    QFile file(configFile);
    // When the configuration cannot be written, the daemon is never started and m_address stays
    // empty.
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(config.c_str());
    file.close();

    std::map<std::string, std::string> env = environment;
    env["DBUS_SESSION_BUS_ADDRESS"] = address;
    if (!m_daemon.start(
            "dbus-daemon",
            {"--nofork", "--print-address", "--config-file=" + configFile.toStdString()}, env))
        return;
    // The daemon prints its address once it listens.
    if (!m_daemon.firstLineWithin(10000).empty())
        m_address = address;
}

PrivateSessionBus::~PrivateSessionBus() = default;

QDBusConnection PrivateSessionBus::connect(const QString &connectionName) const {
    return QDBusConnection::connectToBus(QString::fromStdString(m_address), connectionName);
}

void PrivateSessionBus::disconnect(const QString &connectionName) {
    QDBusConnection::disconnectFromBus(connectionName);
}

QDBusMessage CallAndWait(const QDBusConnection &connection, const QDBusMessage &call,
                         int timeoutMs) {
    QDBusPendingCall pending = connection.asyncCall(call, timeoutMs);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // This timer ends the loop one second after the call's own timeout, even if finished is never
    // emitted: with the default 10000 ms, after 11000 ms.
    QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
    // The loop runs only while an answer is still outstanding.
    if (!pending.isFinished())
        loop.exec();
    return pending.reply();
}
