// Order lists: each runs on its own short-lived thread against the serial port, one list at a
// time, and reports back through Qt events and an end handler run in the main thread.
//
// How an order list runs (TThread_Communicate::Execute):
//   1. NbThreadComRunning + 1 when the list is started, before its thread waits for the port
//      (a waiting list counts).
//   2. Take CS_ComPort for the whole list; LastComError := "".
//   3. For each order, first to last: values above kLastCommand are skipped; when the port's
//      closing flag is set the list stops there (outcome Stopped, no error message); else
//      the order executor runs the order. An exception of any kind stops the list.
//   4. On failure LastComError := message (still holding the port, so a list that takes the
//      port next always empties it after). Release CS_ComPort, empty the list.
//   5. On failure: WM_COMERROR posted to the receiver carrying the message, log "Error : " +
//      message. Then the end step is queued for the main thread.
//   6. NbThreadComRunning - 1, the thread's last act: whoever waits for the count to reach 0
//      may end the program at once.
//   7. In the main thread: the end handler, if set, with this list's own outcome; then a list
//      created "free when ended" deletes itself.
//
// The orders themselves are not here: an order executor (TOrderExecutor) runs one order with
// a TOrderContext giving the port, the timings, the closing flag, the message poster and the
// list's calibration record. The orders module installs its executor with SetOrderExecutor()
// at start-up; a list can also be given one explicitly (tests).
#pragma once

#include "model/Records.h"
#include "sensorlink/ComObjRs232.h"
#include "sensorlink/Commands.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QObject;

// How one order list ended, carried to its own end handler and error message.
struct TComOutcome {
    bool Failed = false;  // an order raised; Error holds its message
    bool Stopped = false; // the closing flag stopped the list before every order ran
    std::string Error;
    bool Succeeded() const { return !Failed && !Stopped; }
};

// A text that threads read and write whole, one at a time.
class TGuardedText {
public:
    std::string Get() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }
    void Set(std::string text) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_text = std::move(text);
    }

private:
    mutable std::mutex m_lock;
    std::string m_text;
};

// Test seam: when set, called just before a list's thread is created; what it raises is raised
// by Start() as a thread that cannot be created (EAGAIN) would be.
extern void (*BeforeOrderListThreadStartHook)();

// Message of the latest failed list, emptied by each list as it takes the port. Only a copy
// for whoever wants the latest text: an end handler judges its own list's Outcome().
extern TGuardedText LastComError;
// Lists between the start and the end of their run, those waiting for the port included.
extern std::atomic<std::uint16_t> NbThreadComRunning;

// Waits until no list runs or waits for the port, at most `timeout` (shutdown, suspend). In
// the main thread it keeps processing events meanwhile, so end handlers and messages go on,
// and once no list runs it serves the end steps they queued.
bool WaitForComThreads(std::chrono::milliseconds timeout);

// What an order sees of the list that runs it.
class TOrderContext {
public:
    using Poster = std::function<void(int message, std::int64_t wParam, std::int64_t lParam,
                                      std::string text)>;
    TOrderContext(TComObjRs232 &port, Poster poster, TCalibrationPD &calibration)
        : m_port(port)
        , m_poster(std::move(poster))
        , m_calibration(calibration) {}

    TComObjRs232 &Port() { return m_port; }
    const TComTimings &Timings() const { return m_port.Timings(); }
    // True once shutdown asked order lists to stop; long orders look at it between steps.
    bool Closing() const { return m_port.Closing(); }
    // Waits `pause` (one of the Timings() pauses); returns false early when closing is asked.
    bool Pause(std::chrono::milliseconds pause) { return m_port.WaitUnlessClosing(pause); }
    // Posts WM_COMVERSION, WM_COMPROGRESS... to the list's receiver; never waits.
    void PostMessage(int message, std::int64_t wParam = 0, std::int64_t lParam = 0,
                     std::string text = {}) {
        if (m_poster)
            m_poster(message, wParam, lParam, std::move(text));
    }
    // The list's FCalibrationPD, filled by TCom_CalibratePD.
    TCalibrationPD &CalibrationPD() { return m_calibration; }

private:
    TComObjRs232 &m_port;
    Poster m_poster;
    TCalibrationPD &m_calibration;
};

// Runs one order of a list; raises to stop the list.
class TOrderExecutor {
public:
    virtual ~TOrderExecutor() = default;
    virtual void Run(Tcommand order, TOrderContext &context) = 0;
};

// The executor lists use unless given one. Until one is installed, every order fails.
void SetOrderExecutor(std::shared_ptr<TOrderExecutor> executor);
std::shared_ptr<TOrderExecutor> CurrentOrderExecutor();

class TThread_Communicate final {
public:
    using TEndHandler = std::function<void(TThread_Communicate &)>;

    // Created suspended. receiver gets the messages (may be null); port may be null (every
    // exchange then fails with the write error). A list created free when ended must be
    // created with new and deletes itself in the main thread after its end handler (at exit,
    // once ended, when its end step never ran).
    TThread_Communicate(std::vector<Tcommand> orders, QObject *receiver,
                        std::shared_ptr<TComObjRs232> port, bool freeOnTerminate,
                        std::shared_ptr<TOrderExecutor> executor = CurrentOrderExecutor());
    // Waits for the run to end when it was started.
    ~TThread_Communicate();
    TThread_Communicate(const TThread_Communicate &) = delete;
    TThread_Communicate &operator=(const TThread_Communicate &) = delete;

    // Runs in the main thread after the list ended; set it before Start().
    void SetOnTerminate(TEndHandler handler) { m_onTerminate = std::move(handler); }
    void Start();
    // Blocks until the list has run and its thread has ended (for the lists the caller waits
    // for); the list no longer counts in NbThreadComRunning then.
    void WaitFor();
    // Same, for at most `timeout`; true when it ended.
    bool WaitFor(std::chrono::milliseconds timeout);
    bool Finished() const;

    // The list's outcome and calibration record; meaningful once it ended.
    TComOutcome Outcome() const;
    TCalibrationPD CalibrationPD() const;

    // new + SetOnTerminate + Start for a list that frees itself.
    static TThread_Communicate *StartList(std::vector<Tcommand> orders, QObject *receiver,
                                          std::shared_ptr<TComObjRs232> port,
                                          TEndHandler onTerminate = {});

private:
    struct State;
    void Execute();
    static void finishInMainThread(const std::shared_ptr<State> &state);
    void joinEnded();

    std::vector<Tcommand> m_commands; // FCommand
    std::shared_ptr<TComObjRs232> m_port;
    std::shared_ptr<TOrderExecutor> m_executor;
    bool m_freeOnTerminate;
    TEndHandler m_onTerminate;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
