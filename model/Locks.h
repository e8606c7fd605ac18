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

// Enters the lock; in the main thread it keeps processing pending events while it waits, so
// the window stays alive. Other threads simply block.
void EnterLockPumping(std::mutex &lock);

// RAII form of EnterLockPumping.
class PumpingLock {
public:
    explicit PumpingLock(std::mutex &lock)
        : m_lock(lock) {
        EnterLockPumping(m_lock);
    }
    ~PumpingLock() { m_lock.unlock(); }
    PumpingLock(const PumpingLock &) = delete;
    PumpingLock &operator=(const PumpingLock &) = delete;

private:
    std::mutex &m_lock;
};
