// Test main: an isolated home (documents, settings and runtime folders in a fresh temporary
// folder) and the monitor's application object rendered offscreen, before any test runs; the
// home goes at the end, also when a test fails, crashes or is killed.
#include "model/Locks.h"
#include "monitor/ApplicationEvents.h"
#include "monitor/InterfaceLanguage.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// BRUMACAST_TEST_HOME_PROBE=fail|crash|hang: instead of running the tests, start a program
// that keeps writing into the home, making its folder again (as a monitor a test started
// does), print the home's path and that program's pid, wait for a line on the standard input,
// and end as a failing, crashing or hanging test would (the clean-up's own test).
bool RunHomeProbe() {
    const char *mode = std::getenv("BRUMACAST_TEST_HOME_PROBE");
    if (mode == nullptr)
        return false;
    const std::string home = TestHomePath();
    char *const writer[] = {
        const_cast<char *>("sh"), const_cast<char *>("-c"),
        const_cast<char *>("while :; do mkdir -p \"$HOME/logs\"; echo x >> \"$HOME/logs/day\"; "
                           "sleep 0.05; done"),
        nullptr};
    pid_t writerPid = -1;
    if (::posix_spawnp(&writerPid, "sh", nullptr, nullptr, writer, environ) != 0)
        writerPid = -1;
    std::printf("%s\n%d\n", home.c_str(), static_cast<int>(writerPid));
    std::fflush(stdout);
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    }
    if (std::strcmp(mode, "crash") == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::abort();
    }
    if (std::strcmp(mode, "hang") == 0)
        for (;;)
            ::pause();
    std::exit(1);
}

} // namespace

int main(int argc, char **argv) {
    MarkMainThread();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    IsolateTestHome();
    RunHomeProbe();
    int result = 0;
    {
        // The monitor's own application object: exceptions that reach the event loop go where
        // the program sends them.
        TApplication app(argc, argv);
        // The interface's translations as the build makes them (beside the monitor).
        SetTranslationFolder(QStringLiteral(BRUMACAST_BINARY_DIR));
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    RemoveTestHome();
    return result;
}
