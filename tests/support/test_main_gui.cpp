// Test main: an isolated home (documents, settings and runtime folders in a fresh temporary
// folder) and the monitor's application object rendered offscreen, before any test runs.
#include "model/Locks.h"
#include "monitor/ApplicationEvents.h"
#include "monitor/InterfaceLanguage.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
    MarkMainThread();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    IsolateTestHome();
    // The monitor's own application object: exceptions that reach the event loop go where the
    // program sends them.
    TApplication app(argc, argv);
    // The interface's translations as the build makes them (beside the monitor).
    SetTranslationFolder(QStringLiteral(BRUMACAST_BINARY_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
