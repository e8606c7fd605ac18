// The registration tool's main block.
#include "model/Locks.h"
#include "model/Records.h"
#include "observatory/ClassRegistration.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char *argv[]) {
    MarkMainThread();
    QCoreApplication app(argc, argv);
    // Run as root: no folders are made in anyone's home, so no start-up of the user folders.
    DataDeclaraInit();
    const int exitCode =
        RunRegistrationTool(std::vector<std::string>(argv, argv + argc), std::cerr);
    DataDeclaraExit();
    return exitCode;
}
