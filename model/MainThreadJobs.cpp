/*
 * Lets any thread hand a job to the main thread. post appends the job to a mutex-guarded deque,
 * then queues a call of runPending on an object that lives in the application's thread, so that
 * thread's event loop runs the jobs in arrival order. PrepareMainThreadJobs creates that object
 * early, in the main thread. With no application, neither call does anything.
 */
#include "model/MainThreadJobs.h"

#include <QCoreApplication>
#include <QObject>

#include <deque>
#include <mutex>

namespace {

class MainThreadQueue final : public QObject {
    Q_OBJECT

public:
    void post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_jobs.push_back(std::move(job));
        }
        QMetaObject::invokeMethod(this, "runPending", Qt::QueuedConnection);
    }

    // Each job runs with the lock released, so a job may post more jobs. One call may also drain
    // jobs from later posts, and the calls those posts queued then find the deque empty.
    Q_INVOKABLE void runPending() {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_jobs;
};

// Made once while an application exists, and kept for the rest of the run.
MainThreadQueue *mainThreadQueue() {
    static MainThreadQueue *const queue = [] {
        auto *made = new MainThreadQueue;
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return queue;
}

} // namespace

void InMainThread(std::function<void()> job) {
    if (QCoreApplication::instance() != nullptr)
        mainThreadQueue()->post(std::move(job));
}

void PrepareMainThreadJobs() {
    if (QCoreApplication::instance() != nullptr)
        mainThreadQueue();
}

#include "MainThreadJobs.moc"
