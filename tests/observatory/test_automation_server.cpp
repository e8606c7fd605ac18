// The automation server on a real private bus, called as an observatory client calls it.
#include "model/AutomationState.h"
#include "model/Folders.h"
#include "observatory/AutomationLibrary.h"
#include "observatory/AutomationServer.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestHome.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

// The standard properties interface, through which Get, GetAll and Set reach the server.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QString qs(const std::string &s) {
    return QString::fromStdString(s);
}

// Each helper looks its class up in the library by class name on every call.
const AutomationClass &classII() {
    return ClarityIILibrary().byClassName("VavuvArezovII");
}
const AutomationClass &classI() {
    return ClarityIILibrary().byClassName("VavuvArezov");
}

// Distinct values in every field, so a getter wired to the wrong field shows.
void fillRecords() {
    // Records are first reset to start-up values, then every field the tests read is overwritten.
    VavuvarezovVarsInit();
    auto &d = ClarityIIData;
    d.CloudCondition = 2;
    d.WindCondition = 3;
    d.RainCondition = 1;
    d.DayCondition = 2;
    d.RelSkyT = -21.5;
    d.AmbientT = 7.25;
    d.SensorT = 9.5;
    d.Wind = 14.4;
    d.WindDir = 247.5;
    d.HumidityPercent = 81.5;
    d.DewPointT = 4.25;
    d.DayLightV = 17;
    d.WetF = 0x80; // any non-zero byte is true
    d.RainF = 1;
    d.Mph = 0;
    d.HeaterPercent = 35;
    d.CloudyThreshT = -20;
    d.VCloudyThreshT = -7;
    d.WindyThreshSpeed = 5;
    d.VWindyThreshSpeed = 15;
    d.DayThreshV = 1.5;
    d.VDayThreshV = 2.5;
    d.RainThreshV = -3;
    d.WetThreshV = -300;
    d.WindUnits = 2;
    d.RoofCloseRequested = 1;
    d.Fahrenheit = 0;
    d.MagnitudeSec = 20.75;
    // Good data 100 s ago for the newer record and 50 s ago for the older one. The type test
    // expects SecondsSinceGoodData within those numbers plus 5 s.
    d.LastGoodData = Now() - 100 * OneSecond;
    auto &c = ClarityData;
    c.SkyCondition = 3;
    c.RelSkyT = -19.5;
    c.AmbientT = 6.5;
    c.SensorT = 8.75;
    c.WetF = WordBoolTrue;
    c.HeatingF = 0;
    c.HeaterPercent = 33;
    c.CloudyThreshT = -21;
    c.VCloudyThreshT = -8;
    c.Fahrenheit = 0;
    c.LastGoodData = Now() - 50 * OneSecond;
}

// SecondsSinceGoodData has no entry because it changes with time. ClarityIIVersion and
// FirmwareVersion are not set by fillRecords, so their values must come from the reset or from the
// server.
const std::map<std::string, QVariant> kExpectedII = {
    {"ClarityIIVersion", QStringLiteral("v1.56")},
    {"FirmwareVersion", 257},
    {"CloudCondition", 2},
    {"WindCondition", 3},
    {"DayCondition", 2},
    {"RelSkyT", -21.5},
    {"SensorT", 9.5},
    {"Wind", 14.4},
    {"HumidityPercent", 81.5},
    {"DewPointT", 4.25},
    {"RainCondition", 1},
    {"DayLightV", 17},
    {"RainF", true},
    {"WetF", true},
    {"HeaterPercent", 35.0},
    {"CloudyThreshT", -20.0},
    {"VCloudyThreshT", -7.0},
    {"WindyThreshSpeed", 5.0},
    {"VWindyThreshSpeed", 15.0},
    {"DayThreshV", 1.5},
    {"VDayThreshV", 2.5},
    {"RainThreshV", -3},
    {"WetThreshV", -300},
    {"Fahrenheit", false},
    {"WindUnits", 2},
    {"Mph", false},
    {"RoofCloseRequested", true},
    {"MagnitudeSec", 20.75},
    {"AmbientT", 7.25},
    {"WindDir", 247.5},
};

// Like the newer map, this leaves out SecondsSinceGoodData, which is checked as a range instead.
const std::map<std::string, QVariant> kExpectedI = {
    {"SkyCondition", 3},     {"RelSkyT", -19.5},       {"AmbientT", 6.5},
    {"SensorT", 8.75},       {"WetF", true},           {"HeatingF", false},
    {"HeaterPercent", 33.0}, {"CloudyThreshT", -21.0}, {"VCloudyThreshT", -8.0},
    {"Fahrenheit", false},
};

class AutomationServerOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Log output goes to a fresh folder per test, set before anything can log.
        LogPath = MakeTestFolder("logs") + "/";
        ASSERT_TRUE(m_bus.isRunning());
        m_serverBus = m_bus.connect(QStringLiteral("server"));
        m_client = m_bus.connect(QStringLiteral("client"));
        ASSERT_TRUE(m_serverBus.isConnected() && m_client.isConnected());
        // The records are filled after both connections exist and before any test starts its
        // server.
        fillRecords();
    }
    // The server is destroyed before its connection is closed. Disconnecting "other" is harmless
    // when a test never opened it.
    void TearDown() override {
        m_server.reset();
        PrivateSessionBus::disconnect(QStringLiteral("server"));
        PrivateSessionBus::disconnect(QStringLiteral("client"));
        PrivateSessionBus::disconnect(QStringLiteral("other"));
    }
    // The ASSERT inside this helper ends only the helper on failure, not the calling test.
    void startServer(bool activated = false) {
        m_server = std::make_unique<AutomationServer>(m_serverBus);
        ASSERT_TRUE(m_server->start(activated));
    }
    // Calls go by default from the fixture's client to the newer bus name. busName and from let a
    // test use another name or another connection.
    QDBusMessage call(const AutomationClass &cls, const QString &interface, const QString &member,
                      const QList<QVariant> &args = {},
                      const QString &busName = QStringLiteral("ClarityII.VavuvArezovII"),
                      const QDBusConnection *from = nullptr) {
        QDBusMessage m =
            QDBusMessage::createMethodCall(busName, qs(cls.objectPath), interface, member);
        m.setArguments(args);
        return CallAndWait(from != nullptr ? *from : m_client, m);
    }
    // Reads one property through Properties.Get and unwraps the variant. On an error reply the
    // EXPECT fails and an invalid QVariant comes back.
    QVariant property(const AutomationClass &cls, const std::string &name,
                      const QString &busName = QStringLiteral("ClarityII.VavuvArezovII"),
                      const QDBusConnection *from = nullptr) {
        const QDBusMessage reply = call(cls, kProperties, QStringLiteral("Get"),
                                        {qs(cls.interfaceName), qs(name)}, busName, from);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << name << " " << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    // The dispatch id is the only argument. The optional reply lets a caller inspect an error that
    // the returned variant would hide.
    QVariant invoke(const AutomationClass &cls, int dispId, QDBusMessage *reply = nullptr) {
        const QDBusMessage r = call(cls, qs(cls.interfaceName), QStringLiteral("Invoke"), {dispId});
        if (reply != nullptr)
            *reply = r;
        return r.arguments().value(0).value<QDBusVariant>().variant();
    }

    PrivateSessionBus m_bus;
    // QDBusConnection has no default constructor, so both connections start with an empty name
    // until SetUp assigns them.
    QDBusConnection m_serverBus{QString()};
    QDBusConnection m_client{QString()};
    std::unique_ptr<AutomationServer> m_server;
};

TEST_F(AutomationServerOnBus, EveryPropertyByNameWithItsType) {
    startServer();
    struct Side {
        const AutomationClass &cls;
        const std::map<std::string, QVariant> &expected;
        int secondsSinceGood;
    } sides[] = {{classII(), kExpectedII, 100}, {classI(), kExpectedI, 50}};
    for (const Side &side : sides) {
        int properties = 0;
        for (const AutomationMember &m : side.cls.members) {
            if (m.isMethod)
                continue;
            ++properties;
            const QVariant value = property(side.cls, m.name);
            // The returned value's own type must map to the member's signature. A double, for
            // example, must come back as "d", not as an integer.
            const char *signature = QDBusMetaType::typeToSignature(value.metaType());
            EXPECT_STREQ(signature, m.signature.c_str()) << m.name;
            if (m.name == "SecondsSinceGoodData") {
                EXPECT_GE(value.toInt(), side.secondsSinceGood);
                EXPECT_LE(value.toInt(), side.secondsSinceGood + 5);
                continue;
            }
            ASSERT_TRUE(side.expected.count(m.name)) << m.name;
            EXPECT_EQ(value, side.expected.at(m.name)) << side.cls.className << "." << m.name;
        }
        // Every expected value was served under its name.
        EXPECT_EQ(properties, static_cast<int>(side.expected.size()) + 1);

        const QDBusMessage all =
            call(side.cls, kProperties, QStringLiteral("GetAll"), {qs(side.cls.interfaceName)});
        // GetAll must return exactly as many entries as were read one by one.
        EXPECT_EQ(qdbus_cast<QVariantMap>(all.arguments().value(0)).size(), properties);
    }
}

TEST_F(AutomationServerOnBus, InvokeAnswersByDispatchId) {
    startServer();
    struct Case {
        const AutomationClass &cls;
        int dispId;
        QVariant expected;
    } cases[] = {
        {classII(), 207, 7.25},  // AmbientT keeps its id although it stands last but one
        {classII(), 206, -21.5}, // RelSkyT
        {classII(), 233, 247.5}, // WindDir
        {classII(), 230, true},  // DataReady
        {classII(), 231, false}, // RoofClose
        {classI(), 203, 6.5},    // AmbientT of the older class
        {classI(), 207, 33.0},   // HeaterPercent
    };
    for (const Case &c : cases)
        EXPECT_EQ(invoke(c.cls, c.dispId), c.expected) << c.cls.className << " " << c.dispId;
    // AmbientT keeps dispatch id 207 even though it sits in slot 32.
    EXPECT_EQ(classII().memberByName("AmbientT")->slot, 32);

    QDBusMessage reply;
    // An id in neither table must come back as a named error, not as a value.
    invoke(classII(), 999, &reply);
    EXPECT_EQ(reply.errorName(), QStringLiteral("ClarityII.Error.MemberNotFound"));
}

TEST_F(AutomationServerOnBus, DataReadyAndRoofCloseOnlyReport) {
    // Records are reset to their start-up values here, replacing what SetUp filled.
    VavuvarezovVarsInit(); // before the first reading
    startServer();
    const TClarityIIData beforeII = ClarityIIData;
    const TClarityData before = ClarityData;
    // Three rounds show that repeated calls keep answering the same and still leave the records
    // alone.
    for (int i = 0; i < 3; ++i) {
        const QDBusMessage roof =
            call(classII(), qs(classII().interfaceName), QStringLiteral("RoofClose"));
        EXPECT_EQ(roof.arguments().value(0), QVariant(false));
        const QDBusMessage ready =
            call(classII(), qs(classII().interfaceName), QStringLiteral("DataReady"));
        EXPECT_EQ(ready.arguments().value(0), QVariant(true));
    }
    // memcmp compares the whole records byte by byte, so any write by these methods shows.
    EXPECT_EQ(std::memcmp(&beforeII, &ClarityIIData, sizeof beforeII), 0);
    EXPECT_EQ(std::memcmp(&before, &ClarityData, sizeof before), 0);
}

// Nothing updates LastGoodData here, so the reported age must rise within WaitUntil's default
// wait.
TEST_F(AutomationServerOnBus, SecondsSinceGoodDataGrowsWithoutReadings) {
    startServer();
    for (const AutomationClass *cls : {&classII(), &classI()}) {
        const int first = property(*cls, "SecondsSinceGoodData").toInt();
        int latest = first;
        EXPECT_TRUE(WaitUntil([&] {
            latest = property(*cls, "SecondsSinceGoodData").toInt();
            return latest > first;
        }));
        // The getter keeps what it answered in the record.
        const int stored = cls == &classII() ? ClarityIIData.SecondsSinceGoodData
                                             : ClarityData.SecondsSinceGoodData;
        // After the wait, the record must hold the last value the getter answered.
        EXPECT_EQ(stored, latest);
    }
}

TEST_F(AutomationServerOnBus, PropertiesAreReadOnlyAndUnknownNamesFail) {
    startServer();
    // The Set is rejected, and AmbientT keeps the 7.25 that fillRecords gave it.
    const QDBusMessage set = call(classII(), kProperties, QStringLiteral("Set"),
                                  {qs(classII().interfaceName), QStringLiteral("AmbientT"),
                                   QVariant::fromValue(QDBusVariant(1.0))});
    EXPECT_EQ(set.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(ClarityIIData.AmbientT, 7.25);
    // WindDir exists only in the newer class, so asking the older interface for it must fail.
    const QDBusMessage unknown = call(classI(), kProperties, QStringLiteral("Get"),
                                      {qs(classI().interfaceName), QStringLiteral("WindDir")});
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
}

TEST_F(AutomationServerOnBus, IntrospectionCarriesTheLibraryDescription) {
    startServer();
    const QDBusMessage reply =
        call(classII(), QStringLiteral("org.freedesktop.DBus.Introspectable"),
             QStringLiteral("Introspect"));
    const std::string xml = reply.arguments().value(0).toString().toStdString();
    // The reply must contain the class's whole introspection text and the library identifier.
    EXPECT_NE(xml.find(classII().introspection), std::string::npos);
    EXPECT_NE(xml.find("{D13A72A8-CD35-4194-A17D-F5E2F13EFA8D}"), std::string::npos);
    EXPECT_EQ(ClarityIILibrary().version, "8.0");
    EXPECT_EQ(classII().classGuid, "{E6DEBF91-4036-4A0D-AE04-89B8C92E37ED}");
    EXPECT_EQ(classI().classGuid, "{782C0A2F-CC19-45DD-AB47-3E71E8C55A4D}");
}

TEST_F(AutomationServerOnBus, ObjectsLiveUntilReleasedOrTheClientLeaves) {
    // Each pass builds a new server and destroys it at the end, so the counts start over.
    for (const bool activated : {false, true}) {
        SCOPED_TRACE(activated ? "started by activation" : "started by the user");
        startServer(activated);
        int ends = 0, lastReleases = 0;
        m_server->setCloseHook([&] { ++ends; });
        QObject::connect(m_server.get(), &AutomationServer::lastObjectReleased,
                         [&] { ++lastReleases; });
        {
            // The second client's connection closes with this block.
            QDBusConnection other = m_bus.connect(QStringLiteral("other"));

            // Two reads from one client on one path share one object. The other connection then
            // adds one object per path it touches, making 3.
            property(classII(), "AmbientT");
            property(classII(), "WindDir"); // the same object again
            EXPECT_EQ(m_server->objectCount(), 1);
            property(classI(), "AmbientT", QStringLiteral("Clarity.VavuvArezov"), &other);
            call(classII(), qs(classII().interfaceName), QStringLiteral("DataReady"), {},
                 QStringLiteral("ClarityII.VavuvArezov"), &other);
            EXPECT_EQ(m_server->objectCount(), 3);

            // Release drops only the object of the connection that sent it, so 2 remain.
            call(classII(), qs(classII().interfaceName), QStringLiteral("Release"));
            EXPECT_EQ(m_server->objectCount(), 2);
            EXPECT_TRUE(m_server->objectsAlive());
        }
        // Closing the other connection must drop both of its objects without any Release.
        PrivateSessionBus::disconnect(QStringLiteral("other"));
        EXPECT_TRUE(WaitUntil([&] { return !m_server->objectsAlive(); }));
        // When activated, both the signal and the close hook must fire, so the wait needs a total
        // of 2. Otherwise the signal alone, 1, is enough.
        EXPECT_TRUE(WaitUntil([&] { return ends + lastReleases >= (activated ? 2 : 1); }, 2000));
        EXPECT_EQ(lastReleases, 1);
        // The close hook runs only for a server started by activation.
        EXPECT_EQ(ends, activated ? 1 : 0);
        m_server.reset();
    }
}

TEST_F(AutomationServerOnBus, SecondInstanceCarriesOnWithoutTheNames) {
    startServer();
    QDBusConnection other = m_bus.connect(QStringLiteral("other"));
    AutomationServer second(other);
    // start fails on a second connection because the names are taken. It must not take them over.
    EXPECT_FALSE(second.start(false));
    for (const std::string &name : AutomationServer::busNames())
        EXPECT_EQ(m_client.interface()->serviceOwner(qs(name)).value(), m_serverBus.baseService());
    // The first server still answers.
    EXPECT_EQ(property(classII(), "AmbientT"), QVariant(7.25));
}

} // namespace
