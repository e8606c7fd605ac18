/*
 * Runs the Brumacast program as a child process in a home of its own and reads what it writes
 * there. The constructor points this process's XDG_CONFIG_HOME at home/config, and the destructor
 * puts the previous value back or removes the variable, after killing a program that is still
 * running. start builds an isolated environment, adds fixed variables and then those given through
 * setEnvironment, and launches the program, behind a wrapper command when one is given. waitForLog
 * and terminate poll through WaitFor, and log() reads the day logs from disk on every call.
 */
#include "tests/support/MonitorProgram.h"

#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/prctl.h>
#include <vector>

MonitorProgram::MonitorProgram(std::string home)
    : m_home(std::move(home)) {
    MakeProgramHome(m_home);
    // The constructor records whether the variable was set at all, so the destructor can tell
    // between restoring it and unsetting it.
    if (const char *config = std::getenv("XDG_CONFIG_HOME")) {
        m_hadConfigHome = true;
        m_savedConfigHome = config;
    }
    setenv("XDG_CONFIG_HOME", (m_home + "/config").c_str(), 1);
}

MonitorProgram::~MonitorProgram() {
    // The program is killed before the environment is restored.
    if (running())
        kill();
    if (m_hadConfigHome)
        setenv("XDG_CONFIG_HOME", m_savedConfigHome.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// Every day's log, oldest first: the monitor may run in another time zone than the test, and a
// run may pass midnight. What is no regular file there (a FIFO a test put) is not read.
std::string MonitorProgram::log() const {
    // seen() adds the view prefix, for a program running in another mount namespace.
    const std::string folder = seen(m_home + "/docs/Kestrix/Logs/");
    std::vector<std::string> days;
    std::error_code error;
    // A missing folder yields no entries, so the log is empty rather than an error.
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().ends_with("_log.txt") && entry.is_regular_file(error))
            days.push_back(entry.path().string());
    std::sort(days.begin(), days.end());
    std::string text;
    for (const std::string &day : days)
        text += ReadFileText(day);
    return text;
}

std::size_t MonitorProgram::logCount(const std::string &text) const {
    return CountOccurrences(log(), text);
}

void MonitorProgram::start(const QStringList &arguments, const QStringList &wrapper) {
    QProcessEnvironment env = IsolatedProgramEnvironment(m_home);
    // The fixed entries come before m_environment, so a variable a test sets, BRUMACAST_POLL_SCALE
    // among them, replaces the fixed value.
    env.insert(QStringLiteral("BRUMACAST_POLL_SCALE"), QStringLiteral("20"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(m_bus.address()));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
               QString::fromStdString("unix:path=" + m_home + "/no-bus"));
    for (const auto &[name, value] : m_environment)
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    m_program.setProcessEnvironment(env);
    // The program's stderr goes straight to the test's stderr, and stdout stays on the QProcess.
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies takes its monitor with it.
    m_program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QStringList command = wrapper;
    command << QStringLiteral(BRUMACAST_BINARY_DIR "/Brumacast") << arguments;
    // takeFirst makes the wrapper's first word, or Brumacast itself when there is no wrapper, the
    // program to run; the rest become its arguments.
    m_program.start(command.takeFirst(), command);
    // The result of waitForStarted is not checked; running() shows whether the start succeeded.
    m_program.waitForStarted(10000);
}

bool MonitorProgram::waitForLog(const std::string &text, std::size_t count,
                                std::chrono::seconds limit) {
    // The wait also stops when the program ends, and the count is then checked again, so an ended
    // program that never logged the text gives false.
    return WaitFor([&] { return logCount(text) >= count || !running(); },
                   static_cast<int>(limit.count()), 20) &&
           logCount(text) >= count;
}

bool MonitorProgram::terminate(std::chrono::seconds limit, int signal) {
    if (!running())
        return false;
    ::kill(static_cast<pid_t>(m_program.processId()), signal);
    // WaitFor's result is not used; running() is checked again afterwards.
    WaitFor([&] { return !running(); }, static_cast<int>(limit.count()), 20);
    if (running()) {
        kill();
        return false;
    }
    // A program that ended on a signal has CrashExit and gives false, whatever its code.
    return m_program.exitStatus() == QProcess::NormalExit && m_program.exitCode() == 0;
}

void MonitorProgram::kill() {
    m_program.kill();
    m_program.waitForFinished(10000);
}
