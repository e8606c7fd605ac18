// The monitor as an automation server: activation by each bus name, the close steps and the
// exit after the last client, and the registration switches. The real monitor runs, offscreen,
// in a temporary home with no sensor head.
#include "model/Log.h"
#include "observatory/AutomationLibrary.h"
#include "observatory/AutomationServer.h"
#include "observatory/AutomationSwitches.h"
#include "observatory/ClassRegistration.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The build folder comes from a compile definition, and every program these tests start is taken
// from it.
const std::string kBinaryDir = BRUMACAST_BINARY_DIR;
const std::string kMonitor = kBinaryDir + "/Brumacast";

// Counts occurrences that may overlap, because each search restarts one character after the last
// hit: "aa" is found twice in "aaa".
std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The && means chmod runs only after a successful copy, and QFile::copy fails when the target
// already exists, so each test needs a fresh folder. Mode 0755 lets the copy run as a program.
bool copyProgram(const std::string &from, const std::string &to) {
    return QFile::copy(QString::fromStdString(from), QString::fromStdString(to)) &&
           ::chmod(to.c_str(), 0755) == 0;
}

// Gone, or a zombie waiting for its parent.
bool processGone(uint pid) {
    // The state letter is the second character after the last ')' in /proc/<pid>/stat. Searching
    // from the right keeps a ')' or a space inside the command name from shifting it. An empty
    // read is taken as a process that no longer exists.
    const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return stat.empty() ||
           (close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z');
}

// A home of its own for a monitor started by a test: settings, documents, data and runtime
// folders, no window on screen, and every serial port mapped to a device that does not exist.
class MonitorHome {
public:
    // Folders are made parent first, so /config exists before /config/Brumacast. mkdir results are
    // not checked. The ports file is flushed and closed when the stream goes out of scope at the
    // end of the constructor, before any monitor can read it. It gets twenty entries, COM1 to
    // COM20.
    explicit MonitorHome(const std::string &hint)
        : m_home(MakeTestFolder(hint)) {
        for (const char *sub : {"/config", "/config/Brumacast", "/docs", "/data", "/run"})
            ::mkdir((m_home + sub).c_str(), 0700);
        std::ofstream ports(m_home + "/config/Brumacast/ports.conf");
        for (int n = 1; n <= 20; ++n)
            ports << "COM" << n << "=" << m_home << "/no-such-port\n";
    }

    // The same variables serve two uses: a private bus passes them on to the programs it
    // activates, and processEnvironment lays them over the system environment for programs started
    // directly.
    std::map<std::string, std::string> environment() const {
        return {{"HOME", m_home},
                {"XDG_CONFIG_HOME", m_home + "/config"},
                {"XDG_DOCUMENTS_DIR", m_home + "/docs"},
                {"XDG_DATA_HOME", m_home + "/data"},
                {"XDG_RUNTIME_DIR", m_home + "/run"},
                {"QT_QPA_PLATFORM", "offscreen"}};
    }
    // Starts from the whole system environment so PATH and the rest stay, then overrides each
    // variable from environment().
    QProcessEnvironment processEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, value] : environment())
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
        return env;
    }
    std::string path(const std::string &below) const { return m_home + below; }
    // Reads the log under the documents folder that XDG_DOCUMENTS_DIR points at. Tests print it on
    // failure and count lines in it.
    std::string log() const { return ReadFileText(m_home + "/docs/Kestrix/Logs/" + LogFileName()); }

private:
    std::string m_home;
};

TEST(AutomationSwitchesParse, WholeArgumentAfterDashOrSlashAnyCase) {
    // A switch counts only as a whole argument after one dash or one slash, in any case.
    // "--regserver" and the bare word are rejected, and an unrelated "/Sim=1" does not hide
    // "-Embedding" after it.
    struct Case {
        std::vector<std::string> args;
        bool reg, unreg, activation;
    } cases[] = {
        {{"Brumacast", "-regserver"}, true, false, false},
        {{"Brumacast", "/REGSERVER"}, true, false, false},
        {{"Brumacast", "-UnRegServer"}, false, true, false},
        {{"Brumacast", "/Sim=1", "-Embedding"}, false, false, true},
        {{"Brumacast", "/automation"}, false, false, true},
        {{"Brumacast", "--regserver"}, false, false, false},
        {{"Brumacast", "regserver"}, false, false, false},
        {{"-regserver"}, false, false, false}, // the program itself is not a switch
    };
    for (const Case &c : cases) {
        const AutomationSwitches s = ParseAutomationSwitches(c.args);
        // The last argument labels a failure, so the failing case can be told apart.
        EXPECT_EQ(s.regServer, c.reg) << c.args.back();
        EXPECT_EQ(s.unregServer, c.unreg) << c.args.back();
        EXPECT_EQ(s.startedByActivation(), c.activation) << c.args.back();
    }
}

// Each monitor pid a test finds is recorded, and TearDown sends SIGKILL to any that are still
// running. A failed wait then leaves no monitor behind to hold bus names in the next test.
class ActivatedServer : public ::testing::Test {
protected:
    void TearDown() override {
        for (uint pid : m_pids)
            if (!processGone(pid))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    std::vector<uint> m_pids;
};

TEST_F(ActivatedServer, EachNameActivatesTheMonitorWhichClosesAfterItsLastClient) {
    // The tool and the monitor in a folder whose name holds a blank and a quote.
    const std::string base = MakeTestFolder("activation");
    // Any path the tool writes for activation must keep the blank and the quote intact, or the
    // activation calls below fail.
    const std::string toolFolder = base + "/outil d'essai";
    ASSERT_EQ(::mkdir(toolFolder.c_str(), 0755), 0);
    ASSERT_TRUE(copyProgram(kBinaryDir + "/BrumacastReg", toolFolder + "/BrumacastReg"));
    // The tool is a real copy, while the monitor beside it is only a link to the built program.
    ASSERT_EQ(::symlink(kMonitor.c_str(), (toolFolder + "/Brumacast").c_str()), 0);

    // Run as root (its usual way), the tool leaves the home it finds alone.
    const std::string toolHome = MakeTestFolder("tool-home");
    // HOME and the XDG folders point at an empty folder so the check below can tell whether the
    // tool wrote anything there.
    QProcessEnvironment toolEnv = QProcessEnvironment::systemEnvironment();
    toolEnv.insert(QStringLiteral("HOME"), QString::fromStdString(toolHome));
    toolEnv.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), QString::fromStdString(toolHome + "/docs"));
    toolEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(toolHome + "/config"));
    toolEnv.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(toolHome + "/data"));
    QProcess tool;
    tool.setProcessEnvironment(toolEnv);
    // --root sends the registration below base/root. RegistrationTargetFor(true, base + "/root")
    // later names the service folder the bus must read.
    tool.start(QString::fromStdString(toolFolder + "/BrumacastReg"),
               {QString::fromStdString("--root=" + base + "/root")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The home must stay empty only when the test runs as root. As another user nothing is
    // checked.
    if (::geteuid() == 0) {
        EXPECT_TRUE(QDir(QString::fromStdString(toolHome))
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                        .isEmpty());
    }

    const MonitorHome home("activated-home");
    // The bus looks for activatable services in the folder the tool filled. It is given the
    // monitor home's variables, so an activated monitor writes the log that home.log() reads.
    PrivateSessionBus bus(RegistrationTargetFor(true, base + "/root").serviceFolder,
                          home.environment());
    ASSERT_TRUE(bus.isRunning());
    // The observer stays connected across all cases. It asks the bus about owners and pids without
    // ever being a client of the monitor.
    QDBusConnection observer = bus.connect(QStringLiteral("observer"));

    // The third name has the older prefix but shares the path and interface of the second, so both
    // reach the same class.
    struct Case {
        const char *busName;
        const char *path;
        const char *interface;
    } cases[] = {
        {"ClarityII.VavuvArezovII", "/VavuvArezovII", "ClarityII.IVavuvArezovII"},
        {"ClarityII.VavuvArezov", "/VavuvArezov", "ClarityII.IVavuvArezov"},
        {"Clarity.VavuvArezov", "/VavuvArezov", "ClarityII.IVavuvArezov"},
    };
    // All monitors in this test write to one log in one home. The expected line counts below
    // therefore grow with this running total.
    std::size_t activations = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.busName);
        const QString name = QString::fromLatin1(c.busName);
        // The name must be free at the start of each case, so the call below starts a new monitor
        // instead of reaching the one before it.
        ASSERT_FALSE(observer.interface()->isServiceRegistered(name).value());
        uint pid = 0;
        {
            // The client lives in this block so that its QDBusConnection object is gone before the
            // named connection is closed further down.
            QDBusConnection client = bus.connect(QStringLiteral("client"));
            QDBusMessage get = QDBusMessage::createMethodCall(
                name, QString::fromLatin1(c.path),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get.setArguments({QString::fromLatin1(c.interface), QStringLiteral("AmbientT")});
            // Calling a name nobody owns makes the bus start the monitor. The 60 s timeout covers
            // that start-up.
            const QDBusMessage reply = client.call(get, QDBus::Block, 60000);
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString() << "\n"
                << home.log();
            // No head answers here: the state keeps its start-up value.
            EXPECT_EQ(reply.arguments().value(0).value<QDBusVariant>().variant(), QVariant(0.0));
            // Only the first monitor gets the deeper checks, and the later cases only activate,
            // read and close.
            if (activations == 0) {
                // Before any reading: ready, and the age counts from the monitor's start.
                QDBusMessage ready = QDBusMessage::createMethodCall(
                    name, QString::fromLatin1(c.path), QString::fromLatin1(c.interface),
                    QStringLiteral("DataReady"));
                EXPECT_EQ(client.call(ready, QDBus::Block, 10000).arguments().value(0),
                          QVariant(true));
                get.setArguments(
                    {QString::fromLatin1(c.interface), QStringLiteral("SecondsSinceGoodData")});
                // The age is read through the same Get message with its property argument
                // replaced. The monitor has only just started, so the age must fall between 0 and
                // 59 s.
                const int age = client.call(get, QDBus::Block, 10000)
                                    .arguments()
                                    .value(0)
                                    .value<QDBusVariant>()
                                    .variant()
                                    .toInt();
                EXPECT_GE(age, 0);
                EXPECT_LT(age, 60);
                // Every property of both classes by name, and AmbientT by its dispatch id.
                for (const AutomationClass &cls : ClarityIILibrary().classes) {
                    QDBusMessage all = QDBusMessage::createMethodCall(
                        name, QString::fromStdString(cls.objectPath),
                        QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("GetAll"));
                    all.setArguments({QString::fromStdString(cls.interfaceName)});
                    const QVariantMap values = qdbus_cast<QVariantMap>(
                        client.call(all, QDBus::Block, 10000).arguments().value(0));
                    // GetAll must list each property by name and no method. DataReady, for
                    // example, is a method, so it must be absent.
                    for (const AutomationMember &m : cls.members)
                        EXPECT_EQ(values.contains(QString::fromStdString(m.name)), !m.isMethod)
                            << cls.className << "." << m.name;
                }
                QDBusMessage invoke = QDBusMessage::createMethodCall(
                    name, QString::fromLatin1(c.path), QString::fromLatin1(c.interface),
                    QStringLiteral("Invoke"));
                // 207 is AmbientT's dispatch id in the newer class, even though AmbientT sits in
                // slot 32 there. The answer must match the 0.0 that Get gave.
                invoke.setArguments({207});
                EXPECT_EQ(client.call(invoke, QDBus::Block, 10000)
                              .arguments()
                              .value(0)
                              .value<QDBusVariant>()
                              .variant(),
                          QVariant(0.0));
            }
            ++activations;
            // The pid is taken while the client is still connected, so the monitor has not begun
            // to close.
            pid = observer.interface()->servicePid(name).value();
            ASSERT_NE(pid, 0u);
            m_pids.push_back(pid);
            // The one monitor owns all three names.
            for (const Case &other : cases)
                EXPECT_EQ(
                    observer.interface()->servicePid(QString::fromLatin1(other.busName)).value(),
                    pid);
        }
        // Closing the client's connection leaves the monitor with no client, which must make it
        // close and exit.
        PrivateSessionBus::disconnect(QStringLiteral("client"));
        // A zombie counts as gone, so the wait ends once the monitor has exited even if its parent
        // has not reaped it.
        EXPECT_TRUE(WaitUntil([&] { return processGone(pid); }, 60000)) << home.log();
        EXPECT_FALSE(observer.interface()->isServiceRegistered(name).value());
        // The close steps ran once per activation, before the exit, after the last client went.
        const std::string log = home.log();
        // After the second case, for example, each line must appear exactly twice: once for each
        // monitor so far.
        EXPECT_EQ(count(log, "Last automation object released: closing"), activations) << log;
        EXPECT_EQ(count(log, "Registry exit"), activations) << log;
        // Comparing the last occurrences checks that the latest monitor logged its closing line
        // before its exit line.
        EXPECT_LT(log.rfind("Last automation object released: closing"),
                  log.rfind("Registry exit"));
    }
    PrivateSessionBus::disconnect(QStringLiteral("observer"));
}

// A user registers the monitor for himself (no root), and a client's bus knows of no display
// (a session bus started without one, a service manager's): every bus name starts the monitor,
// which runs unseen and answers.
TEST_F(ActivatedServer, RegisteredPerUserEveryNameStartsTheMonitorWithoutADisplay) {
    const MonitorHome home("per-user-home");
    // Setting the display variables to empty strings, rather than leaving them out, overrides any
    // value inherited from the system environment.
    std::map<std::string, std::string> noDisplay = home.environment();
    noDisplay["QT_QPA_PLATFORM"] = "";
    noDisplay["DISPLAY"] = "";
    noDisplay["WAYLAND_DISPLAY"] = "";
    QProcessEnvironment registering = home.processEnvironment();
    for (const auto &[name, value] : noDisplay)
        registering.insert(QString::fromStdString(name), QString::fromStdString(value));
    QProcess reg;
    reg.setProcessEnvironment(registering);
    // Without --root, -regserver registers for the current user. The service files are then looked
    // for under XDG_DATA_HOME at /data/dbus-1/services.
    reg.start(QString::fromStdString(kMonitor), {QStringLiteral("-regserver")});
    ASSERT_TRUE(reg.waitForFinished(30000));
    ASSERT_EQ(reg.exitStatus(), QProcess::NormalExit) << reg.readAllStandardError().toStdString();
    ASSERT_EQ(reg.exitCode(), 0) << reg.readAllStandardError().toStdString();

    PrivateSessionBus bus(home.path("/data/dbus-1/services"), noDisplay);
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection observer = bus.connect(QStringLiteral("observer"));
    for (const std::string &busName : AutomationServer::busNames()) {
        SCOPED_TRACE(busName);
        const QString name = QString::fromStdString(busName);
        // Only the newer name maps to the VavuvArezovII class. The other two, including the older
        // prefix, map to VavuvArezov.
        const AutomationClass &cls = ClarityIILibrary().byClassName(
            busName == "ClarityII.VavuvArezovII" ? "VavuvArezovII" : "VavuvArezov");
        uint pid = 0;
        {
            QDBusConnection client = bus.connect(QStringLiteral("client"));
            QDBusMessage get = QDBusMessage::createMethodCall(
                name, QString::fromStdString(cls.objectPath),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get.setArguments(
                {QString::fromStdString(cls.interfaceName), QStringLiteral("AmbientT")});
            const QDBusMessage reply = client.call(get, QDBus::Block, 60000);
            // EXPECT rather than ASSERT, so a failing name does not stop the remaining names from
            // being tried.
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString() << "\n"
                << home.log();
            pid = observer.interface()->servicePid(name).value();
            // A pid of 0 means no owner was found, so there is nothing to record or wait for.
            if (pid != 0)
                m_pids.push_back(pid);
        }
        PrivateSessionBus::disconnect(QStringLiteral("client"));
        if (pid != 0) {
            EXPECT_TRUE(WaitUntil([&] { return processGone(pid); }, 60000)) << home.log();
        }
    }
    // One offscreen notice in the shared log is enough: at least one activated monitor must have
    // found no display.
    EXPECT_GE(count(home.log(), "No display: the window runs offscreen"), 1u) << home.log();
    PrivateSessionBus::disconnect(QStringLiteral("observer"));
}

TEST(MonitorSwitches, RegisterAndUnregisterThenExit) {
    const MonitorHome home("switch-home");
    QProcessEnvironment env = home.processEnvironment();
    // No bus: registering needs none, and no server may start.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QString::fromStdString("unix:path=" + home.path("/no-bus")));
    // Both paths sit below the monitor home: the registry text under the config folder, and the
    // per-user service folder under the data folder.
    const std::string classesRoot = home.path("/config/Brumacast/ClassesRoot.reg");
    const std::string services = home.path("/data/dbus-1/services/");

    struct Case {
        const char *argument;
        bool registered;
    } cases[] = {{"-regserver", true},
                 {"-UnRegServer", false},
                 {"/REGSERVER", true},
                 {"/unregserver", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        QProcess monitor;
        monitor.setProcessEnvironment(env);
        monitor.start(QString::fromStdString(kMonitor), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(monitor.waitForFinished(30000));
        EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(monitor.exitCode(), 0) << monitor.readAllStandardError().toStdString();

        // The keys are read again after every run, so each case sees only what its own switch left
        // behind.
        const RegistryKeys keys = ClassesRootFile(classesRoot).keys();
        struct stat st {};
        // A .service file must exist for every bus name exactly when the switch registered.
        for (const std::string &name : AutomationServer::busNames())
            EXPECT_EQ(::stat((services + name + ".service").c_str(), &st) == 0, c.registered)
                << name;
        EXPECT_EQ(keys.count("ClarityII.VavuvArezov"), c.registered ? 1u : 0u);
        if (c.registered) {
            EXPECT_EQ(keys.at("ClarityII.VavuvArezovII").at("ProgName"), "None");
            // The key's unnamed default value must hold the path of the monitor program that was
            // run.
            EXPECT_EQ(
                keys.at("CLSID\\{E6DEBF91-4036-4A0D-AE04-89B8C92E37ED}\\LocalServer32").at(""),
                kMonitor);
            // The older-prefix name is a bus name with a service file, yet it gets no class key.
            EXPECT_EQ(keys.count("Clarity.VavuvArezov"), 0u);
        } else {
            // Unregistering must remove every key, not just the class entries.
            EXPECT_TRUE(keys.empty());
        }
        // Gone before the single-instance check that comes ahead of the window.
        EXPECT_NE(::stat(home.path("/run/Brumac_810AZFR_.lock").c_str(), &st), 0);
    }
}

} // namespace
