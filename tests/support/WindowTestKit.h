// Start-up of the modules a main window needs when a test runs it in its own process, and the
// lookup of its controls by name.
#pragma once

#include "model/AutomationState.h"
#include "model/Conversions.h"
#include "model/Folders.h"
#include "model/Records.h"
#include "sensorlink/SensorOrders.h"
#include "tests/support/TestHome.h"

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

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

// The child of `root` named `name`; the test fails when there is none.
template <typename T = QObject> T *FindNamed(const QObject &root, const char *name) {
    T *child = root.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}
