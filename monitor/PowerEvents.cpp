#include "monitor/PowerEvents.h"

#include "model/Log.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

PowerEventSource::PowerEventSource(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus) {
    if (!m_bus.isConnected()) {
        LogMessage("No system bus: suspend, resume and shutdown of the system are not followed (" +
                   m_bus.lastError().message().toStdString() + ")");
        return;
    }
    const bool sleep = m_bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"),
                                     this, SLOT(onPrepareForSleep(bool)));
    const bool shutdown =
        m_bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForShutdown"), this,
                      SLOT(onPrepareForShutdown(bool)));
    m_listening = sleep && shutdown;
    if (!m_listening) {
        LogMessage("Power events of the system bus not followed: " +
                   m_bus.lastError().message().toStdString());
        return;
    }
    takeInhibitor();
}

PowerEventSource::~PowerEventSource() = default;

void PowerEventSource::takeInhibitor() {
    if (m_inhibitor.isValid() || m_asking)
        return;
    if (!(m_bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        LogMessage("The system bus passes no file descriptors: suspend is not delayed");
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:shutdown") << QStringLiteral("Brumacast")
         << QStringLiteral("Saving the weather history and setting the sensor head's clock")
         << QStringLiteral("delay");
    // Not waited for: a slow or missing logind must not hold up the window.
    m_asking = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *done) {
                done->deleteLater();
                m_asking = false;
                QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
                if (reply.isError()) {
                    LogMessage("No delay inhibitor: " + reply.error().message().toStdString());
                    return;
                }
                // Asked before the system began to sleep, answered after: holding it now
                // would only hold the sleep up.
                if (!m_sleeping)
                    m_inhibitor = reply.value();
            });
}

void PowerEventSource::onPrepareForSleep(bool start) {
    m_sleeping = start;
    if (start) {
        LogMessage("System about to sleep");
        // Held until the steps are done: letting it go is what allows the sleep.
        QDBusUnixFileDescriptor held;
        held.swap(m_inhibitor);
        emit suspending();
        return;
    }
    LogMessage("System woke up");
    takeInhibitor();
    emit resumed();
}

void PowerEventSource::onPrepareForShutdown(bool start) {
    if (!start) {
        // A shutdown that was called off; the next one needs an inhibitor again.
        m_sleeping = false;
        takeInhibitor();
        return;
    }
    m_sleeping = true; // no inhibitor any more: the session ends
    LogMessage("System about to shut down");
    QDBusUnixFileDescriptor held;
    held.swap(m_inhibitor);
    emit shuttingDown();
}
