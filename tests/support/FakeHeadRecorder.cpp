/*
 * A background thread stamps a point with the model's clock into the model's memory at a fixed
 * pace and keeps its own copy, timed on the steady clock, under the lock that records() and stop()
 * also take. The free functions then count how those points came back among decoded readings. The
 * thread starts from the member list, and because it is the last member declared, everything run()
 * touches is already built.
 */
#include "tests/support/FakeHeadRecorder.h"

#include <cmath>

FakeHeadRecorder::FakeHeadRecorder(FakeHeadModel &model, std::chrono::milliseconds every)
    : m_model(model)
    , m_every(every)
    , m_thread([this] { run(); }) {}

FakeHeadRecorder::~FakeHeadRecorder() {
    stop();
}

void FakeHeadRecorder::stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<FakeHeadRecord> FakeHeadRecorder::records() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_records;
}

void FakeHeadRecorder::run() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (unsigned k = 0; !m_stop; ++k) {
        FakeMemoryPoint record;
        record.time = m_model.clockNow();
        // A tenth of a percent apart: many raw steps, so no two records look alike.
        record.humidity = 20.0 + (k % 600) * 0.1;
        m_model.appendRecord(record);
        m_records.push_back({record, std::chrono::steady_clock::now()});
        // wait_for releases the lock while waiting, so records() and stop() get in between
        // records, and a stop wakes it early.
        m_stopped.wait_for(guard, m_every, [this] { return m_stop; });
    }
}

std::size_t TimesStored(const std::vector<TcapteursInfos> &points, const FakeMemoryPoint &record) {
    // Days times 86400, rounded to whole seconds: a point matches only when its decoded time falls
    // in the same second.
    const long long second = std::llround(record.time * 86400.0);
    std::size_t n = 0;
    for (const TcapteursInfos &p : points)
        n += (std::llround(p.DateSysteme * 86400.0) == second && p.PowerVolts == 0 &&
              std::fabs(p.Humidity - record.humidity) < 0.02)
                 ? 1
                 : 0;
    return n;
}

RecordsKept KeptAmong(const std::vector<FakeHeadRecord> &records,
                      const std::vector<TcapteursInfos> &points) {
    RecordsKept kept;
    for (const FakeHeadRecord &record : records) {
        const std::size_t n = TimesStored(points, record.point);
        (n == 0 ? kept.missing : n == 1 ? kept.once : kept.more) += 1;
    }
    return kept;
}

TDateTime NewestPolledReading(const std::vector<TcapteursInfos> &points, TDateTime notAfter) {
    TDateTime newest = 0;
    for (const TcapteursInfos &p : points)
        if (p.PowerVolts != 0 && p.DateSysteme <= notAfter && p.DateSysteme > newest)
            newest = p.DateSysteme;
    return newest;
}
