// The registration tool's main block.
#include "model/Folders.h"
#include "model/Locks.h"
#include "model/Records.h"
#include "observatory/ClassRegistration.h"

#include <QCoreApplication>

#include <iostream>
#include <unistd.h>

int main(int argc, char *argv[]) {
    MarkMainThread();
    QCoreApplication app(argc, argv);
    // Run as root (its usual way), the tool must not make folders or move files in the
    // documents of whoever's home it finds: the user folders' start-up is left out then.
    const bool asRoot = ::geteuid() == 0;
    if (!asRoot)
        FoldersInit();
    DataDeclaraInit();
    const int exitCode =
        RunRegistrationTool(std::vector<std::string>(argv, argv + argc), std::cerr);
    DataDeclaraExit();
    if (!asRoot)
        FoldersExit();
    return exitCode;
}
