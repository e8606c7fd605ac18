#include "sensorlink/HeadMemoryKeeper.h"

#include "model/DataFiles.h"
#include "model/Folders.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/NumberText.h"

#include <algorithm>
#include <set>
#include <thread>

namespace {

std::string monthsText(const std::set<std::int64_t> &months) {
    std::string text;
    for (const std::int64_t month : months) {
        if (!text.empty())
            text += ", ";
        text += Format("%d_%.2d", static_cast<long long>(month / 12),
                       static_cast<long long>(month % 12 + 1));
    }
    return text;
}

// The close can come while the main thread is inside a save, waiting for this very order: the
// data files are waited for a while only.
bool dataFilesFreeWithin(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (CS_DataFiles.try_lock()) {
            CS_DataFiles.unlock();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

std::string HeadMemoryKeeper::SaveHistoryToDataFiles() {
    if (!dataFilesFreeWithin(std::chrono::seconds(3)))
        return "the data files are busy, the history is not saved yet";
    try {
        SaveDataFiles(DataPath, 0, DataStation);
    } catch (const EMonthsNotSaved &) {
        // Named below; the periodic save shows and logs each failing month.
    } catch (const std::exception &e) {
        return std::string("the history could not be saved -> ") + e.what();
    }
    const std::set<std::int64_t> months = MonthsNotSaved(DataStation);
    if (!months.empty())
        return "points of " + monthsText(months) + " are not on disk yet";
    return {};
}

HeadMemoryKeeper::HeadMemoryKeeper(SaveHistory save, Now now)
    : m_save(std::move(save))
    , m_now(std::move(now)) {}

bool HeadMemoryKeeper::HoldsUnreadRecords() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unread;
}

bool HeadMemoryKeeper::ResetOwed() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_unread && m_resetOwed;
}

bool HeadMemoryKeeper::RetryResetAtThisWeatherPoll() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_unread && m_resetOwed && m_savedSinceLeftOut;
}

void HeadMemoryKeeper::NoteHistorySaved() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_savedSinceLeftOut = true;
}

bool HeadMemoryKeeper::DownloadAtThisWeatherPoll() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unread && (!m_noDownloadBefore || m_now() >= *m_noDownloadBefore);
}

void HeadMemoryKeeper::MarkUnread() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_unread)
        return;
    m_unread = true;
    m_coveredUntil = m_lastLive;
}

void HeadMemoryKeeper::NoteLiveReading(TDateTime headTime) {
    std::lock_guard<std::mutex> guard(m_lock);
    // While records are unread their cover stays where it was: a reading now says nothing of
    // the time the head was not read.
    m_lastLive = headTime;
}

std::optional<TDateTime> HeadMemoryKeeper::DownloadStarts() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_recordsAskedFrom.reset();
    if (!m_unread) {
        m_unread = true;
        m_coveredUntil = m_lastLive;
    }
    return m_coveredUntil;
}

std::optional<TcapteursInfos>
HeadMemoryKeeper::PointStoredForRecord(const RecordBytes &record) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_stored.find(record);
    if (found == m_stored.end())
        return std::nullopt;
    return found->second;
}

void HeadMemoryKeeper::NoteRecordStored(const RecordBytes &record, const TcapteursInfos &point) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stored.emplace(record, point);
}

void HeadMemoryKeeper::DownloadEnded(const std::vector<RecordBytes> &recordsRead) {
    const std::set<RecordBytes> read(recordsRead.begin(), recordsRead.end());
    std::lock_guard<std::mutex> guard(m_lock);
    std::erase_if(m_stored, [&read](const auto &entry) { return !read.contains(entry.first); });
    m_unread = false;
    m_coveredUntil.reset();
    m_failedDownloads = 0;
    m_noDownloadBefore.reset();
}

void HeadMemoryKeeper::DownloadReadsRecords() {
    const Clock::time_point now = m_now();
    std::lock_guard<std::mutex> guard(m_lock);
    m_recordsAskedFrom = now;
}

void HeadMemoryKeeper::DownloadFailed() {
    const Clock::time_point now = m_now();
    std::lock_guard<std::mutex> guard(m_lock);
    m_unread = true;
    if (!m_recordsAskedFrom)
        return;
    m_failedDownloads = std::min(m_failedDownloads + 1, 20);
    const Clock::duration waited = std::clamp<Clock::duration>(
        now - *m_recordsAskedFrom, Clock::duration::zero(), kLongestWaitForDownload);
    const Clock::duration wait = std::min<Clock::duration>(
        waited * (1LL << (m_failedDownloads - 1)), kLongestWaitForDownload);
    m_noDownloadBefore = now + wait;
}

void HeadMemoryKeeper::leaveOut(const std::string &why) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (why == m_lastLeftOut)
            return;
        m_lastLeftOut = why;
    }
    LogMessage("Clock order left out, the head keeps its records: " + why);
}

bool HeadMemoryKeeper::ResetMemory(const std::function<void()> &sendClockOrder) {
    if (HoldsUnreadRecords()) {
        leaveOut("some are still unread, the next download reads them");
        return false;
    }
    // Saved here, just before the order: what the records and the readings of their time gave
    // is then on disk whatever comes after it, a power cut included.
    const std::string notOnDisk = m_save();
    if (!notOnDisk.empty()) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_resetOwed = true;
            m_savedSinceLeftOut = false;
        }
        leaveOut(notOnDisk);
        return false;
    }
    if (HoldsUnreadRecords()) { // marked meanwhile: a sleep came
        leaveOut("some are still unread, the next download reads them");
        return false;
    }
    try {
        sendClockOrder();
    } catch (...) {
        // The head may have reset its memory and set its clock, or not: the next download reads
        // whatever its memory holds, none of it counted as covered by readings stamped before.
        std::lock_guard<std::mutex> guard(m_lock);
        m_unread = true;
        m_lastLive.reset();
        m_coveredUntil.reset();
        throw;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // The head's clock may have gone back (a daylight-saving change): stamps of the readings
    // before no longer compare with those of its new records.
    m_lastLive.reset();
    m_coveredUntil.reset();
    m_stored.clear();
    m_resetOwed = false;
    m_lastLeftOut.clear();
    return true;
}
