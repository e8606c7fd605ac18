#include "sensorlink/ComThread.h"

#include "model/InterfaceText.h"

#include "model/Errors.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/MainThreadJobs.h"
#include "sensorlink/ComMessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <functional>
#include <set>

TGuardedText LastComError;
void (*BeforeOrderListThreadStartHook)() = nullptr;
std::atomic<std::uint16_t> NbThreadComRunning{0};

namespace {
std::mutex g_executorLock;
std::shared_ptr<TOrderExecutor> g_executor;

// Until the orders are installed, a list fails clearly instead of doing nothing.
class NoOrders final : public TOrderExecutor {
public:
    void Run(Tcommand order, TOrderContext &) override {
        throw Exception("Ordre " + std::to_string(static_cast<int>(order)) + " non disponible");
    }
};
} // namespace

void SetOrderExecutor(std::shared_ptr<TOrderExecutor> executor) {
    std::lock_guard<std::mutex> guard(g_executorLock);
    g_executor = std::move(executor);
}

std::shared_ptr<TOrderExecutor> CurrentOrderExecutor() {
    std::lock_guard<std::mutex> guard(g_executorLock);
    if (!g_executor)
        return std::make_shared<NoOrders>();
    return g_executor;
}

bool WaitForComThreads(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const bool pump = IsMainThread() && QCoreApplication::instance() != nullptr;
    while (NbThreadComRunning.load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (pump)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Each list queued its end step before it stopped counting: run them now, so every list
    // that freed itself is gone before the caller closes or suspends.
    if (pump)
        QCoreApplication::processEvents();
    return true;
}

namespace {
// The lists created free when ended, from their creation until they are freed. Their end step
// frees them; one whose end step never ran (the window went first, or the program ended before
// serving its queued events) is freed here at exit once its thread has ended.
class SelfFreeingLists {
public:
    void add(TThread_Communicate *list) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lists.insert(list);
    }
    void remove(TThread_Communicate *list) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lists.erase(list);
    }
    ~SelfFreeingLists() {
        std::vector<TThread_Communicate *> ended;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (auto *list : m_lists)
                if (list->Finished())
                    ended.push_back(list);
        }
        // A list still running keeps what it uses: the program is leaving without it.
        for (auto *list : ended)
            delete list;
    }

private:
    std::mutex m_lock;
    std::set<TThread_Communicate *> m_lists;
};
SelfFreeingLists g_selfFreeing;
} // namespace

// What the list's thread and the main thread share. `owner` is touched in the main thread
// only (the constructor, the destructor and the end step), the rest under `lock`.
struct TThread_Communicate::State {
    std::mutex lock;
    std::condition_variable endedChanged;
    bool started = false;
    bool ended = false;
    TComOutcome outcome;
    TCalibrationPD calibration;
    QPointer<QObject> receiver;
    TThread_Communicate *owner = nullptr;
};

TThread_Communicate::TThread_Communicate(std::vector<Tcommand> orders, QObject *receiver,
                                         std::shared_ptr<TComObjRs232> port, bool freeOnTerminate,
                                         std::shared_ptr<TOrderExecutor> executor)
    : m_commands(std::move(orders))
    , m_port(port ? std::move(port) : std::make_shared<TComObjRs232>())
    , m_executor(std::move(executor))
    , m_freeOnTerminate(freeOnTerminate)
    , m_state(std::make_shared<State>()) {
    m_state->receiver = receiver;
    m_state->owner = this;
    if (m_freeOnTerminate)
        g_selfFreeing.add(this);
}

TThread_Communicate::~TThread_Communicate() {
    if (m_freeOnTerminate)
        g_selfFreeing.remove(this);
    m_state->owner = nullptr;
    if (m_thread.joinable())
        m_thread.join();
}

TThread_Communicate *TThread_Communicate::StartList(std::vector<Tcommand> orders, QObject *receiver,
                                                    std::shared_ptr<TComObjRs232> port,
                                                    TEndHandler onTerminate) {
    auto list =
        std::make_unique<TThread_Communicate>(std::move(orders), receiver, std::move(port), true);
    list->SetOnTerminate(std::move(onTerminate));
    list->Start(); // a list whose thread could not start is freed here
    return list.release();
}

void TThread_Communicate::Start() {
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (m_state->started)
            return;
        m_state->started = true;
    }
    PrepareMainThreadJobs();
    // Counted from here: a wait for the lists can never slip in before the thread has begun.
    NbThreadComRunning.fetch_add(1);
    try {
        if (BeforeOrderListThreadStartHook != nullptr)
            BeforeOrderListThreadStartHook();
        m_thread = std::thread([this] {
            Execute();
            // The thread's very last act. Once the count is 0 the program may end and tear
            // down the log, the locks and the application object, so nothing may follow it.
            NbThreadComRunning.fetch_sub(1);
        });
    } catch (...) {
        NbThreadComRunning.fetch_sub(1);
        {
            // Never started: a wait for it returns at once, and Start() may try again.
            std::lock_guard<std::mutex> guard(m_state->lock);
            m_state->started = false;
        }
        m_state->endedChanged.notify_all();
        throw;
    }
}

void TThread_Communicate::WaitFor() {
    {
        std::unique_lock<std::mutex> guard(m_state->lock);
        m_state->endedChanged.wait(guard, [this] { return m_state->ended || !m_state->started; });
    }
    joinEnded();
}

bool TThread_Communicate::WaitFor(std::chrono::milliseconds timeout) {
    {
        std::unique_lock<std::mutex> guard(m_state->lock);
        if (!m_state->endedChanged.wait_for(guard, timeout, [this] { return m_state->ended; }))
            return false;
    }
    joinEnded();
    return true;
}

void TThread_Communicate::joinEnded() {
    // Only its last step is left, leaving the count: once it returns the list is wholly over.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool TThread_Communicate::Finished() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->ended;
}

TComOutcome TThread_Communicate::Outcome() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->outcome;
}

TCalibrationPD TThread_Communicate::CalibrationPD() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->calibration;
}

void TThread_Communicate::Execute() {
    // Everything the thread needs is copied or shared here: a list freed early by its creator
    // never leaves the thread with dangling members.
    const std::shared_ptr<State> state = m_state;
    const std::shared_ptr<TComObjRs232> port = m_port;
    const std::shared_ptr<TOrderExecutor> executor = m_executor;
    const std::vector<Tcommand> commands = m_commands;

    auto post = [state](int message, std::int64_t wParam, std::int64_t lParam, std::string text) {
        InMainThread([state, message, wParam, lParam, text = std::move(text)] {
            // The receiver is checked where it lives: a closed dialog gets nothing.
            if (QObject *receiver = state->receiver.data()) {
                TComMessageEvent event(message, wParam, lParam, text);
                QCoreApplication::sendEvent(receiver, &event);
            }
        });
    };

    TComOutcome outcome;
    TCalibrationPD calibration;
    try {
        std::unique_lock<std::mutex> portLock(CS_ComPort);
        LastComError.Set(std::string());
        TOrderContext context(*port, post, calibration);
        try {
            for (Tcommand order : commands) {
                if (static_cast<std::uint8_t>(order) > kLastCommand)
                    continue;
                if (port->Closing()) {
                    outcome.Stopped = true;
                    break;
                }
                if (!executor)
                    throw Exception("Ordre " + std::to_string(static_cast<int>(order)) +
                                    " non disponible");
                executor->Run(order, context);
            }
        } catch (const std::exception &e) {
            outcome.Failed = true;
            outcome.Error = e.what();
        } catch (...) {
            outcome.Failed = true;
            outcome.Error = TrText("Messages", "Erreur inconnue");
        }
        // Still holding the port: the shared copy then always follows the order of the lists.
        if (outcome.Failed)
            LastComError.Set(outcome.Error);
    } catch (const std::exception &e) {
        // Taking the lock itself failed: the list did not run.
        outcome.Failed = true;
        outcome.Error = e.what();
        LastComError.Set(outcome.Error);
    } catch (...) {
        outcome.Failed = true;
        outcome.Error = TrText("Messages", "Erreur inconnue");
        LastComError.Set(outcome.Error);
    }
    m_commands.clear();

    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->outcome = outcome;
        state->calibration = calibration;
    }
    if (outcome.Failed) {
        post(WM_COMERROR, 0, 0, outcome.Error);
        LogMessage("Error : " + outcome.Error);
    } else if (outcome.Stopped) {
        LogMessage("Order list stopped: the port is closing");
    }

    // Queued while the list still counts as running, so whoever waits for the count to reach 0
    // finds it queued; and before `ended` is set, so it always finds the list's state complete.
    InMainThread([state] { finishInMainThread(state); });
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->ended = true;
    }
    state->endedChanged.notify_all();
}

void TThread_Communicate::finishInMainThread(const std::shared_ptr<State> &state) {
    TThread_Communicate *list = state->owner;
    if (list == nullptr)
        return; // its creator freed it already
    if (list->m_onTerminate) {
        try {
            list->m_onTerminate(*list);
        } catch (const std::exception &e) {
            LogMessage(std::string("End handler -> ") + e.what());
        } catch (...) {
            LogMessage("End handler -> Erreur inconnue");
        }
    }
    if (list->m_freeOnTerminate && state->owner == list)
        delete list;
}
