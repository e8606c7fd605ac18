/*
 * Starts a program with posix_spawnp, its standard input and output on two pipes, then feeds it,
 * reads it and reaps it. start keeps the parent's pipe ends in m_input and m_output and the
 * process in m_pid. write and closeInput use the first; firstLineWithin and readRest share
 * m_buffer, which readSome fills from the second. waitForEnd reaps with waitpid and sets
 * m_exitCode, and stop, which the destructor also runs, closes the input, ends the program and
 * closes the output. A descriptor or pid of -1 marks it closed or ended, and each method checks
 * that first.
 */
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The environment as NAME=value lines: this process's, `extra` replacing or adding.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string> &extra) {
    std::vector<std::string> lines;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string line = *entry;
        const std::string name = line.substr(0, line.find('='));
        if (extra.count(name) == 0)
            lines.push_back(line);
    }
    for (const auto &[name, value] : extra)
        lines.push_back(name + "=" + value);
    return lines;
}

// The pointers point into the strings' own buffers and end with the null that argv and envp need;
// `texts` must outlive them and must not change size.
std::vector<char *> Pointers(std::vector<std::string> &texts) {
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProgram::~ChildProgram() {
    stop();
}

bool ChildProgram::start(const std::string &program, const std::vector<std::string> &arguments,
                         const std::map<std::string, std::string> &environment, Errors errors) {
    int input[2];
    int output[2];
    // Close-on-exec keeps these ends out of the spawned program; the dup2 copies onto 0, 1 and 2
    // do not carry the flag, so only those copies reach it.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        m_error = std::strerror(errno);
        return false;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        m_error = std::strerror(errno);
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (errors == Errors::Merged)
        posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    // The program starts with no signal blocked and the usual ones at their default, whatever
    // this process set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t usual;
    sigemptyset(&usual);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD})
        sigaddset(&usual, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &usual);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = EnvironmentWith(environment);
    std::vector<char *> argv = Pointers(argumentTexts);
    std::vector<char *> envp = Pointers(environmentTexts);
    // posix_spawnp returns the error number itself rather than setting errno, hence
    // strerror(failed).
    const int failed =
        posix_spawnp(&m_pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(output[1]);
    if (failed != 0) {
        m_pid = -1;
        m_error = program + ": " + std::strerror(failed);
        ::close(input[1]);
        ::close(output[0]);
        return false;
    }
    m_input = input[1];
    m_output = output[0];
    m_buffer.clear();
    // Reset so that an earlier run's exit code is not reported for this one.
    m_exitCode = -1;
    return true;
}

bool ChildProgram::running() {
    // A zero wait reaps a program that has ended, so a false result has already set exitCode().
    return m_pid > 0 && !waitForEnd(0);
}

bool ChildProgram::write(const std::string &text) {
    if (m_input < 0)
        return false;
    // A program that has gone must not end this one with SIGPIPE: the write fails instead.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t before;
    // SIGPIPE is blocked only in this thread for the write; a closed pipe then makes write fail
    // with EPIPE.
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_input, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done < text.size()) {
        // A zero timeout takes the signal without waiting, so it does not fire once the old mask
        // is restored.
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now); // the pending SIGPIPE, if any
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return done == text.size();
}

void ChildProgram::closeInput() {
    closeFd(m_input);
}

bool ChildProgram::readSome(int ms) {
    if (m_output < 0)
        return false;
    pollfd ready{m_output, POLLIN, 0};
    // A timeout or a poll error returns false with nothing read.
    if (::poll(&ready, 1, ms) <= 0)
        return false;
    char chunk[4096];
    const ssize_t n = ::read(m_output, chunk, sizeof chunk);
    if (n <= 0) {
        // End of file or a real error closes the output, which ends the readers' loops; EINTR
        // leaves it open to be read again.
        if (n == 0 || errno != EINTR)
            closeFd(m_output); // end of its output
        return false;
    }
    m_buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::string ChildProgram::firstLineWithin(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Stops at a buffered line end, a closed output or the deadline; a partial line stays in
    // m_buffer for the next call.
    while (m_buffer.find('\n') == std::string::npos && m_output >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        readSome(static_cast<int>(left.count()));
    }
    const std::size_t end = m_buffer.find('\n');
    if (end == std::string::npos)
        return {};
    std::string line = m_buffer.substr(0, end);
    m_buffer.erase(0, end + 1);
    // A "\r\n" line end loses its '\r' as well.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string ChildProgram::readRest(int ms) {
    // Reads on while it runs, and once it has ended, what is still in the pipe (a program it
    // started may hold the pipe open after its end).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (m_output >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // Reads in slices of at most 50 ms so that the program's end is checked between them; it
        // stops once a slice brings nothing and the program has ended.
        if (!readSome(static_cast<int>(std::min<long long>(left.count(), 50))) && waitForEnd(0))
            break;
    }
    std::string rest;
    // The swap hands over everything buffered and leaves m_buffer empty.
    rest.swap(m_buffer);
    return rest;
}

bool ChildProgram::waitForEnd(int ms) {
    if (m_pid <= 0)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        // A waitpid error other than EINTR, such as a child already reaped, also counts as ended,
        // with exit code -1.
        if (ended == m_pid || (ended < 0 && errno != EINTR)) {
            m_exitCode = ended == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_pid = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ChildProgram::stop() {
    closeInput();
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // SIGTERM first, then SIGKILL after five seconds, then up to five more seconds to reap it.
        if (!waitForEnd(5000)) {
            ::kill(m_pid, SIGKILL);
            waitForEnd(5000);
        }
    }
    closeFd(m_output);
}

void ChildProgram::closeFd(int &fd) {
    if (fd >= 0)
        ::close(fd);
    // Set to -1 so that a second call, as from stop after closeInput, closes nothing.
    fd = -1;
}
