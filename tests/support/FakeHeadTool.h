// What the fake-head programs share: stop signals taken by sigwait, the device announced (and
// mapped to a COM number in ports.conf), then serving until Ctrl-C or SIGTERM.
#pragma once

#include "sensorlink/PortTable.h"
#include "tests/support/FakeSensorHead.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <pthread.h>

// Blocks SIGINT and SIGTERM in every thread started afterwards, so that only sigwait sees them.
inline sigset_t BlockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

// Prints the device, maps COM`com` to it when com > 0, and returns when a stop signal comes
// (0), or at once when the port table cannot be written (1, after saying why).
inline int ServeUntilStopped(const FakeSensorHead &head, int com, const sigset_t &stopSignals) {
    std::cout << "device: " << head.slavePath() << std::endl;
    if (com > 0) {
        try {
            WritePortMapping(com, head.slavePath());
        } catch (const std::exception &e) {
            std::cerr << "COM" << com << " not mapped -> " << e.what() << std::endl;
            return 1;
        }
        std::cout << "COM" << com << " -> " << head.slavePath() << " in " << PortsConfPath()
                  << std::endl;
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
