// Test main: an isolated home (documents, settings and runtime folders in a fresh temporary
// folder) and a QApplication rendered offscreen, before any test runs.
#include "model/Locks.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
    MarkMainThread();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    IsolateTestHome();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
