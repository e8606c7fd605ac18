#include "model/Locks.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Holds a lock in another thread until told to let it go.
class Holder {
public:
    explicit Holder(std::mutex &lock)
        : m_thread([this, &lock] {
            std::lock_guard<std::mutex> hold(lock);
            m_holding = true;
            while (!m_release)
                std::this_thread::yield();
        }) {
        while (!m_holding)
            std::this_thread::yield();
    }
    ~Holder() {
        m_release = true;
        m_thread.join();
    }
    void release() { m_release = true; }

private:
    std::atomic<bool> m_holding{false}, m_release{false};
    std::thread m_thread;
};
} // namespace

TEST(Locks, MainThreadProcessesEventsWhileItWaits) {
    ASSERT_TRUE(IsMainThread());
    Holder worker(CS_Data);
    bool handlerRan = false;
    // Only an event handled during the wait can let the worker go.
    QTimer::singleShot(0, [&] {
        handlerRan = true;
        worker.release();
    });
    PumpingLock lock(CS_Data);
    EXPECT_TRUE(lock.owns());
    EXPECT_TRUE(handlerRan);
}

TEST(Locks, ReentryFromAPumpedHandlerIsRefusedNotDeadlocked) {
    bool nestedOwned = true;
    bool nestedWaitedInTurn = false;
    {
        PumpingLock outer(CS_DataFiles);
        ASSERT_TRUE(outer.owns());
        Holder worker(CS_Data);
        QTimer::singleShot(0, [&] {
            // Run from the outer frame's wait below: the main thread already holds the lock.
            PumpingLock nested(CS_DataFiles);
            nestedOwned = nested.owns();
            // A handler may still wait for a lock held elsewhere, in turn.
            std::thread([&] {
                std::this_thread::yield();
                worker.release();
            }).detach();
            PumpingLock inTurn(CS_Data);
            nestedWaitedInTurn = inTurn.owns();
        });
        PumpingLock second(CS_Data); // pumps while the worker holds it
        EXPECT_TRUE(second.owns());
    }
    EXPECT_FALSE(nestedOwned);
    EXPECT_TRUE(nestedWaitedInTurn);
    // Released properly: the lock can be entered again, from here and from another thread.
    ASSERT_TRUE(EnterLockPumping(CS_DataFiles));
    LeaveLockPumping(CS_DataFiles);
    std::thread([] {
        EXPECT_TRUE(EnterLockPumping(CS_DataFiles));
        LeaveLockPumping(CS_DataFiles);
    }).join();
}
