// Runs the monitor window, opens a dialog from its menu and takes a screenshot of the whole
// screen for each page of the dialog, with ImageMagick's import (run it under Xvfb).
//   dialogshots <output folder> [menu action, default Configuration1] [--head] [--lang fr|en]
//               [--darkcount]
// In simulation mode unless --head is given (then against the configured port, for example
// with build/fakestation running). --lang switches the interface first; --darkcount opens the
// dark-count dialog from the configuration's "..." button and shoots that instead.
#include "monitor/InterfaceLanguage.h"
#include "monitor/MainForm_Sky.h"
#include "monitor/ProgramModules.h"
#include "tools/ScreenShots.h"

#include "model/Locks.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTabWidget>

#include <cstdio>

namespace {

// The modal window that comes up next, once it is not `previous`; null after 30 s.
QWidget *nextModal(const QWidget *previous) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        settle(100);
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != previous)
            return modal;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[]) {
    MarkMainThread();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brumacast"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialogshots <output folder> [menu action] [--head] "
                             "[--lang fr|en] [--darkcount]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QString actionName = QStringLiteral("Configuration1");
    QString language;
    bool simulation = true;
    bool darkCount = false;
    for (int i = 2; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QStringLiteral("--head"))
            simulation = false;
        else if (argument == QStringLiteral("--darkcount"))
            darkCount = true;
        else if (argument == QStringLiteral("--lang") && i + 1 < argc)
            language = QString::fromLocal8Bit(argv[++i]);
        else
            actionName = argument;
    }
    ProgramModules modules;
    SetTranslationFolder(QStringLiteral(BRUMACAST_BINARY_DIR));

    QStringList arguments{QStringLiteral("Brumacast")};
    if (simulation)
        arguments << QStringLiteral("/Sim=1");
    TMainForm_Sky window(arguments);
    if (language == QStringLiteral("fr"))
        window.SetLanguage_French();
    else if (language == QStringLiteral("en"))
        window.SetLanguage_English();
    window.move(0, 0);
    window.show();
    settle(1000);
    auto *action = window.findChild<QAction *>(actionName);
    if (action == nullptr) {
        std::fprintf(stderr, "no menu action %s\n", actionName.toStdString().c_str());
        return 1;
    }
    action->trigger();
    auto *dialog = qobject_cast<QDialog *>(nextModal(nullptr));
    if (dialog == nullptr) {
        std::fprintf(stderr, "the dialog did not open\n");
        return 1;
    }
    settle(500);
    bool ok = true;
    if (darkCount) {
        auto *button = dialog->findChild<QAbstractButton *>(QStringLiteral("BitBtnComputeDK"));
        if (button == nullptr) {
            std::fprintf(stderr, "no dark-count button on this dialog\n");
            return 1;
        }
        button->click();
        auto *question = qobject_cast<QMessageBox *>(nextModal(dialog));
        if (question == nullptr) {
            std::fprintf(stderr, "the dark-count question did not show\n");
            return 1;
        }
        question->button(QMessageBox::Yes)->click();
        QWidget *darkDialog = nextModal(question);
        if (darkDialog == nullptr) {
            std::fprintf(stderr, "the dark-count dialog did not open\n");
            return 1;
        }
        settle(500);
        // The dialog and its frame: it opens over the configuration dialog.
        ok = shoot(folder + QStringLiteral("/%1.png").arg(darkDialog->objectName()),
                   darkDialog->frameGeometry().adjusted(-4, -4, 4, 4));
        darkDialog->close();
        settle(200);
    } else {
        auto *pages = dialog->findChild<QTabWidget *>();
        const int count = pages != nullptr ? pages->count() : 1;
        for (int i = 0; i < count; ++i) {
            if (pages != nullptr)
                pages->setCurrentIndex(i);
            settle(300);
            const QString name = pages != nullptr ? pages->widget(i)->objectName() : actionName;
            ok = shoot(folder + QStringLiteral("/%1.png").arg(name)) && ok;
        }
    }
    dialog->reject();
    settle(200);
    window.close();
    return ok ? 0 : 1;
}
