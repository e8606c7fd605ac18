/*
 * A background thread polls the file every period until the destructor sets m_stop and joins it.
 * Each read is either a whole line, kept with its steady-clock time when it differs from the last
 * kept line, or a bad read, kept as read. Every accessor copies its result under m_lock.
 */
#include "tests/support/WeatherFileWatch.h"

#include "model/DateTime.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>

namespace {
// One whole weather line: 67 (layout I) or 112 (layout II) characters, a date first, CR LF last.
bool isWholeWeatherLine(const std::string &text) {
    // 69 and 114 are the 67 and 112 characters plus CR LF; no CR or LF may come before the end.
    static const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d[^\r\n]*\r\n)");
    return (text.size() == 69 || text.size() == 114) && std::regex_match(text, line);
}
} // namespace

WeatherFileWatch::WeatherFileWatch(std::string path, std::chrono::milliseconds period)
    : m_path(std::move(path))
    , m_period(period)
    , m_thread([this] { run(); }) {}

WeatherFileWatch::~WeatherFileWatch() {
    m_stop = true;
    m_thread.join();
}

void WeatherFileWatch::run() {
    bool seen = false;
    while (!m_stop) {
        std::ifstream in(m_path, std::ios::binary);
        if (in) {
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            std::lock_guard<std::mutex> guard(m_lock);
            if (!isWholeWeatherLine(text))
                m_bad.push_back(text);
            else if (m_lines.empty() || m_lines.back() != text) {
                m_lines.push_back(text);
                m_seenAt.push_back(std::chrono::steady_clock::now());
            }
            seen = true;
        } else if (seen) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_bad.push_back("(no file)");
        }
        // Every poll is counted, including polls that found no file.
        ++m_reads;
        std::this_thread::sleep_for(m_period);
    }
}

std::vector<std::string> WeatherFileWatch::badReads() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bad;
}

std::vector<std::string> WeatherFileWatch::lines() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

namespace {
long long secondOfLine(const std::string &line) {
    const TDateTime time = EncodeDate(std::stoi(line.substr(0, 4)), std::stoi(line.substr(5, 2)),
                                      std::stoi(line.substr(8, 2))) +
                           EncodeTime(std::stoi(line.substr(11, 2)), std::stoi(line.substr(14, 2)),
                                      std::stoi(line.substr(17, 2)), 0);
    // The fields sit at fixed offsets; the day number times 86400 is rounded, so a reading at
    // 12:00:00 adds 43200 seconds.
    return std::llround(time * 86400.0);
}
} // namespace

std::set<long long> WeatherFileWatch::readingSeconds() const {
    std::set<long long> seconds;
    // The set drops a second that more than one line carried.
    for (const std::string &line : lines())
        seconds.insert(secondOfLine(line));
    return seconds;
}

std::vector<std::pair<long long, std::chrono::steady_clock::time_point>>
WeatherFileWatch::readingsSeen() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::pair<long long, std::chrono::steady_clock::time_point>> seen;
    // m_lines and m_seenAt grow together in run(), so index i pairs each line with when it was
    // first seen.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        seen.emplace_back(secondOfLine(m_lines[i]), m_seenAt[i]);
    return seen;
}
