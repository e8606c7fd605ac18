// fakestation: a sensor head that answers every order like a real one, for running the monitor
// without hardware.
//
//   fakestation [--com N] [--ambient C] [--humidity P] [--rain] [--relay-closed]
//               [--records N] [--record-delay MS] [--late-weather]
//
// --records N: N records in the head's memory, a minute apart up to now, as a head left alone
// stores them; --record-delay MS: each record is given that much later (a slow link).
// --late-weather: every other readings and states reply comes 1.0 to 1.2 s late, just after
// the monitor's time-out; like a real head it answers its requests in order.
// Prints the device; --com N writes "COMN=<device>" into the user's ports.conf so the monitor's
// port N is this head, and puts the table back as it was when it ends. Runs until interrupted
// (Ctrl-C, SIGTERM, a closed terminal), then answers on while a monitor still has the device
// open (at most 30 s; a second interruption ends it at once).
#include "sensorlink/MemoryRecord.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeHeadTool.h"
#include "tests/support/FakeSensorHead.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {
int usage() {
    std::cerr << "usage: fakestation [--com N] [--ambient C] [--humidity P] [--rain] "
                 "[--relay-closed] [--records N] [--record-delay MS] [--late-weather]\n";
    return 2;
}
} // namespace

int main(int argc, char **argv) {
    int com = -1;
    double ambient = 12.0, humidity = 55.0;
    bool rain = false, relayClosed = false, lateWeather = false;
    int records = 0, recordDelayMs = 0;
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
        } else if (arg == "--late-weather") {
            lateWeather = true;
        } else if (arg == "--records" && i + 1 < argc) {
            records = std::atoi(argv[++i]);
            if (records < 0 || records > static_cast<int>(EEPROMMaxRecords))
                return usage();
        } else if (arg == "--record-delay" && i + 1 < argc) {
            recordDelayMs = std::atoi(argv[++i]);
            if (recordDelayMs < 0)
                return usage();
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
    if (records > 0) {
        std::vector<FakeMemoryPoint> memory(static_cast<std::size_t>(records));
        const TDateTime now = Now();
        for (std::size_t i = 0; i < memory.size(); ++i) {
            const double age = static_cast<double>(memory.size() - i);
            memory[i].time = now - age * OneMinute;
            memory[i].ambient = ambient + 4 * std::sin(age / 240);
            memory[i].humidity = humidity + 10 * std::cos(age / 300);
        }
        model.recordPoints(memory);
    }
    if (recordDelayMs > 0)
        head.setOnRequest([recordDelayMs](const FakeSensorHead::Request &request) {
            if (request.code() == OrderCode::ReadRecord)
                std::this_thread::sleep_for(std::chrono::milliseconds(recordDelayMs));
        });
    if (lateWeather) {
        using std::chrono::milliseconds;
        const std::vector<milliseconds> late = {milliseconds(0), milliseconds(1000),
                                                milliseconds(0), milliseconds(1100),
                                                milliseconds(0), milliseconds(1200)};
        head.answerInOrder(true);
        model.answerLate(OrderCode::Readings, late);
        model.answerLate(OrderCode::States, late);
    }
    return ServeUntilStopped(head, com, stopSignals);
}
