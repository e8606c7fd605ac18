// The registration tool's main block.
#include "model/AutomationState.h"
#include "model/Locks.h"
#include "model/ModuleStartup.h"
#include "observatory/ClassRegistration.h"
#include "sensorlink/SensorOrders.h"

#include <QCoreApplication>

#include <iostream>
#include <unistd.h>

int main(int argc, char *argv[]) {
    MarkMainThread();
    QCoreApplication app(argc, argv);
    // Run as root (its usual way), the tool must not make folders or move files in the
    // documents of whoever's home it finds: the user folders' start-up is left out then.
    const bool withUserFolders = ::geteuid() != 0;
    // The modules in the monitor's order: conversions, folders, logging, records, then the
    // automation state and the sensor link.
    ModelModulesInit(withUserFolders);
    VavuvarezovVarsInit();
    InstallSensorOrders();
    const int exitCode =
        RunRegistrationTool(std::vector<std::string>(argv, argv + argc), std::cerr);
    ModelModulesExit(withUserFolders);
    return exitCode;
}
