#include "tests/support/KeyringSession.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestHome.h"

#include <QDBusConnectionInterface>

KeyringSession::KeyringSession() {
    if (!m_bus.isRunning())
        return;
    // HOME and the XDG folders of the test process point into the test home already; each
    // session starts with an empty keyring of its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(m_bus.address()));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(MakeTestFolder("keyring")));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                    QStringLiteral("--components=secrets")});
    if (!m_daemon.waitForStarted(10000))
        return;
    // The login keyring's password, read from stdin: it is made, or unlocked, with it.
    m_daemon.write("test-keyring-password");
    m_daemon.closeWriteChannel();
    const QString name = QStringLiteral("keyring-session-watch");
    QDBusConnection bus = m_bus.connect(name);
    m_running = WaitUntil([&] {
        return bus.interface()
            ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
            .value();
    });
    PrivateSessionBus::disconnect(name);
}

KeyringSession::~KeyringSession() {
    StopChild(m_daemon);
}
