#include "tests/support/KeyringSession.h"

#include "tests/support/TestHome.h"

#include <QDBusConnectionInterface>

KeyringSession::KeyringSession() {
    if (!m_bus.isRunning())
        return;
    // HOME and the XDG folders of the test process point into the test home already; each
    // session starts with an empty keyring of its own.
    if (!m_daemon.start("gnome-keyring-daemon",
                        {"--foreground", "--unlock", "--components=secrets"},
                        {{"DBUS_SESSION_BUS_ADDRESS", m_bus.address()},
                         {"XDG_DATA_HOME", MakeTestFolder("keyring")}}))
        return;
    // The login keyring's password, read from stdin: it is made, or unlocked, with it.
    m_daemon.write("test-keyring-password");
    m_daemon.closeInput();
    const QString name = QStringLiteral("keyring-session-watch");
    QDBusConnection bus = m_bus.connect(name);
    m_running = WaitUntil([&] {
        return bus.interface()
            ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
            .value();
    });
    PrivateSessionBus::disconnect(name);
}

KeyringSession::~KeyringSession() = default;
