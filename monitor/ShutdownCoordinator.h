// The steps that keep the head's clock and the history safe when the monitor closes, logs off,
// suspends and resumes, each run once and in order; the window only supplies its hooks.
#pragma once

#include "sensorlink/Commands.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class TComObjRs232;
class TThread_Communicate;

// How long the main thread waits for the head at a close or a suspend.
struct ShutdownBounds {
    // Running order lists (a poll, a download) before the clock is set.
    std::chrono::milliseconds ThreadWait{10000};
    // The clock-setting list, the port's wait included; after that the clock is skipped.
    std::chrono::milliseconds ClockWait{15000};
};

// The exit status of a close that could keep some points of the history in no file (the data
// folder full or read-only, say): EX_IOERR of sysexits.h, "an error occurred while doing I/O on
// some file", which service managers show by that name (systemd: "status=74/IOERR").
inline constexpr int kExitPointsNotKept = 74;

// What asks for the close: only the user is asked about live automation clients and shown
// a failed close in a box; nobody answers a box at log-off or when the last client has gone.
enum class CloseCause { User, LogOff, AutomationEnd, Quit };

struct ShutdownHooks {
    // Receives the order lists' messages (may be null).
    QObject *Receiver = nullptr;
    // Disables the weather, light and save timers.
    std::function<void()> StopMeasuringTimers;
    // The close only: stops the publishing timer and a running upload.
    std::function<void()> StopPublishing;
    // End of the resume order list (the start-up list's end handler).
    std::function<void(TThread_Communicate &)> ResumeListEnded;
    // Writes the graphs' scales and follow choices: empty when written, else why not. Absent
    // while there are no graph pages.
    std::function<std::string()> WriteGraphScales;
    // Automation objects still held by clients.
    std::function<bool()> ClientsAlive;
    // The "COM Server Warning" question; true for Yes. Absent: never close under clients.
    std::function<bool()> ConfirmCloseWithClients;
    // Shows a failed user close (the text is logged in every case).
    std::function<void(const std::string &)> ShowError;
    // The close steps ended (once): the application may end now, with this exit status.
    std::function<void(int exitStatus)> Finished;
};

class ShutdownCoordinator final {
public:
    enum class State { Running, Suspending, Suspended, Closing, Closed };

    // `port` is the window's own pointer: the close releases it, so nothing can use the port
    // object once it is closed.
    ShutdownCoordinator(std::shared_ptr<TComObjRs232> &port, ShutdownHooks hooks,
                        ShutdownBounds bounds = {});
    ~ShutdownCoordinator();
    ShutdownCoordinator(const ShutdownCoordinator &) = delete;
    ShutdownCoordinator &operator=(const ShutdownCoordinator &) = delete;

    // The automation server's side of the close: whether clients hold objects, and the
    // question asked then.
    void setAutomation(std::function<bool()> clientsAlive, std::function<bool()> confirm) {
        m_hooks.ClientsAlive = std::move(clientsAlive);
        m_hooks.ConfirmCloseWithClients = std::move(confirm);
    }

    // The close steps, at most once. True when the window may go: the steps ran (now or
    // before). False when the user kept the monitor for its clients, or when a close or a
    // suspend is running further up the stack (it finishes, or runs the close, itself).
    bool close(CloseCause cause);
    // The system ends the session (a termination signal, a shutdown): save and empty the
    // history, then close. Ignored once a close has started.
    bool logOff(const std::string &source);
    // The session manager asks to save: the history is written and kept (the monitor may
    // well go on running afterwards).
    void saveForSession();
    // logOff when the event loop can never run again (the display went away): a close or a
    // suspend under way further down this thread's stack will not resume, so the close runs
    // whole from here, its finished steps again.
    bool logOffWithoutEventLoop(const std::string &source);

    // Timers off, history saved, head's clock set (unless records of the head's memory are still
    // unread). Ignored while closing or suspended.
    void suspend();
    // The resume order list on every wake; its good end restarts the timers. A wake seen
    // during the suspend steps runs once they have finished.
    void resume();

    State state() const { return *m_sharedState; }
    // The timers may be restarted (by an order list's end handler): not while suspended or
    // closing.
    bool measuringAllowed() const { return state() == State::Running; }

    // Orders of the clock-setting list and of the resume list.
    static std::vector<Tcommand> ClockOrders();
    static std::vector<Tcommand> ResumeOrders();

private:
    bool runCloseSteps(CloseCause cause);
    void runSuspendSteps();
    void runResumeSteps();
    // Runs the clock-setting list, waiting at most ClockWait; true when the head's clock was set,
    // false when the list failed or was abandoned, or the keeper of the head's memory left the
    // order out (records not downloaded yet, or points not on disk: the order would erase them).
    bool setHeadClock();
    // False when the data files are busy further up this thread's stack (nothing written).
    // beforeExit: the history is about to go, see SaveDataFilesBeforeExit.
    bool saveHistory(bool beforeExit);
    // The last save before the history goes, then the history emptied once every point is on
    // disk (in its month's file, or kept beside it); false when it stays in memory. Notes the
    // points no file could take.
    bool saveAndEmptyHistory();
    void setState(State state) { *m_sharedState = state; }

    std::shared_ptr<TComObjRs232> &m_port;
    ShutdownHooks m_hooks;
    ShutdownBounds m_bounds;
    // Shared with the resume list's end handler, which may outlive the coordinator.
    std::shared_ptr<State> m_sharedState = std::make_shared<State>(State::Running);
    bool m_asking = false;
    bool m_resumePending = false;
    bool m_closePending = false;
    CloseCause m_pendingCause = CloseCause::LogOff;
    // Of the last save before the history goes: the points no file took, and what it raised.
    std::size_t m_pointsNotKept = 0;
    std::string m_saveFailure;
};
