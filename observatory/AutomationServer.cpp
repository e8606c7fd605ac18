/*
 * Serves each class of the parsed ClarityII library as a virtual object on a D-Bus connection and
 * tracks which clients hold which class. Construction builds one AutomationObject per class. start
 * registers the objects first, then requests every ProgID and the alias name. Each incoming call
 * except Release records a hold for the calling client. Release, or a client leaving the bus,
 * removes holds; when the last hold goes, the server emits lastObjectReleased and, if it was
 * started by activation, ends on a queued call.
 */
#include "observatory/AutomationServer.h"

#include "model/Errors.h"
#include "model/Log.h"
#include "observatory/AutomationMembers.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <algorithm>

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
// Error name returned by Invoke for a dispatch id that no member carries.
const QString kMemberNotFound = QStringLiteral("ClarityII.Error.MemberNotFound");

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

// The server refuses to start when the description and the implementation disagree: a client
// would find a member that cannot answer, or miss one that can.
void checkImplementation(const AutomationClass &cls, const MemberTable &table) {
    // Every described member, method or property, needs a getter, and every getter needs a
    // described member.
    for (const auto &m : cls.members)
        if (table.find(m.name) == table.end())
            throw Exception("Automation class " + cls.className + " has no member " + m.name);
    for (const auto &[name, getter] : table)
        if (cls.memberByName(name) == nullptr)
            throw Exception("Automation class " + cls.className + " does not describe " + name);
}

} // namespace

// One class's object on the bus. Qt answers Introspect from introspect(); everything else is
// answered here so that every call counts as holding the object.
class AutomationObject final : public QDBusVirtualObject {
public:
    // Throws from the constructor when the class has no table or the two disagree, so the
    // AutomationServer constructor fails with it.
    AutomationObject(AutomationServer &server, const AutomationClass &cls)
        : m_server(server)
        , m_class(cls)
        , m_members(MembersOfClass(cls.className)) {
        checkImplementation(m_class, m_members);
    }

    const AutomationClass &automationClass() const { return m_class; }

    // The path argument is ignored: each object answers only for its own class.
    QString introspect(const QString &) const override { return qs(m_class.introspection); }

    // Returning false hands the message to Qt's own handling; true means a reply was sent here.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        // The sender's bus name identifies the client in the holds.
        const std::string client = message.service().toStdString();
        const QString interface = message.interface();
        const QString member = message.member();
        // Introspection counts as a hold but is left to Qt, which answers from introspect().
        if (interface == kIntrospectableInterface) {
            m_server.hold(client, m_class.className);
            return false;
        }
        if (interface == kPropertiesInterface) {
            m_server.hold(client, m_class.className);
            connection.send(answerProperties(message));
            return true;
        }
        // A call with no interface is taken as ours; calls on other interfaces go back to Qt.
        if (!interface.isEmpty() && interface != qs(m_class.interfaceName))
            return false;
        // Release gets an empty reply and is the only call on the class that takes no hold.
        if (member == QLatin1StringView("Release")) {
            m_server.release(client, m_class.className);
            connection.send(message.createReply());
            return true;
        }
        m_server.hold(client, m_class.className);
        connection.send(answerCall(message));
        return true;
    }

private:
    QDBusMessage answerValue(const QDBusMessage &message, const AutomationMember &m,
                             bool wrapInVariant) const {
        try {
            // at() finds the getter, which checkImplementation ensured; an exception from a getter
            // becomes a Failed error reply.
            const QVariant value = m_members.at(m.name)();
            // Properties.Get and Invoke wrap the value in a variant; a direct method call returns
            // the bare value.
            return message.createReply(wrapInVariant ? QVariant::fromValue(QDBusVariant(value))
                                                     : value);
        } catch (const std::exception &e) {
            return message.createErrorReply(QDBusError::Failed, QString::fromUtf8(e.what()));
        }
    }

    QDBusMessage answerProperties(const QDBusMessage &message) const {
        const QList<QVariant> args = message.arguments();
        const QString member = message.member();
        // An empty interface argument counts as this class's interface.
        const bool ours = !args.isEmpty() && (args[0].toString().isEmpty() ||
                                              args[0].toString() == qs(m_class.interfaceName));
        if (member == QLatin1StringView("Get") && args.size() == 2 && ours) {
            const AutomationMember *m = m_class.memberByName(args[1].toString().toStdString());
            // A method asked for as a property is refused like an unknown name.
            if (m == nullptr || m->isMethod)
                return message.createErrorReply(QDBusError::UnknownProperty,
                                                QStringLiteral("No property ") +
                                                    args[1].toString());
            return answerValue(message, *m, true);
        }
        if (member == QLatin1StringView("GetAll") && args.size() == 1) {
            QVariantMap all;
            // GetAll for another interface answers an empty map rather than an error, while one
            // failing getter fails the whole call.
            if (ours) {
                try {
                    for (const auto &m : m_class.members)
                        if (!m.isMethod)
                            all.insert(qs(m.name), m_members.at(m.name)());
                } catch (const std::exception &e) {
                    return message.createErrorReply(QDBusError::Failed,
                                                    QString::fromUtf8(e.what()));
                }
            }
            return message.createReply(QVariant(all));
        }
        // Set is refused whatever its arguments.
        if (member == QLatin1StringView("Set"))
            return message.createErrorReply(QDBusError::PropertyReadOnly,
                                            QStringLiteral("Every property is read-only"));
        return message.createErrorReply(QDBusError::UnknownMethod,
                                        QStringLiteral("No such call on the properties"));
    }

    QDBusMessage answerCall(const QDBusMessage &message) const {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (member == QLatin1StringView("Invoke")) {
            // Exactly one int32 argument is accepted; e.g. Invoke with a string, or with two ints,
            // gets InvalidArgs.
            if (args.size() != 1 || message.signature() != QLatin1StringView("i"))
                return message.createErrorReply(QDBusError::InvalidArgs,
                                                QStringLiteral("Invoke takes one dispatch id"));
            const int dispId = args[0].toInt();
            const AutomationMember *m = m_class.memberByDispId(dispId);
            if (m == nullptr)
                return message.createErrorReply(
                    kMemberNotFound, QStringLiteral("Unknown dispatch id %1").arg(dispId));
            return answerValue(message, *m, true);
        }
        // Any other member must be a described method called with no arguments.
        const AutomationMember *m = m_class.memberByName(member.toStdString());
        if (m == nullptr || !m->isMethod || !args.isEmpty())
            return message.createErrorReply(QDBusError::UnknownMethod,
                                            QStringLiteral("No method ") + member);
        return answerValue(message, *m, false);
    }

    AutomationServer &m_server;
    // Both refer to function-local statics, the parsed library and the member tables.
    const AutomationClass &m_class;
    const MemberTable &m_members;
};

AutomationServer::AutomationServer(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus) {
    // One object per class, in the library's order; a class whose table disagrees throws here.
    for (const auto &cls : ClarityIILibrary().classes)
        m_objects.push_back(std::make_unique<AutomationObject>(*this, cls));
}

AutomationServer::~AutomationServer() {
    // Without start nothing was registered, so there is nothing to undo.
    if (!m_registered)
        return;
    for (const auto &name : busNames())
        m_bus.unregisterService(qs(name));
    for (const auto &object : m_objects)
        m_bus.unregisterObject(qs(object->automationClass().objectPath));
}

// The class ProgIDs in library order, then the alias, e.g. two classes give three names.
std::vector<std::string> AutomationServer::busNames() {
    std::vector<std::string> names;
    for (const auto &cls : ClarityIILibrary().classes)
        names.push_back(cls.progId);
    names.emplace_back(kClarityAliasProgId);
    return names;
}

bool AutomationServer::start(bool startedByActivation) {
    m_startedByActivation = startedByActivation;
    if (!m_bus.isConnected()) {
        LogMessage("Automation server: no session bus (" +
                   m_bus.lastError().message().toStdString() + ")");
        return false;
    }
    bool ok = true;
    // The objects exist before the names: a client activating us is served at once.
    for (const auto &object : m_objects) {
        const std::string &path = object->automationClass().objectPath;
        // A failed path is logged and the other objects are still registered; start then returns
        // false.
        if (!m_bus.registerVirtualObject(qs(path), object.get())) {
            LogMessage("Automation server: cannot register the object " + path);
            ok = false;
        }
    }
    // Set even after a failure, so the destructor unregisters the objects and names.
    m_registered = true;
    // Starts with no watched names; hold adds each client as it first appears.
    m_watcher = new QDBusServiceWatcher(QString(), m_bus,
                                        QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &AutomationServer::clientLeft);
    // With DontQueueService, a name owned by another program is refused at once instead of waited
    // for; the names that were obtained are still served.
    for (const auto &name : busNames()) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            m_bus.interface()->registerService(qs(name), QDBusConnectionInterface::DontQueueService,
                                               QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
            LogMessage("Automation server: the bus name " + name +
                       " is owned by another program, not served here");
            ok = false;
        }
    }
    return ok;
}

void AutomationServer::hold(const std::string &client, const std::string &className) {
    // A call without a sender name is not tracked, and a pair already held changes nothing.
    if (client.empty() || !m_holds.emplace(client, className).second)
        return;
    const QString name = qs(client);
    // One watch per client, however many classes it holds.
    if (!m_watcher->watchedServices().contains(name)) {
        m_watcher->addWatchedService(name);
        // A client that left before we watched it would hold the object for ever.
        if (!m_bus.interface()->isServiceRegistered(name).value())
            clientLeft(name);
    }
}

void AutomationServer::release(const std::string &client, const std::string &className) {
    // Releasing a pair that is not held does nothing, and the signal is not emitted.
    if (m_holds.erase({client, className}) == 0)
        return;
    const bool stillHolds = std::any_of(m_holds.begin(), m_holds.end(),
                                        [&](const auto &h) { return h.first == client; });
    // The watch is removed only when the client holds no other class.
    if (!stillHolds)
        m_watcher->removeWatchedService(qs(client));
    if (m_holds.empty()) {
        emit lastObjectReleased();
        endIfUnused();
    }
}

// Called by the watcher when a watched name leaves the bus, and by hold for a client already gone.
void AutomationServer::clientLeft(const QString &client) {
    const std::string name = client.toStdString();
    m_watcher->removeWatchedService(client);
    const auto before = m_holds.size();
    std::erase_if(m_holds, [&](const auto &h) { return h.first == name; });
    // No signal when there were no holds to begin with.
    if (before != 0 && m_holds.empty()) {
        emit lastObjectReleased();
        endIfUnused();
    }
}

void AutomationServer::endIfUnused() {
    // Only a server started by activation ends itself, and only once.
    if (!m_startedByActivation || m_ending)
        return;
    // Queued: the reply to Release leaves first, and a client arriving meanwhile keeps us.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again when the queued call runs: a hold taken meanwhile cancels the end.
            if (m_ending || !m_holds.empty())
                return;
            m_ending = true;
            // A close hook, when set, takes the place of the plain quit.
            if (m_closeHook)
                m_closeHook();
            else
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}
