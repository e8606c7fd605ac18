// The monitor's main block: the modules' start-up in their order, the single-instance check,
// the main window, the automation server and the message loop.
#include "monitor/ApplicationEvents.h"
#include "monitor/DisplayConnection.h"
#include "monitor/MainForm_Sky.h"
#include "monitor/PowerWiring.h"
#include "monitor/ProgramModules.h"
#include "monitor/ShutdownCoordinator.h"
#include "monitor/TerminationSignals.h"
#include "monitor/ThreadsAtExit.h"

#include "model/Locks.h"
#include "model/Log.h"
#include "model/SingleInstance.h"
#include "model/UserPrompts.h"
#include "observatory/AutomationServer.h"
#include "observatory/AutomationSwitches.h"
#include "observatory/ClassRegistration.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPointer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Started by the bus for a client, or only to register or unregister the classes: nobody
// needs to see a window. Without a display to show one on (a session bus that knows of none,
// a service manager's, a shell over ssh), Qt would abort before anything else runs: the
// monitor runs offscreen instead. True when it does.
bool runOffscreenWithoutDisplay(const AutomationSwitches &switches) {
    if (!switches.startedByActivation() && !switches.regServer && !switches.unregServer)
        return false;
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || XDisplayReachable())
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

// The display went away under the window: the close that ends a session, then the end with
// status 0. Runs inside Qt's exit(), in the main thread, and never returns.
[[noreturn]] void closeAfterDisplayLoss(ShutdownCoordinator &shutdown) {
    LogMessage("The display is gone (its X server ended): closing as at the end of the session");
    // Serving the event loop now would end the program again: from here on the main thread's
    // waits only wait.
    std::thread([] { MarkMainThread(); }).join();
    // A close that cannot end (a lock held further down this stack) must not keep the program
    // for ever.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        LogMessage("The close after the display went away did not end within 60 s: leaving");
        std::_Exit(1);
    }).detach();
    shutdown.logOffWithoutEventLoop("display gone");
    if (!OutliveWorkerThreads(std::chrono::seconds(5))) {
        ReleaseSingleInstance();
        LeaveWithThreadsRunning(0);
    }
    LogMessage("Application closed");
    LogMessage("");
    ReleaseSingleInstance();
    // The window and the application cannot be taken down without their display.
    std::_Exit(0);
}

} // namespace

int main(int argc, char *argv[]) {
    MarkMainThread();
    // Past a file-size limit a write must fail with an error the save reports (EFBIG), not end
    // the monitor with every reading kept since the last save.
    std::signal(SIGXFSZ, SIG_IGN);
    const AutomationSwitches switches =
        ParseAutomationSwitches(std::vector<std::string>(argv, argv + argc));
    const bool offscreen = runOffscreenWithoutDisplay(switches);
    // The application object first: module start-up may already show a message. It also
    // takes Qt's own options out of the command line.
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brumacast"));
    ProgramModules modules;
    if (offscreen)
        LogMessage("No display: the window runs offscreen");

    int exitCode = 0;
    if (HandleServerRegistrationSwitch(switches, exitCode))
        return exitCode;

    QPointer<QWidget> mainWindow;
    SingleInstanceCallbacks instance;
    instance.raiseWindow = [&mainWindow] {
        if (mainWindow) {
            mainWindow->showNormal();
            mainWindow->raise();
            mainWindow->activateWindow();
        }
    };
    try {
        if (!CheckSingleInstance(instance))
            return 0;
    } catch (const std::exception &e) {
        // No way to tell whether another instance runs: the program ends, saying why rather
        // than aborting where nobody sees it.
        LogMessage(e.what());
        ShowUserMessage(e.what());
        return 1;
    }

    // Made once the window shows (its bus connection and names wait on the bus daemon's
    // answers), before the message loop serves a call; it outlives the window.
    std::optional<AutomationServer> server;
    // A termination signal while the window is being made (the session ending just after the
    // start) waits until the window can close, then closes it the usual way.
    TerminationSignals terminationSignals;
    terminationSignals.hold();
    int code = 0;
    {
        TMainForm_Sky window(QApplication::arguments());
        mainWindow = &window;
        window.show();
        server.emplace(QDBusConnection::sessionBus());
        server->start(switches.startedByActivation());
        PowerWiring power(window.shutdown(), &window, QDBusConnection::systemBus(), &*server,
                          terminationSignals);
        terminationSignals.release();
        WatchDisplayLossAtExit([&window] { closeAfterDisplayLoss(window.shutdown()); });
        code = QApplication::exec();
        // Lists and uploads still running use the port, the locks and the log: they end
        // first, or the program leaves without tearing those down under them.
        if (!OutliveWorkerThreads(std::chrono::seconds(5))) {
            ReleaseSingleInstance();
            LeaveWithThreadsRunning(code);
        }
        // Nothing serves the event loop from here on.
        StopWatchingDisplayLoss();
    }
    ReleaseSingleInstance();
    return code;
}
