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
    // `server` may be null (no session bus). The coordinator, the window and the termination
    // signals must outlive this; the signals are installed before the window is made, so one
    // received meanwhile waits for the message loop rather than ending the program.
    PowerWiring(ShutdownCoordinator &coordinator, QWidget *window, const QDBusConnection &systemBus,
                AutomationServer *server, TerminationSignals &termination,
                QObject *parent = nullptr);
    ~PowerWiring() override;

    PowerEventSource &powerEvents() { return m_power; }

    // The question asked when the user closes while clients hold objects; true for Yes.
    static bool AskCloseWithClients(QWidget *parent);

private:
    ShutdownCoordinator &m_coordinator;
    QPointer<AutomationServer> m_server;
    PowerEventSource m_power;
};
