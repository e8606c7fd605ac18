#include "monitor/PowerWiring.h"

#include "monitor/ShutdownCoordinator.h"

#include "model/Log.h"
#include "observatory/AutomationServer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSessionManager>

bool PowerWiring::AskCloseWithClients(QWidget *parent) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("COM Server Warning"),
                    QStringLiteral("There are still active COM objects in this application.  One "
                                   "or more clients may have references to these objects, so "
                                   "manually closing this application may cause those client "
                                   "application(s) to fail.\n\nAre you sure you want to close "
                                   "this application?"),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("ComServerWarning"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

PowerWiring::PowerWiring(ShutdownCoordinator &coordinator, QWidget *window,
                         const QDBusConnection &systemBus, AutomationServer *server,
                         TerminationSignals &termination, QObject *parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_server(server)
    , m_power(systemBus) {
    // Direct connections: the system sleeps or powers off as soon as the slot returns.
    connect(&m_power, &PowerEventSource::suspending, this, [this] { m_coordinator.suspend(); });
    connect(&m_power, &PowerEventSource::resumed, this, [this] { m_coordinator.resume(); });
    connect(&m_power, &PowerEventSource::shuttingDown, this,
            [this] { m_coordinator.logOff("PrepareForShutdown"); });
    connect(&termination, &TerminationSignals::received, this,
            [this](int number) { m_coordinator.logOff(TerminationSignals::Name(number)); });

    // The session manager may only checkpoint: save, and let the end (if it comes) close us.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { m_coordinator.saveForSession(); });
    // Whatever ends the message loop without closing the window still gets the close steps.
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { m_coordinator.close(CloseCause::Quit); });

    QPointer<QWidget> parentWindow(window);
    if (server != nullptr) {
        m_coordinator.setAutomation([server] { return server->objectsAlive(); },
                                    [parentWindow] { return AskCloseWithClients(parentWindow); });
        server->setCloseHook([this] {
            LogMessage("Last automation object released: closing");
            if (m_coordinator.close(CloseCause::AutomationEnd))
                QCoreApplication::quit();
        });
    }
}

PowerWiring::~PowerWiring() {
    // The server outlives us: its hook must not reach a coordinator that is gone.
    if (m_server)
        m_server->setCloseHook({});
}
