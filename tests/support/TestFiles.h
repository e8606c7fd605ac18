// Small helpers the tests share: whole-file reads, counting, and bounded waits that keep the
// event loop running.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

// The file's bytes; empty when it cannot be read.
inline std::string ReadFileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many times `what` occurs in `text` (overlapping occurrences count).
inline std::size_t CountOccurrences(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Processes events until the condition holds or the deadline passes; false on time-out.
inline bool WaitFor(const std::function<bool()> &condition, int seconds = 20, int pollMs = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}
