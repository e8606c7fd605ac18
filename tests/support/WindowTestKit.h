// Start-up of the modules a main window needs when a test runs it in its own process, and the
// lookup of its controls by name.
#pragma once

#include "model/AutomationState.h"
#include "model/Conversions.h"
#include "model/Folders.h"
#include "model/Records.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/SensorOrders.h"
#include "tests/support/TestHome.h"

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// The monitor starts in English when no language is stored and the translation is there (the
// tests find it in the build): tests that read the French texts store the French choice.
inline void StoreFrenchInterface() {
    DatabaseRegistry.write(RegSetting::CurrentLang, std::int32_t{1036});
}

// Settings and port table of the test's own: a new configuration folder holding the French
// interface choice. Returns the folder.
inline std::string UseFreshSettings(const std::string &hint = "config") {
    const std::string folder = MakeTestFolder(hint);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    StoreFrenchInterface();
    return folder;
}

// Starts conversions, records, automation state and the sensor orders (knowing nothing of the
// head's memory, as at a program's start), points the data, logs and images folders at one fresh
// folder, which it returns (ending with "/"), and stores the French interface in the current
// settings.
inline std::string StartWindowModules(const std::string &hint) {
    ConversionsInit();
    DataDeclaraInit();
    VavuvarezovVarsInit();
    InstallSensorOrders();
    const std::string folder = MakeTestFolder(hint) + "/";
    DataPath = folder;
    LogPath = folder;
    JpegPath = folder;
    StoreFrenchInterface();
    return folder;
}

// The child of `root` named `name`; the test fails when there is none.
template <typename T = QObject> T *FindNamed(const QObject &root, const char *name) {
    T *child = root.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}
