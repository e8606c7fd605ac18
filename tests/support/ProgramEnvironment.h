// The environment of a program a test starts: its own home and XDG folders, offscreen.
#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <string>

// Makes the folders of `home` the environment below points at; the runtime folder is private
// to the user, as the session's own is.
inline void MakeProgramHome(const std::string &home) {
    namespace fs = std::filesystem;
    for (const char *sub : {"/config", "/docs", "/data", "/run"})
        fs::create_directories(home + sub);
    fs::permissions(home + "/run", fs::perms::owner_all, fs::perm_options::replace);
}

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
