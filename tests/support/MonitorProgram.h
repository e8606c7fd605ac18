// The real monitor program, started as a user starts it, in a home of its own: its settings and
// port table under home/config (written by the test through the program's own writers), its
// documents under home/docs, its own session bus, no system bus, and polls and saves 20 times
// faster. Ended with the test however the test ends.
#pragma once

#include "tests/support/PrivateSessionBus.h"

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <map>
#include <string>

class MonitorProgram {
public:
    // Makes the home's folders and points this process's settings writers (the settings store,
    // the port table) at its configuration folder until the object goes.
    explicit MonitorProgram(std::string home);
    ~MonitorProgram();
    MonitorProgram(const MonitorProgram &) = delete;
    MonitorProgram &operator=(const MonitorProgram &) = delete;

    const std::string &home() const { return m_home; }
    bool busRunning() const { return m_bus.isRunning(); }
    // The program's session bus, for a test playing an automation client.
    const PrivateSessionBus &bus() const { return m_bus; }
    // Where this process finds the program's files: the home itself, unless the program runs in
    // a mount namespace (MountNamespace::inside).
    void seeFilesThrough(std::string prefix) { m_view = std::move(prefix); }
    std::string seen(const std::string &path) const { return m_view + path; }
    std::string dataFolder() const { return seen(m_home + "/docs/Kestrix/Datas/"); }
    // Every day log's text (regular files only).
    std::string log() const;
    std::size_t logCount(const std::string &text) const;

    // A variable of the program's environment from its next start on (TZ...).
    void setEnvironment(const std::string &name, const std::string &value) {
        m_environment[name] = value;
    }
    // Starts Brumacast, after the `wrapper` command when one is given (nsenter ...).
    void start(const QStringList &arguments = {}, const QStringList &wrapper = {});
    bool running() const { return m_program.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_program.processId(); }
    // Waits until the log holds `text` `count` times; false at the time limit or when the
    // program ended.
    bool waitForLog(const std::string &text, std::size_t count, std::chrono::seconds limit);
    // SIGTERM (or `signal`), then waits for the end; true when the program ended normally with 0.
    bool terminate(std::chrono::seconds limit = std::chrono::seconds(30), int signal = SIGTERM);
    // The exit status of the program that ended.
    int exitCode() const { return m_program.exitCode(); }
    // SIGKILL, and waits for the end.
    void kill();

private:
    std::string m_home;
    std::string m_view;
    std::string m_savedConfigHome;
    bool m_hadConfigHome = false;
    std::map<std::string, std::string> m_environment;
    PrivateSessionBus m_bus;
    QProcess m_program;
};
