// Start-up of the modules a main window needs when a test runs it in its own process, and
// answering the message boxes it asks.
#pragma once

#include "model/AutomationState.h"
#include "model/Conversions.h"
#include "model/Folders.h"
#include "model/Records.h"
#include "sensorlink/SensorOrders.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <string>

// Starts conversions, records, automation state and the sensor orders, and points the data,
// logs and images folders at one fresh folder, which it returns (ending with "/").
inline std::string StartWindowModules(const std::string &hint) {
    ConversionsInit();
    DataDeclaraInit();
    VavuvarezovVarsInit();
    InstallSensorOrders();
    const std::string folder = MakeTestFolder(hint) + "/";
    DataPath = folder;
    LogPath = folder;
    JpegPath = folder;
    return folder;
}

// Calls `onShown` with the next message box that comes up modally (a question the code under
// test asks and waits on); `onShown` answers it, for example by clicking one of its buttons.
inline void WhenMessageBoxShows(QObject *context, std::function<void(QMessageBox &)> onShown) {
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, onShown = std::move(onShown)] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll->stop();
        poll->deleteLater();
        onShown(*box);
    });
    poll->start(10);
}
