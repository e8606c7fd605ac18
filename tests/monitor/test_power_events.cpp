// The system's power events from a logind stand-in (python3-dbusmock) on a private bus, the
// delay inhibitor's life, no bus at all, and the termination signals through the self-pipe.
#include "monitor/PowerEvents.h"
#include "monitor/TerminationSignals.h"

#include "tests/monitor/LogindStandIn.h"
#include "tests/sensorlink/LinkTestKit.h"
#include "tests/support/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <thread>

namespace {
using namespace linktest;
using namespace powertest;

class PowerEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        logsInTestFolder();
        if (!DbusmockAvailable())
            GTEST_SKIP() << "python3-dbusmock is not installed";
    }
};

TEST_F(PowerEventsTest, SleepAndWakeWithTheDelayInhibitorHeldAroundTheSteps) {
    LogindStandIn logind;
    ASSERT_TRUE(logind.ready);
    QDBusConnection system = logind.bus.connect(QStringLiteral("monitor-system"));
    {
        PowerEventSource source(system);
        ASSERT_TRUE(source.listening());
        ASSERT_TRUE(logind.waitInhibitors(1));
        EXPECT_EQ(logind.inhibitors().front(), "sleep:shutdown delay");
        ASSERT_TRUE(WaitUntil([&] { return source.inhibiting(); }));

        std::vector<std::string> seen;
        QObject::connect(&source, &PowerEventSource::suspending, [&] {
            // The steps run while the system still waits for us.
            seen.push_back(source.inhibiting() ? "held?" : "suspending");
            seen.push_back(logind.inhibitors().size() == 1 ? "still delayed" : "released early");
        });
        QObject::connect(&source, &PowerEventSource::resumed, [&] { seen.push_back("resumed"); });
        QObject::connect(&source, &PowerEventSource::shuttingDown,
                         [&] { seen.push_back("shutting down"); });

        logind.emitSignal(QStringLiteral("PrepareForSleep"), true);
        ASSERT_TRUE(WaitUntil([&] { return seen.size() >= 2; }));
        EXPECT_TRUE(logind.waitInhibitors(0)); // let go once the steps have run

        logind.emitSignal(QStringLiteral("PrepareForSleep"), false);
        ASSERT_TRUE(WaitUntil([&] { return seen.size() >= 3; }));
        EXPECT_TRUE(logind.waitInhibitors(1)); // taken again for the next sleep

        logind.emitSignal(QStringLiteral("PrepareForShutdown"), true);
        ASSERT_TRUE(WaitUntil([&] { return seen.size() >= 4; }));
        EXPECT_TRUE(logind.waitInhibitors(0));
        EXPECT_EQ(seen, (std::vector<std::string>{"suspending", "still delayed", "resumed",
                                                  "shutting down"}));
    }
    PrivateSessionBus::disconnect(QStringLiteral("monitor-system"));
}

TEST(PowerEventsWithoutBus, NoSystemBusLogsOneLineAndCarriesOn) {
    logsInTestFolder();
    QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/brumacast-bus"), QStringLiteral("no-bus"));
    PowerEventSource source(none);
    EXPECT_FALSE(source.listening());
    EXPECT_FALSE(source.inhibiting());
    const std::string log = todaysLog();
    EXPECT_NE(log.find("No system bus"), std::string::npos);
    EXPECT_EQ(log.find("No system bus", log.find("No system bus") + 1), std::string::npos);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

TEST(TerminationSignalsTest, SignalsArriveInTheMainThreadAndTheOldHandlersComeBack) {
    logsInTestFolder();
    struct sigaction before {};
    ::sigaction(SIGHUP, nullptr, &before);
    {
        TerminationSignals handlers;
        ASSERT_TRUE(handlers.installed());
        std::vector<int> received;
        QObject::connect(&handlers, &TerminationSignals::received, [&](int number) {
            EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
            received.push_back(number);
        });
        // From another thread, as the kernel may pick any. The sender blocks the signal itself so
        // it is delivered to a thread that goes on: under ThreadSanitizer a signal taken by a
        // thread that ends at once can be dropped before its handler runs.
        std::thread([] {
            sigset_t terminate;
            sigemptyset(&terminate);
            sigaddset(&terminate, SIGTERM);
            ::pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
            ::kill(::getpid(), SIGTERM);
        }).join();
        ::raise(SIGHUP);
        ::raise(SIGINT);
        ASSERT_TRUE(WaitUntil([&] { return received.size() == 3; }));
        std::sort(received.begin(), received.end());
        EXPECT_EQ(received, (std::vector<int>{SIGHUP, SIGINT, SIGTERM}));
        EXPECT_NE(todaysLog().find("Received SIGTERM"), std::string::npos);
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
