// The automation server started exactly as the monitor's main block starts it, without the
// window: activation tests run it in place of the monitor. Its close hook appends a line to
// $BRUMACAST_STUB_CLOSE_MARK, so a test sees that the close steps ran before the exit.
#include "model/AutomationState.h"
#include "model/Folders.h"
#include "model/Locks.h"
#include "model/Records.h"
#include "observatory/AutomationServer.h"
#include "observatory/AutomationSwitches.h"
#include "observatory/ClassRegistration.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdlib>
#include <fstream>

int main(int argc, char *argv[]) {
    MarkMainThread();
    const AutomationSwitches switches =
        ParseAutomationSwitches(std::vector<std::string>(argv, argv + argc));
    if (const char *logs = std::getenv("BRUMACAST_STUB_LOGS"))
        LogPath = logs;
    int exitCode = 0;
    if (HandleServerRegistrationSwitch(switches, exitCode))
        return exitCode;

    QCoreApplication app(argc, argv);
    DataDeclaraInit();
    VavuvarezovVarsInit();
    AutomationServer server(QDBusConnection::sessionBus());
    server.setCloseHook([] {
        if (const char *mark = std::getenv("BRUMACAST_STUB_CLOSE_MARK"))
            std::ofstream(mark, std::ios::app) << "close steps\n";
        QCoreApplication::quit();
    });
    server.start(switches.startedByActivation());
    exitCode = app.exec();
    DataDeclaraExit();
    return exitCode;
}
