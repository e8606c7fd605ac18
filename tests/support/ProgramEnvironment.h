// The environment of a program a test starts: its own home and XDG folders, offscreen.
#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <string>

// The test's environment with HOME at `home`, the XDG folders under it (config, docs, data,
// run) and Qt rendering offscreen.
inline QProcessEnvironment IsolatedProgramEnvironment(const std::string &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    auto set = [&env](const char *name, const std::string &value) {
        env.insert(QString::fromLatin1(name), QString::fromStdString(value));
    };
    set("HOME", home);
    set("XDG_CONFIG_HOME", home + "/config");
    set("XDG_DOCUMENTS_DIR", home + "/docs");
    set("XDG_DATA_HOME", home + "/data");
    set("XDG_RUNTIME_DIR", home + "/run");
    set("QT_QPA_PLATFORM", "offscreen");
    return env;
}
