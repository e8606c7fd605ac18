// The monitor's main block.
#include "model/Locks.h"
#include "model/Records.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[]) {
    MarkMainThread();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brumacast"));
    DataDeclaraInit();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Brumacast"));
    window.show();
    int rc = app.exec();
    DataDeclaraExit();
    return rc;
}
