// The fake head's own recording: a record of its clock's time into its memory at a steady pace,
// whether or not anybody reads the head, and how often each one reached the monthly files.
#pragma once

#include "tests/support/FakeHeadModel.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// One record the head made, and when (on the test's steady clock).
struct FakeHeadRecord {
    FakeMemoryPoint point;
    std::chrono::steady_clock::time_point madeAt;
};

class FakeHeadRecorder {
public:
    // Records every `every` from now on, each record with a humidity of its own.
    FakeHeadRecorder(FakeHeadModel &model, std::chrono::milliseconds every);
    ~FakeHeadRecorder();
    FakeHeadRecorder(const FakeHeadRecorder &) = delete;
    FakeHeadRecorder &operator=(const FakeHeadRecorder &) = delete;

    void stop();
    // What was recorded so far, oldest first.
    std::vector<FakeHeadRecord> records() const;

private:
    void run();

    FakeHeadModel &m_model;
    std::chrono::milliseconds m_every;
    mutable std::mutex m_lock;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::vector<FakeHeadRecord> m_records;
    std::thread m_thread;
};

// The points decoded from this record: its time to the second, its humidity, no live values.
std::size_t TimesStored(const std::vector<TcapteursInfos> &points, const FakeMemoryPoint &record);

// How many of the records are among the points once, more than once, not at all.
struct RecordsKept {
    std::size_t once = 0, more = 0, missing = 0;
};
RecordsKept KeptAmong(const std::vector<FakeHeadRecord> &records,
                      const std::vector<TcapteursInfos> &points);

// The time of the newest reading of a poll among the points, not later than `notAfter` (0 when
// there is none).
TDateTime NewestPolledReading(const std::vector<TcapteursInfos> &points, TDateTime notAfter);
