// The automation server on the D-Bus session bus: both ClarityII classes, their bus names and
// the lifetime of the objects that clients hold.
#pragma once

#include "observatory/AutomationLibrary.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class AutomationObject;
class QDBusServiceWatcher;

// Each class is one object at "/" + class name, with its interface "ClarityII." + interface
// name: every member as a read-only property (or a method for DataReady and RoofClose), plus
// Invoke(dispid) and Release(). A client holds a class's object from its first call on it until
// it calls Release() or leaves the bus.
//
// The monitor's main block, before it loads the history:
//     AutomationServer server(QDBusConnection::sessionBus());
//     server.setCloseHook(...);               // its close steps, then quit
//     server.start(switches.startedByActivation());
// and, when the user closes the window, asks objectsAlive() before its close steps.
class AutomationServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutomationServer)

public:
    explicit AutomationServer(const QDBusConnection &bus, QObject *parent = nullptr);
    ~AutomationServer() override;

    // The bus names the monitor owns: both ProgIDs and the older class's alias.
    static std::vector<std::string> busNames();

    // Registers both objects, then asks for the three bus names. False when the bus is not
    // reachable or another program owns a name (logged; the program carries on without it).
    bool start(bool startedByActivation);

    bool startedByActivation() const { return m_startedByActivation; }
    bool objectsAlive() const { return !m_holds.empty(); }
    int objectCount() const { return static_cast<int>(m_holds.size()); }

    // The one place where the program's close steps plug in: called (once, in the main thread)
    // when a server started by activation has lost its last object. Without a hook the
    // application quits. A user-started server never calls it.
    void setCloseHook(std::function<void()> hook) { m_closeHook = std::move(hook); }

    // Called by the objects for each message a client sends them.
    void hold(const std::string &client, const std::string &className);
    void release(const std::string &client, const std::string &className);

signals:
    // The count of live objects fell to zero (in every start mode).
    void lastObjectReleased();

private:
    void clientLeft(const QString &client);
    void endIfUnused();

    QDBusConnection m_bus;
    std::vector<std::unique_ptr<AutomationObject>> m_objects;
    QDBusServiceWatcher *m_watcher = nullptr;
    std::set<std::pair<std::string, std::string>> m_holds; // (client, class)
    std::function<void()> m_closeHook;
    bool m_startedByActivation = false;
    bool m_registered = false;
    bool m_ending = false;
};
