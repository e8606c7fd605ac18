// The monitor's main block: the modules' start-up in their order, the single-instance check,
// the main window, the automation server and the message loop.
#include "monitor/ApplicationEvents.h"
#include "monitor/MainForm_Sky.h"
#include "monitor/PowerWiring.h"
#include "monitor/ProgramModules.h"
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
#include <optional>
#include <string>
#include <vector>

int main(int argc, char *argv[]) {
    MarkMainThread();
    // Past a file-size limit a write must fail with an error the save reports (EFBIG), not end
    // the monitor with every reading kept since the last save.
    std::signal(SIGXFSZ, SIG_IGN);
    // The application object first: module start-up may already show a message. It also
    // takes Qt's own options out of the command line.
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brumacast"));
    ProgramModules modules;

    std::vector<std::string> arguments;
    for (const QString &a : QApplication::arguments())
        arguments.push_back(a.toStdString());
    const AutomationSwitches switches = ParseAutomationSwitches(arguments);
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
        code = QApplication::exec();
        // Lists and uploads still running use the port, the locks and the log: they end
        // first, or the program leaves without tearing those down under them.
        if (!OutliveWorkerThreads(std::chrono::seconds(5))) {
            ReleaseSingleInstance();
            LeaveWithThreadsRunning(code);
        }
    }
    ReleaseSingleInstance();
    return code;
}
