// Tells the hand inside a monitor program (tests/hand, a plugin the program loads only when its
// environment names it) what an observer would do on its screen, and waits for its answer.
#pragma once

#include <chrono>
#include <string>

class MonitorProgram;

class MonitorHand {
public:
    // The hand listens at `socketPath` (a path of at most 107 bytes).
    explicit MonitorHand(std::string socketPath)
        : m_path(std::move(socketPath)) {}

    // Whether the hand was built (with the tests).
    static bool available();
    // The environment that makes the monitor load the hand, from its next start on.
    void arm(MonitorProgram &monitor) const;
    // Sends one command line; its answer line, or "failed: ..." when none came within `limit`.
    std::string command(const std::string &line, std::chrono::seconds limit) const;

private:
    std::string m_path;
};
