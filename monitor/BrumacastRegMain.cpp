// The registration tool's main block.
#include "model/Locks.h"
#include "model/Records.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    MarkMainThread();
    QCoreApplication app(argc, argv);
    DataDeclaraInit();
    DataDeclaraExit();
    return 0;
}
