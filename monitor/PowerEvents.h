// The system's suspend, resume and shutdown as logind announces them on the system bus, with
// the delay inhibitor that gives the suspend and shutdown steps time to finish first.
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

class PowerEventSource final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerEventSource)

public:
    // `bus` is the system bus (or a test's own). Without one: a line in the log, no events.
    explicit PowerEventSource(const QDBusConnection &bus, QObject *parent = nullptr);
    ~PowerEventSource() override;

    bool listening() const { return m_listening; }
    // A delay inhibitor is held now.
    bool inhibiting() const { return m_inhibitor.isValid(); }

signals:
    // Emitted before the system sleeps or shuts down: connected slots run their steps before
    // returning, and only then is the inhibitor let go.
    void suspending();
    void shuttingDown();
    // The system woke up (whatever woke it).
    void resumed();

private slots:
    void onPrepareForSleep(bool start);
    void onPrepareForShutdown(bool start);

private:
    void takeInhibitor();

    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_inhibitor;
    bool m_listening = false;
    bool m_asking = false;
    bool m_sleeping = false; // between the announcement and the wake (or the end)
};
