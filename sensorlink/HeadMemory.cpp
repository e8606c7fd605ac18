#include "sensorlink/HeadMemory.h"

#include <map>
#include <mutex>
#include <set>

namespace {

struct Knowledge {
    bool unread = true;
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
    g_knowledge.unread = true;
}

void MarkHeadMemoryRead() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_knowledge.unread = false;
}

void NoteHeadMemoryReset() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_knowledge.stored.clear();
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
