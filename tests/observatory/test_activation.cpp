// The server as a program: activation by each bus name, exit after the last client, and the
// registration switches. BrumacastAutomationStub starts the server as the monitor's main block
// does; it stands in for the monitor here.
#include "observatory/AutomationSwitches.h"
#include "observatory/ClassRegistration.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestHome.h"

#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

const std::string kBinaryDir = BRUMACAST_BINARY_DIR;
const std::string kServerProgram = kBinaryDir + "/BrumacastAutomationStub";

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool copyProgram(const std::string &from, const std::string &to) {
    return QFile::copy(QString::fromStdString(from), QString::fromStdString(to)) &&
           ::chmod(to.c_str(), 0755) == 0;
}

// Gone, or a zombie waiting for its parent.
bool processGone(uint pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return stat.empty() ||
           (close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z');
}

TEST(AutomationSwitchesParse, WholeArgumentAfterDashOrSlashAnyCase) {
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
        EXPECT_EQ(s.regServer, c.reg) << c.args.back();
        EXPECT_EQ(s.unregServer, c.unreg) << c.args.back();
        EXPECT_EQ(s.startedByActivation(), c.activation) << c.args.back();
    }
}

class ActivatedServer : public ::testing::Test {
protected:
    void TearDown() override {
        for (uint pid : m_pids)
            if (!processGone(pid))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    std::vector<uint> m_pids;
};

TEST_F(ActivatedServer, EachNameActivatesTheServerWhichEndsAfterItsLastClient) {
    // The tool and the monitor in a folder whose name holds a blank and a quote.
    const std::string base = MakeTestFolder("activation");
    const std::string toolFolder = base + "/outil d'essai";
    ASSERT_EQ(::mkdir(toolFolder.c_str(), 0755), 0);
    ASSERT_TRUE(copyProgram(kBinaryDir + "/BrumacastReg", toolFolder + "/BrumacastReg"));
    ASSERT_TRUE(copyProgram(kServerProgram, toolFolder + "/Brumacast"));

    QProcess tool;
    tool.start(QString::fromStdString(toolFolder + "/BrumacastReg"),
               {QString::fromStdString("--root=" + base + "/root")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const std::string closeMark = base + "/close-steps.txt";
    PrivateSessionBus bus(RegistrationTargetFor(true, base + "/root").serviceFolder,
                          {{"BRUMACAST_STUB_CLOSE_MARK", closeMark},
                           {"BRUMACAST_STUB_LOGS", MakeTestFolder("logs") + "/"}});
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection observer = bus.connect(QStringLiteral("observer"));

    struct Case {
        const char *busName;
        const char *path;
        const char *interface;
    } cases[] = {
        {"ClarityII.VavuvArezovII", "/VavuvArezovII", "ClarityII.IVavuvArezovII"},
        {"ClarityII.VavuvArezov", "/VavuvArezov", "ClarityII.IVavuvArezov"},
        {"Clarity.VavuvArezov", "/VavuvArezov", "ClarityII.IVavuvArezov"},
    };
    int activations = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.busName);
        const QString name = QString::fromLatin1(c.busName);
        ASSERT_FALSE(observer.interface()->isServiceRegistered(name).value());
        uint pid = 0;
        {
            QDBusConnection client = bus.connect(QStringLiteral("client"));
            QDBusMessage get = QDBusMessage::createMethodCall(
                name, QString::fromLatin1(c.path),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get.setArguments({QString::fromLatin1(c.interface), QStringLiteral("AmbientT")});
            const QDBusMessage reply = client.call(get, QDBus::Block, 30000);
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString();
            EXPECT_EQ(reply.arguments().value(0).value<QDBusVariant>().variant(), QVariant(0.0));
            ++activations;
            pid = observer.interface()->servicePid(name).value();
            ASSERT_NE(pid, 0u);
            m_pids.push_back(pid);
            // The one server owns all three names.
            for (const Case &other : cases)
                EXPECT_EQ(
                    observer.interface()->servicePid(QString::fromLatin1(other.busName)).value(),
                    pid);
        }
        PrivateSessionBus::disconnect(QStringLiteral("client"));
        EXPECT_TRUE(WaitUntil([&] { return processGone(pid); }, 30000));
        EXPECT_FALSE(observer.interface()->isServiceRegistered(name).value());
        // The close steps ran once per activation, before the exit.
        std::string expected;
        for (int i = 0; i < activations; ++i)
            expected += "close steps\n";
        EXPECT_EQ(readFile(closeMark), expected);
    }
    PrivateSessionBus::disconnect(QStringLiteral("observer"));
}

TEST(MonitorSwitches, RegisterAndUnregisterThenExit) {
    const std::string home = MakeTestFolder("switch-home");
    const std::string config = home + "/.config";
    const std::string data = home + "/.local/share";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data));
    // No bus: registering needs none, and no server may start.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QString::fromStdString("unix:path=" + home + "/no-bus"));
    const std::string classesRoot = config + "/Brumacast/ClassesRoot.reg";
    const std::string services = data + "/dbus-1/services/";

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
        monitor.start(QString::fromStdString(kServerProgram), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(monitor.waitForFinished(30000));
        EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(monitor.exitCode(), 0) << monitor.readAllStandardError().toStdString();

        const RegistryKeys keys = ClassesRootFile(classesRoot).keys();
        struct stat st {};
        const bool serviceFile =
            ::stat((services + "ClarityII.VavuvArezovII.service").c_str(), &st) == 0;
        EXPECT_EQ(serviceFile, c.registered);
        EXPECT_EQ(keys.count("ClarityII.VavuvArezov"), c.registered ? 1u : 0u);
        if (c.registered) {
            EXPECT_EQ(keys.at("ClarityII.VavuvArezovII").at("ProgName"), "None");
            EXPECT_EQ(
                keys.at("CLSID\\{E6DEBF91-4036-4A0D-AE04-89B8C92E37ED}\\LocalServer32").at(""),
                kServerProgram);
            EXPECT_EQ(keys.count("Clarity.VavuvArezov"), 0u);
        } else {
            EXPECT_TRUE(keys.empty());
        }
    }
}

} // namespace
