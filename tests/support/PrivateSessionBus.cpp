#include "tests/support/PrivateSessionBus.h"

#include "tests/support/ChildProcess.h"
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
    config +=
        "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    const QString configFile = QString::fromStdString(m_folder + "/bus.conf");
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(config.c_str());
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(address));
    for (const auto &[name, value] : environment)
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                    QStringLiteral("--config-file=") + configFile});
    if (!m_daemon.waitForStarted(10000))
        return;
    // The daemon prints its address once it listens.
    if (!FirstLineWithin(m_daemon, 10000).isEmpty())
        m_address = address;
}

PrivateSessionBus::~PrivateSessionBus() {
    StopChild(m_daemon);
}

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
    QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
    if (!pending.isFinished())
        loop.exec();
    return pending.reply();
}
