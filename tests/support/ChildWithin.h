// Runs a piece of the test in a child process with a bound on its time, for code that may
// block for good or grow without end when it is wrong: the test then fails instead of hanging.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The child's exit code (what `run` returned, 125 when it raised: the child never goes on with
// the tests); -1 when it had not ended within the bound (it is killed then), -2 when it ended by
// a signal (a crash, an abort).
inline int ExitCodeWithin(const std::function<int()> &run, std::chrono::seconds bound) {
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 125;
        try {
            code = run();
        } catch (...) {
        }
        ::_exit(code);
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}
