// fakehead: a sensor head on a pseudo-terminal for manual runs of the monitor.
//
//   fakehead [--com N] [--answer CODE=HEXPAYLOAD]... [--silent]
//
// Prints the device the monitor should open, and each request as it arrives. --com N writes
// "COMN=<device>" into the user's ports.conf so the monitor's port N is this head, and puts the
// table back as it was when it ends. --answer gives the payload for an order code (hex, e.g.
// --answer 1A=010B); orders without one get an empty reply, or none with --silent. Runs until
// interrupted, then answers on while a monitor still has the device open (at most 30 s; a
// second interruption ends it at once).
#include "sensorlink/Frames.h"
#include "sensorlink/PortTable.h"
#include "tests/support/FakeHeadTool.h"
#include "tests/support/FakeSensorHead.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

namespace {
std::optional<TArrayByte> parseHex(const std::string &text) {
    TArrayByte bytes;
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != ':' && c != ',')
            digits += c;
    if (digits.size() % 2 != 0)
        return std::nullopt;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const std::string pair = digits.substr(i, 2);
        char *end = nullptr;
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

int usage() {
    std::cerr << "usage: fakehead [--com N] [--answer CODE=HEXPAYLOAD]... [--silent]\n";
    return 2;
}

std::string clockText() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    const long long day = ms % 86400000;
    auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::string millis = std::to_string(day % 1000);
    millis.insert(0, 3 - millis.size(), '0');
    return two(day / 3600000) + ":" + two(day / 60000 % 60) + ":" + two(day / 1000 % 60) + "." +
           millis + " UTC";
}
} // namespace

int main(int argc, char **argv) {
    int com = -1;
    bool silent = false;
    std::vector<std::pair<std::uint8_t, TArrayByte>> answers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--com" && i + 1 < argc) {
            com = std::atoi(argv[++i]);
            if (com < 1 || com > 255)
                return usage();
        } else if (arg == "--answer" && i + 1 < argc) {
            const std::string spec = argv[++i];
            const auto eq = spec.find('=');
            const auto code = parseHex(spec.substr(0, eq));
            const auto payload = parseHex(eq == std::string::npos ? "" : spec.substr(eq + 1));
            if (eq == std::string::npos || !code || code->size() != 1 || !payload ||
                payload->size() > kMaxReplyLength - 1)
                return usage();
            answers.emplace_back(code->front(), *payload);
        } else if (arg == "--silent") {
            silent = true;
        } else {
            return usage();
        }
    }

    // Signals are taken by sigwait at the end, not by the head's thread.
    const sigset_t stopSignals = BlockStopSignals();

    FakeSensorHead head;
    for (const auto &[code, payload] : answers)
        head.answer(code, payload);
    if (!silent)
        head.answerOthers(
            [](const FakeSensorHead::Request &) { return FakeSensorHead::Reply{TArrayByte{}}; });
    std::mutex out;
    head.setOnRequest([&out](const FakeSensorHead::Request &request) {
        std::lock_guard<std::mutex> guard(out);
        std::cout << clockText() << "  <- " << HexBytes(request.frame)
                  << (request.checksumOk ? "" : "  (bad checksum)") << std::endl;
    });

    return ServeUntilStopped(head, com, stopSignals);
}
