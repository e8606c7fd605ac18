// Connects what ends or pauses the monitor from outside (the system's suspend and shutdown,
// termination signals, the session manager, the automation server's last client) to the
// window's shutdown coordinator, and asks the "COM Server Warning" question.
#pragma once

#include "monitor/PowerEvents.h"
#include "monitor/TerminationSignals.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <functional>

class AutomationServer;
class ShutdownCoordinator;
class QWidget;

class PowerWiring final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerWiring)

public:
    // `server` may be null (no session bus). The coordinator and the window must outlive this.
    PowerWiring(ShutdownCoordinator &coordinator, QWidget *window, const QDBusConnection &systemBus,
                AutomationServer *server, QObject *parent = nullptr);
    ~PowerWiring() override;

    PowerEventSource &powerEvents() { return m_power; }
    TerminationSignals &terminationSignals() { return m_signals; }

    // The question asked when the user closes while clients hold objects; true for Yes.
    static bool AskCloseWithClients(QWidget *parent);

private:
    ShutdownCoordinator &m_coordinator;
    QPointer<AutomationServer> m_server;
    PowerEventSource m_power;
    TerminationSignals m_signals;
};
