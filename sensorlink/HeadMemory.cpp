#include "sensorlink/HeadMemory.h"

#include <atomic>

namespace {
std::atomic<bool> g_unread{true};
}

bool HeadMemoryHoldsUnreadRecords() {
    return g_unread.load();
}

void MarkHeadMemoryUnread() {
    g_unread.store(true);
}

void MarkHeadMemoryRead() {
    g_unread.store(false);
}
