// Every test of this program reaches the session bus through a private one that runs a keyring
// of its own (or, with BRUMACAST_TEST_WITHOUT_KEYRING set, none): nothing here can reach the
// keyring of the user running the tests.
#include "tests/webpublish/KeyringEnvironment.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/PrivateSessionBus.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

namespace {

const char *const kWithoutKeyring = "BRUMACAST_TEST_WITHOUT_KEYRING";

class KeyringEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        std::string address;
        if (RunsWithoutKeyring()) {
            m_bare = std::make_unique<PrivateSessionBus>();
            address = m_bare->address();
        } else {
            m_keyring = std::make_unique<KeyringSession>();
            if (m_keyring->isRunning())
                address = m_keyring->busAddress();
        }
        // Without it, point at no bus at all rather than at the user's.
        setenv("DBUS_SESSION_BUS_ADDRESS",
               address.empty() ? "unix:path=/nonexistent/brumacast-no-bus" : address.c_str(), 1);
        ASSERT_FALSE(address.empty()) << "no private session bus or keyring for the tests";
    }
    void TearDown() override {
        m_keyring.reset();
        m_bare.reset();
    }

private:
    std::unique_ptr<KeyringSession> m_keyring;
    std::unique_ptr<PrivateSessionBus> m_bare;
};

[[maybe_unused]] ::testing::Environment *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new KeyringEnvironment);

} // namespace

bool RunsWithoutKeyring() {
    return std::getenv(kWithoutKeyring) != nullptr;
}

std::string RunThisTestWithoutKeyring() {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    // The copy sets up a bus of its own before anything reaches one.
    ChildProgram child;
    if (!child.start(
            self, {"--gtest_filter=" + std::string(test->test_suite_name()) + "." + test->name()},
            {{kWithoutKeyring, "1"}}, ChildProgram::Errors::Merged))
        return "the test did not start: " + child.error();
    const std::string output = child.readRest(60000);
    if (!child.waitForEnd(1000))
        child.stop();
    if (child.exitCode() != 0 || output.find("[  PASSED  ] 1 test") == std::string::npos)
        return output.empty() ? "the test did not run" : output;
    return {};
}
