#include "monitor/ShutdownCoordinator.h"

#include "model/InterfaceText.h"

#include "monitor/ThreadsAtExit.h"

#include "model/DataFiles.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "model/Records.h"
#include "sensorlink/ComObjRs232.h"
#include "sensorlink/ComThread.h"
#include "sensorlink/SensorOrders.h"

#include <QCoreApplication>

#include <mutex>
#include <optional>

namespace {

// Waits for the list's end, at most `bound`, serving the main thread's events meanwhile so
// the window, the automation clients and the other lists' end handlers are not held up.
bool waitForList(TThread_Communicate &list, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const bool pump = IsMainThread() && QCoreApplication::instance() != nullptr;
    for (;;) {
        if (list.WaitFor(std::chrono::milliseconds(pump ? 5 : 50)))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (pump)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

long long secondsOf(std::chrono::milliseconds bound) {
    return static_cast<long long>(bound.count() / 1000);
}

} // namespace

ShutdownCoordinator::ShutdownCoordinator(std::shared_ptr<TComObjRs232> &port, ShutdownHooks hooks,
                                         ShutdownBounds bounds)
    : m_port(port)
    , m_hooks(std::move(hooks))
    , m_bounds(bounds) {}

ShutdownCoordinator::~ShutdownCoordinator() = default;

std::vector<Tcommand> ShutdownCoordinator::ClockOrders() {
    return {TCom_SetDate};
}

std::vector<Tcommand> ShutdownCoordinator::ResumeOrders() {
    return {TCom_GetVersion_Wait, TCom_GetVersion, TCom_DownLoadData, TCom_SetDate};
}

bool ShutdownCoordinator::close(CloseCause cause) {
    switch (state()) {
    case State::Closed:
        return true;
    case State::Closing:
        LogMessage("Close requested again: the close already running goes on");
        return false;
    case State::Suspending:
        // The suspend steps hold the port's last list; the close follows them.
        LogMessage("Close requested during the suspend steps: it follows them");
        if (!m_closePending || cause != CloseCause::User)
            m_pendingCause = cause;
        m_closePending = true;
        return false;
    case State::Running:
    case State::Suspended:
        break;
    }
    if (cause == CloseCause::User) {
        if (m_asking)
            return false;
        if (m_hooks.ClientsAlive && m_hooks.ClientsAlive()) {
            // Asked before any step, so "No" leaves the monitor measuring as it was.
            m_asking = true;
            const bool yes = m_hooks.ConfirmCloseWithClients && m_hooks.ConfirmCloseWithClients();
            m_asking = false;
            if (state() == State::Closed)
                return true; // another close ran while the question was up
            if (state() != State::Running && state() != State::Suspended)
                return false;
            if (!yes) {
                LogMessage("Close cancelled: automation clients still hold objects");
                return false;
            }
        }
    }
    return runCloseSteps(cause);
}

bool ShutdownCoordinator::runCloseSteps(CloseCause cause) {
    setState(State::Closing);
    // Each group of steps catches its own failure: a failed clock or port never costs the
    // save. The first failure is the one reported.
    std::string failure;
    auto attempt = [&failure](auto &&steps) {
        try {
            steps();
        } catch (const Exception &e) {
            if (failure.empty())
                failure = e.Message();
        } catch (const std::exception &e) {
            if (failure.empty())
                failure = e.what();
        }
    };
    attempt([this] {
        if (m_hooks.StopPublishing)
            m_hooks.StopPublishing();
        if (m_hooks.StopMeasuringTimers)
            m_hooks.StopMeasuringTimers();
        // Lists still running stop between orders instead of finishing a long download or a
        // wake-up that may take minutes.
        if (m_port)
            m_port->SetClosing(true);
        LogMessage("Waits for threadcom to terminate....");
        WaitForComThreads(m_bounds.ThreadWait);
        LogMessage("Waits for threadcom terminated, start thread set date");
        if (m_port)
            m_port->SetClosing(false);
        if (setHeadClock())
            LogMessage("Thread set date complete");
    });
    attempt([this] {
        if (m_port) {
            m_port->SetClosing(true); // an abandoned list that still holds it stops at once
            m_port->CloseCom();
        }
        m_port.reset();
        LogMessage("ComObjRs232 destroyed");
    });
    attempt([this] {
        if (!saveAndEmptyHistory())
            return;
        // The session's end saved and emptied the history: what went wrong then is said again.
        if (!m_saveFailure.empty())
            throw Exception(m_saveFailure);
        LogMessage("Data saved");
    });
    attempt([this] {
        FormReady = false;
        const std::string notWritten =
            m_hooks.WriteGraphScales ? m_hooks.WriteGraphScales() : std::string();
        LogMessage(notWritten.empty() ? std::string("Registry saved")
                                      : "Registry not saved -> " + notWritten);
        LogMessage("Registry exit");
    });
    if (!failure.empty()) {
        const std::string text =
            TrText("Messages", "Erreur lors de la fermeture de l'application : ") + failure;
        LogMessage(text);
        if (cause == CloseCause::User && m_hooks.ShowError)
            m_hooks.ShowError(text);
    }
    // Points only in memory at the end are lost: the status says so to whoever started us.
    const int status = m_pointsNotKept > 0 ? kExitPointsNotKept : 0;
    if (status != 0)
        LogMessage(Format("%d point(s) of the history kept in no file -> exit status %d",
                          static_cast<long long>(m_pointsNotKept), status));
    setState(State::Closed);
    if (m_hooks.Finished)
        m_hooks.Finished(status);
    return true;
}

bool ShutdownCoordinator::logOff(const std::string &source) {
    if (state() == State::Closing || state() == State::Closed) {
        LogMessage("Session end (" + source + ") during the close: nothing more to do");
        return state() == State::Closed;
    }
    LogMessage("Window is closing application closes forcefully -> closing application and "
               "saving datas (" +
               source + ")");
    LogMessage("");
    if (state() == State::Suspending)
        return close(CloseCause::LogOff);
    try {
        // The close's own save then finds nothing but what came in meanwhile.
        saveAndEmptyHistory();
    } catch (const Exception &e) {
        // Kept in memory: the close's save tries again.
        LogMessage("Session end save failed -> " + e.Message());
    } catch (const std::exception &e) {
        LogMessage(std::string("Session end save failed -> ") + e.what());
    }
    return close(CloseCause::LogOff);
}

bool ShutdownCoordinator::logOffWithoutEventLoop(const std::string &source) {
    if (state() == State::Closing || state() == State::Suspending) {
        LogMessage("The close or suspend under way cannot go on: closing again from the start");
        setState(State::Running);
    }
    return logOff(source);
}

void ShutdownCoordinator::saveForSession() {
    if (state() == State::Closing || state() == State::Closed)
        return;
    LogMessage("Session manager asks to save -> saving datas");
    try {
        saveHistory(false);
    } catch (const Exception &e) {
        LogMessage("Session save failed -> " + e.Message());
    } catch (const std::exception &e) {
        LogMessage(std::string("Session save failed -> ") + e.what());
    }
}

bool ShutdownCoordinator::saveHistory(bool beforeExit) {
    {
        // Refused only when this thread is already inside a save further up the stack (an
        // event served while it waits): that save writes the history as it stands once it gets
        // the files, so the history must stay in memory for it.
        PumpingLock probe(CS_DataFiles);
        if (!probe) {
            LogMessage("Data files busy: the save already running writes the history");
            return false;
        }
    }
    if (beforeExit)
        SaveDataFilesBeforeExit(DataPath, 2, DataStation);
    else
        SaveDataFiles(DataPath, 2, DataStation);
    return true;
}

bool ShutdownCoordinator::saveAndEmptyHistory() {
    {
        std::lock_guard lock(DataStation.Lock);
        if (DataStation.Points.empty())
            return true; // emptied by the session's end, whose save said what it did
    }
    // A reading stored while the save waited for the files is not on disk yet: one more pass.
    std::optional<EMonthsNotSaved> failure;
    bool emptied = false;
    for (int pass = 0; pass < 2 && !emptied; ++pass) {
        failure.reset();
        try {
            if (!saveHistory(true))
                return false;
        } catch (const EMonthsNotSaved &e) {
            // The months whose points went beside their files are on disk all the same.
            failure = e;
        }
        emptied = ClearHistory(DataStation);
    }
    m_pointsNotKept = failure ? failure->PointsNotKept() : 0;
    m_saveFailure = failure ? failure->Message() : std::string();
    if (failure)
        throw *failure;
    return emptied;
}

bool ShutdownCoordinator::setHeadClock() {
    // The clock order goes out only when the keeper of the head's memory lets it: records still
    // unread, or points not on disk, leave it out and the head keeps them for the next start.
    auto list =
        std::make_unique<TThread_Communicate>(ClockOrders(), m_hooks.Receiver, m_port, false);
    list->Start();
    if (waitForList(*list, m_bounds.ClockWait)) {
        const auto memory = InstalledHeadMemory();
        return list->Outcome().Succeeded() && !memory->HoldsUnreadRecords() && !memory->ResetOwed();
    }
    LogMessage(Format("Thread set date still waiting after %d s: the head's clock is not set",
                      secondsOf(m_bounds.ClockWait)));
    // The list may still get the port later: it must outlive this frame.
    KeepUntilExit(std::move(list));
    return false;
}

void ShutdownCoordinator::suspend() {
    switch (state()) {
    case State::Running:
        break;
    case State::Suspended:
    case State::Suspending:
        LogMessage("Suspend requested again: already done");
        return;
    case State::Closing:
    case State::Closed:
        LogMessage("Suspend during the close: the close's steps cover it");
        return;
    }
    runSuspendSteps();
    if (m_closePending) {
        m_closePending = false;
        m_resumePending = false;
        close(m_pendingCause);
        return;
    }
    if (m_resumePending) {
        m_resumePending = false;
        runResumeSteps();
    }
}

void ShutdownCoordinator::runSuspendSteps() {
    setState(State::Suspending);
    if (m_hooks.StopMeasuringTimers)
        m_hooks.StopMeasuringTimers();
    // The system sleeps a few seconds after asking: a running list stops between orders so the
    // clock gets the port in time.
    if (m_port)
        m_port->SetClosing(true);
    WaitForComThreads(m_bounds.ThreadWait);
    if (m_port)
        m_port->SetClosing(false);
    LogMessage("Starts to hibernate -> saving datas");
    try {
        if (saveHistory(false))
            LogMessage("Starts to hibernate -> data saved...");
    } catch (const Exception &e) {
        LogMessage("Starts to hibernate -> save failed : " + e.Message());
    } catch (const std::exception &e) {
        LogMessage(std::string("Starts to hibernate -> save failed : ") + e.what());
    }
    if (setHeadClock())
        LogMessage("Starts to hibernate -> SetTime DS done!");
    LogMessage("");
    // The head records while the PC sleeps: until the wake's download has read those records,
    // no clock setting may erase them.
    InstalledHeadMemory()->MarkUnread();
    setState(State::Suspended);
}

void ShutdownCoordinator::resume() {
    switch (state()) {
    case State::Suspending:
        m_resumePending = true;
        return;
    case State::Closing:
    case State::Closed:
        return;
    case State::Running:
    case State::Suspended:
        break;
    }
    runResumeSteps();
}

void ShutdownCoordinator::runResumeSteps() {
    LogMessage("Resuming from hibernation");
    setState(State::Running);
    if (m_port)
        m_port->SetClosing(false);
    auto ended = m_hooks.ResumeListEnded;
    std::weak_ptr<State> state = m_sharedState;
    TThread_Communicate::StartList(ResumeOrders(), m_hooks.Receiver, m_port,
                                   [state, ended](TThread_Communicate &list) {
                                       // A close or a new suspend since: the timers stay off.
                                       const auto now = state.lock();
                                       if (ended && now && *now == State::Running)
                                           ended(list);
                                   });
    LogMessage("Resuming from hibernation, complete, thread started..");
}
