#include "sensorlink/HeadMemory.h"

#include <map>
#include <mutex>
#include <set>

namespace {

struct Knowledge {
    bool unread = true;
    std::optional<TDateTime> lastLive;     // since the clock was last set
    std::optional<TDateTime> coveredUntil; // while unread
    std::map<RecordBytes, TcapteursInfos> stored;
};

std::mutex g_lock;
Knowledge g_knowledge;

} // namespace

bool HeadMemoryHoldsUnreadRecords() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_knowledge.unread;
}

void MarkHeadMemoryUnread() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_knowledge.unread)
        return;
    g_knowledge.unread = true;
    g_knowledge.coveredUntil = g_knowledge.lastLive;
}

void MarkHeadMemoryRead() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_knowledge.unread = false;
    g_knowledge.coveredUntil.reset();
}

void NoteLiveReading(TDateTime headTime) {
    std::lock_guard<std::mutex> guard(g_lock);
    // While records are unread their cover stays where it was: a reading now says nothing of
    // the time the head was not read.
    g_knowledge.lastLive = headTime;
}

void NoteHeadMemoryReset() {
    std::lock_guard<std::mutex> guard(g_lock);
    // The head's clock may have gone back (a daylight-saving change): stamps of the readings
    // before no longer compare with those of its new records.
    g_knowledge.lastLive.reset();
    g_knowledge.coveredUntil.reset();
    g_knowledge.stored.clear();
}

std::optional<TDateTime> LiveReadingsCoverUntil() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_knowledge.unread)
        return std::nullopt;
    return g_knowledge.coveredUntil;
}

std::optional<TcapteursInfos> PointStoredForRecord(const RecordBytes &record) {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = g_knowledge.stored.find(record);
    if (found == g_knowledge.stored.end())
        return std::nullopt;
    return found->second;
}

void NoteRecordStored(const RecordBytes &record, const TcapteursInfos &point) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_knowledge.stored.emplace(record, point);
}

void KeepOnlyRecordsRead(const std::vector<RecordBytes> &records) {
    const std::set<RecordBytes> read(records.begin(), records.end());
    std::lock_guard<std::mutex> guard(g_lock);
    std::erase_if(g_knowledge.stored,
                  [&read](const auto &entry) { return !read.contains(entry.first); });
}

void ForgetHeadMemory() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_knowledge = Knowledge{};
}
