// The close, log-off, suspend and resume steps against the fake head: what reaches the head and
// the monthly files, each step once, the bounded waits, and what the window's hooks see.
#include "monitor/ShutdownCoordinator.h"
#include "monitor/ThreadsAtExit.h"

#include "tests/sensorlink/LinkTestKit.h"
#include "tests/support/ChildWithin.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include "model/AtomicFile.h"
#include "model/DataFiles.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/Records.h"
#include "sensorlink/ComThread.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/SensorOrders.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {
using namespace linktest;

// The sensor orders, except that a weather poll can be made to hang on the port, deaf to the
// closing flag, as a list stuck in a driver would.
class HangingPoll final : public TOrderExecutor {
public:
    void Run(Tcommand order, TOrderContext &context) override {
        if (order == TCom_getSensorInfos) {
            std::unique_lock<std::mutex> guard(m_lock);
            if (m_hang) {
                m_hanging = true;
                m_changed.notify_all();
                m_changed.wait(guard, [this] { return !m_hang; });
                return;
            }
        }
        m_orders.Run(order, context);
    }
    void hang() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hang = true;
    }
    bool waitHanging() {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, 10s, [this] { return m_hanging; });
    }
    void release() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_hang = false;
        }
        m_changed.notify_all();
    }

private:
    TSensorOrders m_orders{InstalledHeadMemory()};
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_hang = false;
    bool m_hanging = false;
};

TcapteursInfos PointAt(TDateTime when, double ambient) {
    TcapteursInfos p;
    p.DateSysteme = when;
    p.ValueTempDeg = ambient;
    return p;
}

std::size_t CountOf(const std::string &text, const std::string &what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class ShutdownTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataDeclaraInit();
        ClearHistory(DataStation);
        logsInTestFolder();
        DataPath = MakeTestFolder("data") + "/";
        AppPath = MakeTestFolder("app") + "/";
        InstallSensorOrders(); // knowing nothing of the head's memory yet
        executor = std::make_shared<HangingPoll>();
        SetOrderExecutor(executor);
        port = openOn(head, 5, fastTimings());
        InstalledHeadMemory()->DownloadEnded({}); // as after the start-up download
        hooks.Receiver = &messages;
        hooks.StopMeasuringTimers = [this] { ++timersStopped; };
        hooks.ResumeListEnded = [this](TThread_Communicate &list) {
            resumeOutcomes.push_back(list.Outcome());
        };
        hooks.WriteGraphScales = [this] { return ++scalesWritten, std::string(); };
        hooks.ClientsAlive = [this] { return clientsAlive; };
        hooks.ConfirmCloseWithClients = [this] {
            ++questions;
            return answerYes;
        };
        hooks.ShowError = [this](const std::string &text) { errors.push_back(text); };
        hooks.Finished = [this](int status) {
            ++finished;
            exitStatus = status;
        };
    }
    void TearDown() override {
        executor->release();
        EXPECT_TRUE(OutliveWorkerThreads(10s));
        InstallSensorOrders();
        DataDeclaraInit();
    }

    ShutdownCoordinator make(ShutdownBounds bounds = {}) {
        return ShutdownCoordinator(port, hooks, bounds);
    }

    // Readings kept in memory since the last save: the close must write them.
    void keepReadings() {
        std::lock_guard<std::mutex> guard(DataStation.Lock);
        const TDateTime now = Now();
        DataStation.Points = {PointAt(now - 0.002, 11.5), PointAt(now - 0.001, 12.5)};
    }
    // What the monthly files hold (the readings are minutes old: at most two months).
    std::vector<TcapteursInfos> savedThisMonth() const {
        std::vector<TcapteursInfos> points;
        const DateParts now = DecodeDate(Now());
        const DateParts before = DecodeDate(Now() - 0.05);
        for (const DateParts &d :
             before.month == now.month ? std::vector{now} : std::vector{before, now}) {
            const std::string name = DataFileName(DataPath, d.year, d.month);
            if (FileExists(name)) {
                const auto read = ReadDataFile(name);
                points.insert(points.end(), read.begin(), read.end());
            }
        }
        return points;
    }
    std::size_t requestsOf(std::uint8_t code) const {
        std::size_t count = 0;
        for (const auto &r : head.transcript())
            count += r.code() == code ? 1 : 0;
        return count;
    }

    FakeSensorHead head;
    FakeHeadModel model{head};
    std::shared_ptr<HangingPoll> executor;
    std::shared_ptr<TComObjRs232> port;
    MessageRecorder messages;
    ShutdownHooks hooks;
    int timersStopped = 0, scalesWritten = 0, questions = 0, finished = 0, exitStatus = -1;
    bool clientsAlive = false, answerYes = false;
    std::vector<TComOutcome> resumeOutcomes;
    std::vector<std::string> errors;
};

TEST_F(ShutdownTest, CloseSetsTheClockClosesThePortAndSavesInThatOrderOnce) {
    keepReadings();
    auto coordinator = make();
    std::weak_ptr<TComObjRs232> portSeen = port;

    EXPECT_TRUE(coordinator.close(CloseCause::User));

    EXPECT_EQ(requestsOf(OrderCode::SetDate), 1u);
    EXPECT_TRUE(model.state().lastSetDate.has_value());
    EXPECT_EQ(port, nullptr);
    EXPECT_TRUE(portSeen.expired()); // closed and freed: nothing can write to it any more
    const auto saved = savedThisMonth();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_DOUBLE_EQ(saved[1].ValueTempDeg, 12.5);
    EXPECT_TRUE(DataStation.Points.empty());
    EXPECT_FALSE(FormReady);
    EXPECT_EQ(timersStopped, 1);
    EXPECT_EQ(scalesWritten, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(questions, 0); // no clients: nothing to ask
    EXPECT_EQ(coordinator.state(), ShutdownCoordinator::State::Closed);

    const std::string log = todaysLog();
    std::size_t at = 0;
    for (const char *step :
         {"Waits for threadcom to terminate....",
          "Waits for threadcom terminated, start thread set date", "Thread set date complete",
          "ComObjRs232 destroyed", "Data saved", "Registry saved", "Registry exit"}) {
        const auto found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << " missing or out of order";
        at = found;
    }

    // Every later request finds the work done.
    EXPECT_TRUE(coordinator.close(CloseCause::User));
    EXPECT_TRUE(coordinator.logOff("SIGTERM"));
    coordinator.suspend();
    coordinator.resume();
    EXPECT_EQ(requestsOf(OrderCode::SetDate), 1u);
    EXPECT_EQ(requestsOf(OrderCode::Version), 0u);
    EXPECT_EQ(CountOf(todaysLog(), "Data saved"), 1u);
    EXPECT_EQ(finished, 1);
}

TEST_F(ShutdownTest, RequestsDuringTheWaitNeitherReuseThePortNorSaveTwice) {
    keepReadings();
    // A poll on the port when the close comes: its reply is slow, so the close waits for it.
    head.injectFault(FakeSensorHead::Fault::Late, 100ms);
    TThread_Communicate::StartList({TCom_getSensorInfos}, &messages, port);
    ASSERT_TRUE(head.waitForRequests(1, 5s));
    auto coordinator = make();

    std::vector<bool> nested;
    QTimer::singleShot(0, [&] {
        nested.push_back(coordinator.close(CloseCause::User));
        nested.push_back(coordinator.logOff("SIGTERM"));
        nested.push_back(coordinator.close(CloseCause::AutomationEnd));
        coordinator.suspend();
    });
    EXPECT_TRUE(coordinator.close(CloseCause::User));

    EXPECT_EQ(nested, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(requestsOf(OrderCode::SetDate), 1u);
    const auto transcript = head.transcript();
    EXPECT_EQ(transcript.front().code(), OrderCode::Readings); // the poll ran first, whole
    EXPECT_EQ(transcript.back().code(), OrderCode::SetDate);
    EXPECT_EQ(CountOf(todaysLog(), "Data saved"), 1u);
    EXPECT_EQ(CountOf(todaysLog(), "saving datas"), 0u); // the log-off steps did not run
    EXPECT_EQ(savedThisMonth().size(), 2u);
    EXPECT_EQ(finished, 1);
}

TEST_F(ShutdownTest, TheAutomationQuestionComesFirstAndNoCancelsTheClose) {
    struct Case {
        const char *name;
        CloseCause cause;
        bool clients;
        bool yes;
        int asked;
        bool closes;
    };
    const Case cases[] = {
        {"user, no clients", CloseCause::User, false, false, 0, true},
        {"user, clients, No", CloseCause::User, true, false, 1, false},
        {"user, clients, Yes", CloseCause::User, true, true, 1, true},
        {"log-off, clients", CloseCause::LogOff, true, false, 0, true},
        {"last client gone", CloseCause::AutomationEnd, true, false, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!port)
            port = openOn(head, 5, fastTimings());
        keepReadings();
        questions = 0;
        timersStopped = 0;
        clientsAlive = c.clients;
        answerYes = c.yes;
        const std::size_t setDatesBefore = requestsOf(OrderCode::SetDate);
        auto coordinator = make();

        EXPECT_EQ(coordinator.close(c.cause), c.closes);

        EXPECT_EQ(questions, c.asked);
        EXPECT_EQ(requestsOf(OrderCode::SetDate) - setDatesBefore, c.closes ? 1u : 0u);
        if (!c.closes) {
            // Nothing touched: measuring goes on, the port stays open, the history in memory.
            EXPECT_EQ(timersStopped, 0);
            ASSERT_NE(port, nullptr);
            EXPECT_TRUE(port->IsOpen());
            EXPECT_EQ(DataStation.Points.size(), 2u);
            EXPECT_EQ(coordinator.state(), ShutdownCoordinator::State::Running);
        } else {
            EXPECT_EQ(port, nullptr);
            EXPECT_TRUE(DataStation.Points.empty());
        }
    }
}

TEST_F(ShutdownTest, CloseOrSuspendDuringAMemoryDownloadKeepsWhatWasReadAndLeavesTheRestInTheHead) {
    std::vector<FakeMemoryPoint> memory(1000);
    const TDateTime now = Now();
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i].time = now - (memory.size() - i) * OneSecond;
    auto slowLink = [this](bool slow) {
        // Each record takes a few milliseconds to come.
        head.setOnRequest([slow](const FakeSensorHead::Request &request) {
            if (slow && request.code() == OrderCode::ReadRecord)
                std::this_thread::sleep_for(5ms);
        });
    };
    for (bool suspend : {false, true}) {
        SCOPED_TRACE(suspend ? "suspend" : "close");
        DataPath = MakeTestFolder("data") + "/";
        if (!port)
            port = openOn(head, 5, fastTimings());
        model.recordPoints(memory);
        slowLink(true);
        const std::size_t readBefore = requestsOf(OrderCode::ReadRecord);
        const std::size_t clocksBefore = requestsOf(OrderCode::SetDate);
        TThread_Communicate::StartList({TCom_DownLoadData}, &messages, port);
        ASSERT_TRUE(head.waitForRequests(head.transcript().size() + 30, 10s));
        auto coordinator = make();

        if (suspend)
            coordinator.suspend();
        else
            EXPECT_TRUE(coordinator.close(CloseCause::LogOff));

        const std::size_t records = requestsOf(OrderCode::ReadRecord) - readBefore;
        EXPECT_LT(records, memory.size()); // stopped between records, not read to the end
        // No clock: it would reset the head's pointer and erase the records not read.
        EXPECT_EQ(requestsOf(OrderCode::SetDate), clocksBefore);
        EXPECT_EQ(model.state().pointer, memory.size() * 17);
        const std::size_t kept = savedThisMonth().size();
        EXPECT_GE(kept + 1, records); // every record read reached the files (the last may be cut)
        EXPECT_GE(kept, 20u);
        const std::string log = todaysLog();
        EXPECT_NE(log.find("Lecture des données EEPROM interrompue"), std::string::npos);
        EXPECT_NE(log.find("Clock order left out, the head keeps its records: some are still "
                           "unread"),
                  std::string::npos);
        if (!suspend)
            continue;
        // The wake reads the whole memory again, then sets the clock.
        slowLink(false);
        coordinator.resume();
        ASSERT_TRUE(pumpUntil([&] { return !resumeOutcomes.empty(); }, 20s));
        EXPECT_TRUE(resumeOutcomes.back().Succeeded()) << resumeOutcomes.back().Error;
        EXPECT_EQ(savedThisMonth().size(), memory.size());
        EXPECT_EQ(requestsOf(OrderCode::SetDate), clocksBefore + 1);
        EXPECT_FALSE(InstalledHeadMemory()->HoldsUnreadRecords());
    }
}

// A month whose file cannot be written (a FIFO at its name) goes to a file beside it: nothing is
// lost, the status is 0, and the close says where. Where the folder takes no file at all, the
// readings stay in memory and the status says points were kept in no file.
TEST_F(ShutdownTest, AFailingStepNeverCostsTheSaveAndOnlyTheUserSeesABox) {
    enum class Folder { Writable, MonthIsAFifo, TakesNoFile };
    struct Case {
        const char *name;
        CloseCause cause;
        bool timersThrow;
        bool scalesThrow;
        Folder folder;
        bool saved;
        bool boxShown;
        int exitStatus;
    };
    const Case cases[] = {
        {"timers raise, user", CloseCause::User, true, false, Folder::Writable, true, true, 0},
        {"scales raise, log-off", CloseCause::LogOff, false, true, Folder::Writable, true, false,
         0},
        {"month kept beside, user", CloseCause::User, false, false, Folder::MonthIsAFifo, false,
         true, 0},
        {"save fails, user", CloseCause::User, false, false, Folder::TakesNoFile, false, true,
         kExitPointsNotKept},
        {"save fails, last client", CloseCause::AutomationEnd, false, false, Folder::TakesNoFile,
         false, false, kExitPointsNotKept},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataPath =
            c.folder != Folder::TakesNoFile ? MakeTestFolder("data") + "/" : "/proc/brumacast-no/";
        if (!port)
            port = openOn(head, 5, fastTimings());
        keepReadings();
        std::vector<std::string> months;
        for (const TcapteursInfos &p : DataStation.Points) {
            const DateParts d = DecodeDate(p.DateSysteme);
            months.push_back(DataFileName(DataPath, d.year, d.month));
            if (c.folder == Folder::MonthIsAFifo && !NameTaken(months.back())) {
                ASSERT_EQ(::mkfifo(months.back().c_str(), 0600), 0);
            }
        }
        errors.clear();
        finished = 0;
        ShutdownHooks failing = hooks;
        if (c.timersThrow)
            failing.StopMeasuringTimers = [] { throw Exception("timers"); };
        if (c.scalesThrow)
            failing.WriteGraphScales = []() -> std::string { throw Exception("scales"); };
        ShutdownCoordinator coordinator(port, failing);

        EXPECT_TRUE(coordinator.close(c.cause));

        EXPECT_EQ(savedThisMonth().size(), c.saved ? 2u : 0u);
        // What could not be written anywhere stays in memory rather than being thrown away.
        EXPECT_EQ(DataStation.Points.size(), c.folder == Folder::TakesNoFile ? 2u : 0u);
        if (c.folder == Folder::MonthIsAFifo) {
            std::size_t kept = 0;
            for (const std::string &month : std::set<std::string>(months.begin(), months.end()))
                kept += ReadDataFile(month + kPendingSuffix).size();
            EXPECT_EQ(kept, 2u);
        }
        EXPECT_EQ(port, nullptr);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(exitStatus, c.exitStatus);
        ASSERT_EQ(errors.size(), c.boxShown ? 1u : 0u);
        if (c.boxShown) {
            EXPECT_EQ(errors[0].rfind("Erreur lors de la fermeture de l'application : ", 0), 0u);
            if (c.folder == Folder::MonthIsAFifo) {
                EXPECT_NE(errors[0].find(months.back() + kPendingSuffix), std::string::npos)
                    << errors[0];
            }
        }
    }
}

TEST_F(ShutdownTest, CloseWithTheHeadHeldElsewhereEndsWithinTheBoundsAndStillSaves) {
    keepReadings();
    executor->hang();
    TThread_Communicate::StartList({TCom_getSensorInfos}, &messages, port);
    ASSERT_TRUE(executor->waitHanging());
    auto coordinator = make({std::chrono::milliseconds(200), std::chrono::milliseconds(300)});
    clientsAlive = false;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(coordinator.close(CloseCause::User));
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_LT(took, 5s); // both waits gave up; nothing waited for the hung list's end
    EXPECT_EQ(savedThisMonth().size(), 2u);
    EXPECT_EQ(port, nullptr);
    const std::string log = todaysLog();
    EXPECT_NE(log.find("the head's clock is not set"), std::string::npos);
    EXPECT_EQ(log.find("Thread set date complete"), std::string::npos);
    EXPECT_TRUE(errors.empty());

    // The hung list lets go at last: the abandoned clock list finds the port closing and sends
    // nothing on it, and both threads end before the program would.
    executor->release();
    EXPECT_TRUE(OutliveWorkerThreads(10s));
    EXPECT_EQ(requestsOf(OrderCode::SetDate), 0u);
}

TEST_F(ShutdownTest, LogOffSavesOnceThenTheCloseFindsNothingNewToWrite) {
    keepReadings();
    auto coordinator = make();
    EXPECT_TRUE(coordinator.logOff("SIGTERM"));

    const std::string log = todaysLog();
    EXPECT_NE(log.find("closing application and saving datas (SIGTERM)"), std::string::npos);
    EXPECT_EQ(savedThisMonth().size(), 2u);
    EXPECT_EQ(requestsOf(OrderCode::SetDate), 1u);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(finished, 1);
    // Written once, by the log-off: a second write would have kept the first as ".back".
    const DateParts today = DecodeDate(Now() - 0.001); // the newest reading's month
    const std::string month = DataFileName(DataPath, today.year, today.month);
    EXPECT_TRUE(FileExists(month));
    EXPECT_FALSE(FileExists(month + ".back"));
}

TEST_F(ShutdownTest, AReadingEvaluatedAfterTheLogOffSaveJoinsItsMonthInsteadOfReplacingIt) {
    keepReadings();
    SaveDataFiles(DataPath, 2, DataStation);
    DataDeclaraInit();
    LoadDataFiles(DataPath, 1, DataStation); // the month is now held whole in memory
    ASSERT_EQ(DataStation.Points.size(), 2u);
    // A poll still on the port at log-off: the close waits for it and its reading is kept.
    head.injectFault(FakeSensorHead::Fault::Late, 100ms);
    TThread_Communicate::StartList({TCom_getSensorInfos}, &messages, port);
    ASSERT_TRUE(head.waitForRequests(1, 5s));
    QTimer::singleShot(0, [] {
        std::lock_guard<std::mutex> guard(DataStation.Lock);
        DataStation.Points.push_back(PointAt(Now(), 13.5));
    });
    auto coordinator = make();

    EXPECT_TRUE(coordinator.logOff("SIGHUP"));

    const auto saved = savedThisMonth();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_DOUBLE_EQ(saved[0].ValueTempDeg, 11.5);
    EXPECT_DOUBLE_EQ(saved[2].ValueTempDeg, 13.5);
}

TEST_F(ShutdownTest, ACloseServedInsideASaveLeavesTheHistoryToThatSave) {
    keepReadings();
    auto coordinator = make();
    {
        // This thread is inside a save further up the stack.
        PumpingLock outerSave(CS_DataFiles);
        ASSERT_TRUE(outerSave.owns());
        EXPECT_TRUE(coordinator.logOff("SIGTERM"));
        EXPECT_EQ(DataStation.Points.size(), 2u); // not emptied: nothing was written yet
        // Nor is the head's clock set: that would erase its records of the readings' time.
        EXPECT_EQ(requestsOf(OrderCode::SetDate), 0u);
    }
    SaveDataFiles(DataPath, 2, DataStation); // the outer save goes on
    EXPECT_EQ(savedThisMonth().size(), 2u);
}

TEST_F(ShutdownTest, SuspendSavesAndSetsTheClockAndResumeRunsTheStartUpListAgain) {
    keepReadings();
    model.change([](FakeHeadModel::State &s) { s.pointer = 0; });
    auto coordinator = make();

    coordinator.suspend();
    EXPECT_EQ(coordinator.state(), ShutdownCoordinator::State::Suspended);
    EXPECT_FALSE(coordinator.measuringAllowed());
    EXPECT_EQ(timersStopped, 1);
    EXPECT_EQ(savedThisMonth().size(), 2u);
    EXPECT_EQ(DataStation.Points.size(), 2u); // kept: the graphs still show them after the wake
    EXPECT_EQ(requestsOf(OrderCode::SetDate), 1u);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->IsOpen());
    coordinator.suspend(); // a second announcement does nothing more
    EXPECT_EQ(requestsOf(OrderCode::SetDate), 1u);

    coordinator.resume();
    ASSERT_TRUE(pumpUntil([&] { return !resumeOutcomes.empty(); }, 10s));
    EXPECT_TRUE(resumeOutcomes.front().Succeeded());
    EXPECT_TRUE(coordinator.measuringAllowed());
    // Wake-up, version (with the gains), download (an empty memory: its version only), clock.
    std::vector<std::uint8_t> codes;
    for (const auto &r : head.transcript())
        codes.push_back(r.code());
    EXPECT_EQ(codes, (std::vector<std::uint8_t>{OrderCode::SetDate, OrderCode::Version,
                                                OrderCode::Version, OrderCode::Gains,
                                                OrderCode::Version, OrderCode::SetDate}));
}

// The port could not be opened at the start (its adapter not plugged in yet) and its device is
// there at the wake: the wake-up's first version request opens it, and the resume list runs clean.
TEST_F(ShutdownTest, AWakeOpensAPortThatCouldNotBeOpenedAtTheStart) {
    const std::string link = MakeTestFolder("adapter") + "/ttyHead";
    WritePortMapping(6, link);
    port = std::make_shared<TComObjRs232>(fastTimings()); // the head's line is free again
    EXPECT_THROW(port->OpenCom(6, false), Exception);
    auto coordinator = make();
    coordinator.suspend();
    std::filesystem::create_symlink(head.slavePath(), link);
    const auto woken = std::chrono::steady_clock::now();
    coordinator.resume();
    ASSERT_TRUE(pumpUntil([&] { return !resumeOutcomes.empty(); }, 30s));
    EXPECT_TRUE(resumeOutcomes.front().Succeeded()) << resumeOutcomes.front().Error;
    EXPECT_TRUE(port->IsOpen());
    const std::string log = todaysLog();
    std::cout << "[ figures  ] resume list ended "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - woken).count()
              << " s after the wake; " << CountOf(log, "Version get_wait FAILED")
              << " wake-up requests failed\n";
    EXPECT_EQ(CountOf(log, "Version get_wait FAILED"), 0u);
}

TEST_F(ShutdownTest, AWakeOrACloseDuringTheSuspendStepsRunsAfterThem) {
    auto coordinator = make();
    // A slow clock reply keeps the suspend steps waiting, serving events meanwhile.
    head.injectFault(FakeSensorHead::Fault::Late, 100ms);
    QTimer::singleShot(0, [&] { coordinator.resume(); });
    coordinator.suspend();
    ASSERT_TRUE(pumpUntil([&] { return !resumeOutcomes.empty(); }, 10s));
    // The suspend's clock first, then the resume list; never the reverse.
    const auto transcript = head.transcript();
    ASSERT_GE(transcript.size(), 2u);
    EXPECT_EQ(transcript[0].code(), OrderCode::SetDate);
    EXPECT_EQ(transcript[1].code(), OrderCode::Version);
    EXPECT_EQ(coordinator.state(), ShutdownCoordinator::State::Running);

    keepReadings();
    bool nested = true;
    head.injectFault(FakeSensorHead::Fault::Late, 100ms);
    QTimer::singleShot(0, [&] { nested = coordinator.logOff("PrepareForShutdown"); });
    coordinator.suspend();
    EXPECT_FALSE(nested);
    EXPECT_EQ(coordinator.state(), ShutdownCoordinator::State::Closed);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(savedThisMonth().size(), 2u);
    EXPECT_EQ(port, nullptr);
}

TEST_F(ShutdownTest, AResumeListEndingAfterACloseLeavesTheTimersOff) {
    auto coordinator = make();
    // The head sleeps on: the wake-up list is still retrying when the close comes.
    head.answer(OrderCode::Version,
                [](const FakeSensorHead::Request &) { return FakeSensorHead::Reply{}; });
    coordinator.resume();
    ASSERT_TRUE(head.waitForRequests(1, 5s));
    EXPECT_TRUE(coordinator.close(CloseCause::LogOff));
    ASSERT_TRUE(OutliveWorkerThreads(10s));
    EXPECT_TRUE(resumeOutcomes.empty());
    EXPECT_EQ(finished, 1);
}

TEST(ThreadsAtExitTest, AWorkerStillBusyAtExitIsWaitedForOnlyUpToTheBound) {
    auto busy = std::make_shared<std::atomic<bool>>(true);
    AddExitWait("a test worker", [busy] { return busy->load(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(OutliveWorkerThreads(100ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    std::thread finisher([busy] { busy->store(false); });
    EXPECT_TRUE(OutliveWorkerThreads(10s));
    finisher.join();
}

// Leaving without an upload that still runs says so: "0 communication threads" alone named the
// wrong threads.
TEST(ThreadsAtExitTest, LeavingWithoutAWorkerNamesIt) {
    LogPath = MakeTestFolder("leave") + "/";
    const int code = ExitCodeWithin(
        [] {
            AddExitWait("the FTP upload", [] { return true; });
            LeaveWithThreadsRunning(7);
            return 0;
        },
        10s);
    EXPECT_EQ(code, 7);
    const std::string log = ReadFileText(LogPath + LogFileName());
    EXPECT_NE(log.find("Exit with 0 communication thread(s) and the FTP upload still running: "
                       "leaving without waiting for them"),
              std::string::npos)
        << log;
}

} // namespace
