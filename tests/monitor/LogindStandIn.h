// logind stood in by python3-dbusmock on a private bus that plays the system bus: it emits the
// power signals on demand and lists the inhibitors it holds.
#pragma once

#include "tests/support/PrivateSessionBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace powertest {

// The same service name and path address both the mock's own interface and logind's manager
// interface.
inline const QString kLogin = QStringLiteral("org.freedesktop.login1");
inline const QString kPath = QStringLiteral("/org/freedesktop/login1");
inline const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// A zero exit code means python3 started and imported dbusmock; a missing interpreter or module
// gives another result.
inline bool DbusmockAvailable() {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QStringLiteral("import dbusmock")}) == 0;
}

// A private bus standing for the system bus, with logind mocked on it.
class LogindStandIn {
public:
    // With no private bus, neither the mock nor the control connection is started and ready stays
    // false.
    LogindStandIn() {
        if (!bus.isRunning())
            return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The --system option makes dbusmock use DBUS_SYSTEM_BUS_ADDRESS, here pointed at the
        // private bus.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                   QString::fromStdString(bus.address()));
        mock.setProcessEnvironment(env);
        mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mock.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                    QStringLiteral("--template"), QStringLiteral("logind")});
        // The connection name is the one the destructor disconnects.
        control = bus.connect(QStringLiteral("logind-control"));
        // ready turns true only once the mock has claimed the logind name, within WaitUntil's
        // limit.
        ready =
            WaitUntil([this] { return control.interface()->isServiceRegistered(kLogin).value(); });
    }
    ~LogindStandIn() {
        PrivateSessionBus::disconnect(QStringLiteral("logind-control"));
        // SIGTERM first, then SIGKILL if the mock has not ended within 5 seconds.
        mock.terminate();
        if (!mock.waitForFinished(5000))
            mock.kill();
    }

    // The mock's EmitSignal emits a manager signal with one boolean argument, signature "b"; an
    // error reply fails the test without stopping it.
    void emitSignal(const QString &name, bool value) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kLogin, kPath, QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("EmitSignal"));
        call << kManager << name << QStringLiteral("b")
             << QVariant::fromValue(QVariantList{QVariant(value)});
        const QDBusMessage reply = CallAndWait(control, call);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    // The modes of the inhibitors logind holds now ("delay"...), with their "what".
    std::vector<std::string> inhibitors() {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogin, kPath, kManager,
                                                           QStringLiteral("ListInhibitors"));
        const QDBusMessage reply = CallAndWait(control, call);
        std::vector<std::string> found;
        // An error or empty reply yields an empty list.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return found;
        // Each entry is a structure of four strings and two unsigned ints, all read in order so
        // the array moves on.
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            // An entry reads as "what mode", for example "sleep delay".
            found.push_back(what.toStdString() + " " + mode.toStdString());
        }
        list.endArray();
        return found;
    }
    // Polls ListInhibitors until exactly count inhibitors are held.
    bool waitInhibitors(std::size_t count) {
        return WaitUntil([&] { return inhibitors().size() == count; });
    }

    // Declared first, the bus is built before the mock and the control connection and destroyed
    // after them.
    PrivateSessionBus bus;
    QProcess mock;
    // A named connection that is not connected until the constructor replaces it.
    QDBusConnection control{QStringLiteral("none")};
    bool ready = false;
};

} // namespace powertest
