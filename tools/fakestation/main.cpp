// fakestation: a sensor head that answers every order like a real one, for running the monitor
// without hardware.
//
//   fakestation [--com N] [--ambient C] [--humidity P] [--rain] [--relay-closed]
//
// Prints the device; --com N writes "COMN=<device>" into the user's ports.conf so the monitor's
// port N is this head. Runs until interrupted.
#include "sensorlink/PortTable.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeHeadTool.h"
#include "tests/support/FakeSensorHead.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {
int usage() {
    std::cerr << "usage: fakestation [--com N] [--ambient C] [--humidity P] [--rain] "
                 "[--relay-closed]\n";
    return 2;
}
} // namespace

int main(int argc, char **argv) {
    int com = -1;
    double ambient = 12.0, humidity = 55.0;
    bool rain = false, relayClosed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--com" && i + 1 < argc) {
            com = std::atoi(argv[++i]);
            if (com < 1 || com > 255)
                return usage();
        } else if (arg == "--ambient" && i + 1 < argc) {
            ambient = std::atof(argv[++i]);
        } else if (arg == "--humidity" && i + 1 < argc) {
            humidity = std::atof(argv[++i]);
        } else if (arg == "--rain") {
            rain = true;
        } else if (arg == "--relay-closed") {
            relayClosed = true;
        } else {
            return usage();
        }
    }

    // Signals are taken by sigwait at the end, not by the head's thread.
    const sigset_t stopSignals = BlockStopSignals();

    FakeSensorHead head;
    FakeHeadModel model(head);
    model.change([&](FakeHeadModel::State &s) {
        s.ambient = ambient;
        s.humidity = humidity;
        s.raining = rain;
        s.rainDetected = rain;
        s.roofSwitch = relayClosed;
        s.countsPerSecond = 50; // a light level the monitor can classify (twilight)
    });
    return ServeUntilStopped(head, com, stopSignals);
}
