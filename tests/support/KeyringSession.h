// A Secret Service keyring of the test's own: gnome-keyring, unlocked and empty, on a private
// D-Bus session, keeping its files in the test home. A user's own keyring is never reached.
#pragma once

#include "tests/support/PrivateSessionBus.h"

#include <string>

class KeyringSession {
public:
    KeyringSession();
    ~KeyringSession();
    KeyringSession(const KeyringSession &) = delete;
    KeyringSession &operator=(const KeyringSession &) = delete;

    // The keyring answers on the bus.
    bool isRunning() const { return m_running; }
    const std::string &busAddress() const { return m_bus.address(); }

private:
    PrivateSessionBus m_bus;
    ChildProgram m_daemon;
    bool m_running = false;
};
