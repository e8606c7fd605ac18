// A reader of the one-line weather file that keeps reading it while a test runs, the way
// observatory software polls it, and notes every read that was not one whole line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class WeatherFileWatch {
public:
    // Reads `path` every `period` from now on, in a thread of its own.
    explicit WeatherFileWatch(std::string path,
                              std::chrono::milliseconds period = std::chrono::milliseconds(2));
    ~WeatherFileWatch();
    WeatherFileWatch(const WeatherFileWatch &) = delete;
    WeatherFileWatch &operator=(const WeatherFileWatch &) = delete;

    std::size_t reads() const { return m_reads.load(); }
    // Reads that found something other than one whole line of either layout (an empty or half
    // written file, or no file once there was one), as read.
    std::vector<std::string> badReads() const;
    // The different lines seen, in the order they came.
    std::vector<std::string> lines() const;
    // The times of the readings those lines carried, in whole seconds (day numbers x 86400).
    std::set<long long> readingSeconds() const;
    // The same for each line, with when it was first seen (on the steady clock).
    std::vector<std::pair<long long, std::chrono::steady_clock::time_point>> readingsSeen() const;

private:
    void run();

    std::string m_path;
    std::chrono::milliseconds m_period;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_reads{0};
    mutable std::mutex m_lock;
    std::vector<std::string> m_bad;
    std::vector<std::string> m_lines;
    std::vector<std::chrono::steady_clock::time_point> m_seenAt; // of each line
    std::thread m_thread;
};
