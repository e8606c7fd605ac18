// Runs the monitor window, opens a dialog from its menu and takes a screenshot of the whole
// screen for each page of the dialog, with ImageMagick's import (run it under Xvfb).
//   dialogshots <output folder> [menu action, default Configuration1] [--head]
// In simulation mode unless --head is given (then against the configured port, for example
// with build/fakestation running).
#include "monitor/MainForm_Sky.h"
#include "monitor/ProgramModules.h"
#include "tools/ScreenShots.h"

#include "model/Locks.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTabWidget>

#include <cstdio>

int main(int argc, char *argv[]) {
    MarkMainThread();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brumacast"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialogshots <output folder> [menu action] [--head]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QString actionName = QStringLiteral("Configuration1");
    bool simulation = true;
    for (int i = 2; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--head"))
            simulation = false;
        else
            actionName = QString::fromLocal8Bit(argv[i]);
    }
    ProgramModules modules;

    QStringList arguments{QStringLiteral("Brumacast")};
    if (simulation)
        arguments << QStringLiteral("/Sim=1");
    TMainForm_Sky window(arguments);
    window.move(0, 0);
    window.show();
    settle(1000);
    auto *action = window.findChild<QAction *>(actionName);
    if (action == nullptr) {
        std::fprintf(stderr, "no menu action %s\n", actionName.toStdString().c_str());
        return 1;
    }
    action->trigger();
    QDialog *dialog = nullptr;
    QElapsedTimer waited;
    waited.start();
    while (dialog == nullptr && waited.elapsed() < 30000) {
        settle(100);
        dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    }
    if (dialog == nullptr) {
        std::fprintf(stderr, "the dialog did not open\n");
        return 1;
    }
    settle(500);
    bool ok = true;
    auto *pages = dialog->findChild<QTabWidget *>();
    const int count = pages != nullptr ? pages->count() : 1;
    for (int i = 0; i < count; ++i) {
        if (pages != nullptr)
            pages->setCurrentIndex(i);
        settle(300);
        const QString name = pages != nullptr ? pages->widget(i)->objectName() : actionName;
        ok = shoot(folder + QStringLiteral("/%1.png").arg(name)) && ok;
    }
    dialog->reject();
    settle(200);
    window.close();
    return ok ? 0 : 1;
}
