// The programs a test starts (a bus, a keyring, a server, a namespace holder): started with
// posix_spawn, their standard input and output on pipes of this process, their errors on ours.
//
// Not QProcess: Qt starts a program with clone(CLONE_VM | CLONE_VFORK), and the child runs Qt's
// code in the parent's memory before its exec, ThreadSanitizer's state of the calling thread
// included. From then on the detector no longer sees that thread's locks, and reports every
// access guarded by them as a race. posix_spawn's child runs no code the detector follows.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

class ChildProgram {
public:
    enum class Errors { Forwarded, Merged }; // standard error: this process's, or on the output

    ChildProgram() = default;
    ~ChildProgram(); // stops it (stop())
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    // Runs `program` (looked up in PATH) with `arguments`, this process's environment with
    // `environment` on top. False, with the reason in error(), when it could not start.
    bool start(const std::string &program, const std::vector<std::string> &arguments,
               const std::map<std::string, std::string> &environment = {},
               Errors errors = Errors::Forwarded);
    bool running();
    pid_t pid() const { return m_pid; }
    const std::string &error() const { return m_error; }

    // Writes all of `text` to its standard input; closeInput() sends it end of file.
    bool write(const std::string &text);
    void closeInput();
    // The first line it prints within `ms` milliseconds, without its line end; empty when none
    // came.
    std::string firstLineWithin(int ms);
    // What it printed and was not read yet, up to its end (waits at most `ms` for it).
    std::string readRest(int ms);

    // Waits up to `ms` for its end; true once it has ended.
    bool waitForEnd(int ms);
    // The exit code once it ended by itself; -1 when killed by a signal or still running.
    int exitCode() const { return m_exitCode; }
    // Asks it to end (SIGTERM), and kills it when it has not within five seconds.
    void stop();

private:
    bool readSome(int ms);
    void closeFd(int &fd);

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
    int m_exitCode = -1;
    std::string m_error;
};
