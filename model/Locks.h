// The program's locks and the main-thread-friendly way of entering them.
#pragma once

#include <mutex>

// Latest reading (CapteursInfos) and the head values the communication thread writes.
extern std::mutex CS_Data;
// The serial port: one order list at a time.
extern std::mutex CS_ComPort;
// One log line at a time.
extern std::mutex CS_Log;
// Writing of the monthly data files.
extern std::mutex CS_DataFiles;

// True in the thread that called MarkMainThread() (the program's main block does, first).
bool IsMainThread();
void MarkMainThread();

// Enters the lock. Other threads simply block. The main thread tries the lock and, while it is
// held elsewhere, processes pending events with a short sleep between tries, so the window
// stays alive; an event handler run from that wait may enter the same lock the same way and
// waits in turn.
//
// Re-entry guard: a handler run while the main thread already HOLDS the lock (it was entered
// by an outer frame that is now pumping, e.g. waiting for a second lock) cannot wait: the
// holder is below it on the stack. The call then returns false without touching the lock,
// which stays held by the outer frame. Other threads still cannot touch what it protects, so
// a handler that only reads or copies may go on; but the outer frame may be half-way through
// its own work, so work that must not nest (saving the data files) skips on false and is
// redone later (the save timer saves again at its next tick). The main thread must take
// these locks only through this function (or PumpingLock) and release them with
// LeaveLockPumping, so that the guard knows what it holds.
[[nodiscard]] bool EnterLockPumping(std::mutex &lock);
// Releases a lock entered with EnterLockPumping.
void LeaveLockPumping(std::mutex &lock);
// How many waits of EnterLockPumping the main thread is in now (each processing events below
// the frame that waits); 0 outside them.
int MainThreadLockWaits();

// RAII form of EnterLockPumping. owns() is false only in the nested case above: nothing to
// release, and an outer frame of this thread holds the lock.
class PumpingLock {
public:
    explicit PumpingLock(std::mutex &lock)
        : m_lock(lock)
        , m_owns(EnterLockPumping(lock)) {}
    ~PumpingLock() {
        if (m_owns)
            LeaveLockPumping(m_lock);
    }
    bool owns() const { return m_owns; }
    explicit operator bool() const { return m_owns; }
    PumpingLock(const PumpingLock &) = delete;
    PumpingLock &operator=(const PumpingLock &) = delete;

private:
    std::mutex &m_lock;
    bool m_owns;
};
