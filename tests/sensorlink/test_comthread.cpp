// Order lists on their threads: one list at a time on the port, each with its own outcome.
#include "model/Errors.h"
#include "model/Locks.h"
#include "sensorlink/ComThread.h"
#include "sensorlink/OrderCodec.h"
#include "tests/sensorlink/LinkTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace linktest;

namespace {
// Stands in for the real orders: each order is one plain exchange of its code.
std::uint8_t codeOf(Tcommand order) {
    static const std::map<Tcommand, std::uint8_t> codes = {
        {TCom_GetVersion, 0x1A},    {TCom_getSensorInfos, 0x1B}, {TCom_DownLoadData, 0x31},
        {TCom_GetDate, 0x1B},       {TCom_SetDate, 0x1D},        {TCom_GetVersion_Wait, 0x1A},
        {TCom_GetLightLevel, 0x22}, {TCom_Setup, 0x32},          {TCom_RearmTrig, 0x34},
        {TCom_SetIR, 0x1E},         {TCom_CalibratePD, 0x22}};
    return codes.at(order);
}

class ExchangeOrders final : public TOrderExecutor {
public:
    std::function<void(Tcommand, TOrderContext &)> before;
    void Run(Tcommand order, TOrderContext &context) override {
        if (before)
            before(order, context);
        TArrayByte reply;
        context.Port().SendOrder_ReceiveFeedBack({codeOf(order)}, reply);
    }
};

// A reply of the length the order reads, filled with its code.
TArrayByte sizedReply(std::uint8_t code) {
    return TArrayByte(ReplyPayloadUsed(code).value_or(1), code);
}

std::vector<std::uint8_t> codesOnTheWire(const FakeSensorHead &head) {
    std::vector<std::uint8_t> codes;
    for (const auto &request : head.transcript())
        codes.push_back(request.code());
    return codes;
}

class CommunicationThread : public ::testing::Test {
protected:
    void SetUp() override {
        logsInTestFolder();
        port = openOn(head);
        for (std::uint8_t code : {0x1A, 0x1B, 0x1D, 0x22, 0x31, 0x32})
            head.answer(code, sizedReply(code));
    }

    // A list freeing itself, whose end handler keeps what it saw.
    struct Ended {
        bool done = false;
        TComOutcome outcome;
        std::string lastComErrorSeen;
    };
    TThread_Communicate *startList(std::vector<Tcommand> orders, Ended &ended,
                                   QObject *receiver = nullptr) {
        auto *list = new TThread_Communicate(std::move(orders), receiver, port, true, orders_);
        list->SetOnTerminate([&ended](TThread_Communicate &self) {
            ended.outcome = self.Outcome();
            ended.lastComErrorSeen = LastComError.Get();
            ended.done = true;
        });
        list->Start();
        return list;
    }

    FakeSensorHead head;
    std::shared_ptr<TComObjRs232> port;
    std::shared_ptr<ExchangeOrders> orders_ = std::make_shared<ExchangeOrders>();
};
} // namespace

TEST_F(CommunicationThread, EmptyListTakesThePortAndEndsWithoutMessage) {
    LastComError.Set("old failure");
    MessageRecorder receiver;
    Ended ended;
    startList({}, ended, &receiver);
    ASSERT_TRUE(pumpUntil([&] { return ended.done; }));
    EXPECT_TRUE(ended.outcome.Succeeded());
    EXPECT_EQ(LastComError.Get(), "");
    EXPECT_TRUE(receiver.seen.empty());
    EXPECT_TRUE(head.transcript().empty());
    EXPECT_TRUE(WaitForComThreads(5s));
}

TEST_F(CommunicationThread, OrderValuesAboveTheLastAreSkipped) {
    Ended ended;
    startList({TCom_GetVersion, static_cast<Tcommand>(11), static_cast<Tcommand>(200),
               TCom_GetLightLevel},
              ended);
    ASSERT_TRUE(pumpUntil([&] { return ended.done; }));
    EXPECT_TRUE(ended.outcome.Succeeded()) << ended.outcome.Error;
    EXPECT_EQ(codesOnTheWire(head), (std::vector<std::uint8_t>{0x1A, 0x22}));
}

// The start-up list with a head that does not answer, run as the lists that are waited for.
TEST_F(CommunicationThread, AFailingOrderStopsItsListAndIsReportedOnce) {
    head.answer(0x1A, [](const FakeSensorHead::Request &) { return FakeSensorHead::Reply{}; });
    MessageRecorder receiver;
    TThread_Communicate list({TCom_GetVersion, TCom_DownLoadData, TCom_SetDate}, &receiver, port,
                             false, orders_);
    list.Start();
    list.WaitFor();

    const std::string text =
        "Erreur de lecture port COM5 (Entete)  lus=0 (octets), attendus=2! (octets) !";
    EXPECT_EQ(codesOnTheWire(head), (std::vector<std::uint8_t>{0x1A}));
    EXPECT_TRUE(list.Outcome().Failed);
    EXPECT_EQ(list.Outcome().Error, text);
    EXPECT_EQ(LastComError.Get(), text);
    EXPECT_EQ(NbThreadComRunning.load(), 0);
    EXPECT_NE(todaysLog().find("Error : " + text), std::string::npos);

    ASSERT_TRUE(pumpUntil([&] { return !receiver.seen.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.seen.size(), 1u);
    EXPECT_EQ(receiver.seen[0].message, WM_COMERROR);
    EXPECT_EQ(receiver.seen[0].message, 0x401);
    EXPECT_EQ(receiver.seen[0].text, text);
    EXPECT_TRUE(receiver.seen[0].inMainThread);
}

TEST_F(CommunicationThread, ListsNeverInterleaveAndAWaitingListCounts) {
    // The head holds its first weather answer until the second list is seen waiting.
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool gateOpen = false;
    head.answer(0x1B, [&](const FakeSensorHead::Request &) {
        std::unique_lock<std::mutex> guard(gateLock);
        gateChanged.wait(guard, [&] { return gateOpen; });
        return FakeSensorHead::Reply{sizedReply(0x1B)};
    });

    Ended first, second;
    startList({TCom_getSensorInfos, TCom_GetLightLevel, TCom_GetVersion}, first);
    ASSERT_TRUE(head.waitForRequests(1, 5s));
    startList({TCom_GetLightLevel, TCom_GetVersion}, second);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (NbThreadComRunning.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(NbThreadComRunning.load(), 2);
    EXPECT_EQ(head.transcript().size(), 1u); // the second list waits for the port
    {
        std::lock_guard<std::mutex> guard(gateLock);
        gateOpen = true;
    }
    gateChanged.notify_all();

    ASSERT_TRUE(pumpUntil([&] { return first.done && second.done; }));
    EXPECT_TRUE(first.outcome.Succeeded());
    EXPECT_TRUE(second.outcome.Succeeded());
    EXPECT_EQ(codesOnTheWire(head), (std::vector<std::uint8_t>{0x1B, 0x22, 0x1A, 0x22, 0x1A}));
    EXPECT_TRUE(WaitForComThreads(5s));
}

TEST_F(CommunicationThread, AFailedPollStaysFailedWhenTheNextListSucceedsFirst) {
    head.answer(0x1B, [](const FakeSensorHead::Request &) { return FakeSensorHead::Reply{}; });
    Ended weather, light;
    startList({TCom_getSensorInfos}, weather);
    ASSERT_TRUE(head.waitForRequests(1, 5s));
    TThread_Communicate *lightList = startList({TCom_GetLightLevel}, light);
    // No events are processed meanwhile: the light list runs to its end before the weather
    // list's end handler gets its turn, and empties the shared text on the way.
    ASSERT_TRUE(lightList->WaitFor(10s));
    EXPECT_EQ(LastComError.Get(), "");

    ASSERT_TRUE(pumpUntil([&] { return weather.done && light.done; }));
    EXPECT_TRUE(weather.outcome.Failed);
    EXPECT_FALSE(weather.outcome.Succeeded());
    EXPECT_EQ(weather.outcome.Error,
              "Erreur de lecture port COM5 (Entete)  lus=0 (octets), attendus=2! (octets) !");
    EXPECT_EQ(weather.lastComErrorSeen, ""); // what judging by the shared text would have seen
    EXPECT_TRUE(light.outcome.Succeeded());
}

TEST_F(CommunicationThread, ClosingStopsAListBetweenOrdersAndCutsItsPauses) {
    std::atomic<bool> pauseCut{false};
    orders_->before = [&](Tcommand order, TOrderContext &context) {
        if (order == TCom_GetVersion_Wait) {
            // Shutdown comes while the order pauses for its full retry time.
            std::thread closer([&] { port->SetClosing(true); });
            pauseCut = !context.Pause(std::chrono::hours(1));
            closer.join();
        }
    };
    // A line in use: the order's request waits for no quiet line, which a close would cut.
    TArrayByte reply;
    port->SendOrder_ReceiveFeedBack({0x1D}, reply);
    MessageRecorder receiver;
    Ended ended;
    startList({TCom_GetVersion_Wait, TCom_GetVersion, TCom_SetDate}, ended, &receiver);
    ASSERT_TRUE(pumpUntil([&] { return ended.done; }));
    EXPECT_TRUE(pauseCut);
    EXPECT_TRUE(ended.outcome.Stopped);
    EXPECT_FALSE(ended.outcome.Failed);
    // The first order only.
    EXPECT_EQ(codesOnTheWire(head), (std::vector<std::uint8_t>{0x1D, 0x1A}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.seen.empty());

    // The last list at shutdown runs once the flag is cleared.
    port->SetClosing(false);
    orders_->before = nullptr;
    Ended last;
    startList({TCom_SetDate}, last);
    ASSERT_TRUE(pumpUntil([&] { return last.done; }));
    EXPECT_TRUE(last.outcome.Succeeded());
}

TEST_F(CommunicationThread, EveryKindOfExceptionEndsTheListAsFailed) {
    struct Case {
        std::function<void()> raise;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[] { throw ERangeError(); }, "Range check error"},
        {[] { throw std::runtime_error("plain standard error"); }, "plain standard error"},
        {[] { throw 42; }, "Erreur inconnue"},
    };
    for (const Case &c : cases) {
        orders_->before = [&](Tcommand, TOrderContext &) { c.raise(); };
        Ended ended;
        startList({TCom_GetVersion, TCom_SetDate}, ended);
        ASSERT_TRUE(pumpUntil([&] { return ended.done; }));
        EXPECT_TRUE(ended.outcome.Failed);
        EXPECT_EQ(ended.outcome.Error, c.text);
    }
    EXPECT_TRUE(head.transcript().empty());
    EXPECT_TRUE(WaitForComThreads(5s));
}

// Leaving the count is a list's last act: once no list counts, the program may end and tear
// down the log and the application, so a list must be done with them first.
TEST_F(CommunicationThread, AListCountsUntilItHasDoneEverything) {
    head.answer(0x1A, [](const FakeSensorHead::Request &) { return FakeSensorHead::Reply{}; });
    // The log is held elsewhere: the failed list's "Error : " line has to wait for it.
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool held = false, release = false;
    std::thread holder([&] {
        std::lock_guard<std::mutex> log(CS_Log);
        std::unique_lock<std::mutex> guard(gateLock);
        held = true;
        gateChanged.notify_all();
        gateChanged.wait(guard, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> guard(gateLock);
        gateChanged.wait(guard, [&] { return held; });
    }
    Ended ended;
    startList({TCom_GetVersion}, ended);
    EXPECT_FALSE(WaitForComThreads(3 * port->Timings().ReadTimeout));
    EXPECT_FALSE(ended.done);
    {
        std::lock_guard<std::mutex> guard(gateLock);
        release = true;
    }
    gateChanged.notify_all();
    holder.join();
    // Once it no longer counts, its line is written and its end step has run.
    EXPECT_TRUE(WaitForComThreads(5s));
    EXPECT_TRUE(ended.done);
    EXPECT_NE(todaysLog().find("Error : Erreur de lecture port COM5 (Entete)"), std::string::npos);
}

TEST_F(CommunicationThread, OrdersPostMessagesThatOnlyALiveReceiverGets) {
    orders_->before = [](Tcommand order, TOrderContext &context) {
        if (order == TCom_DownLoadData) {
            context.PostMessage(WM_COMPROGRESS, 10, 170);
            context.PostMessage(WM_COMPROGRESS, 170, 170);
        } else {
            context.PostMessage(WM_COMVERSION, 0, 0, "1.11");
        }
    };
    MessageRecorder receiver;
    Ended ended;
    startList({TCom_GetVersion, TCom_DownLoadData}, ended, &receiver);
    ASSERT_TRUE(pumpUntil([&] { return ended.done; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.seen.size(), 3u);
    EXPECT_EQ(receiver.seen[0].message, 0x402);
    EXPECT_EQ(receiver.seen[0].text, "1.11");
    EXPECT_EQ(receiver.seen[1].message, 0x404);
    EXPECT_EQ(receiver.seen[1].wParam, 10);
    EXPECT_EQ(receiver.seen[1].lParam, 170);
    EXPECT_EQ(receiver.seen[2].wParam, 170);
    for (const auto &seen : receiver.seen)
        EXPECT_TRUE(seen.inMainThread);

    // A dialog closed while its list runs gets nothing, and nothing breaks.
    auto *closedDialog = new MessageRecorder;
    Ended again;
    startList({TCom_GetVersion}, again, closedDialog);
    delete closedDialog;
    ASSERT_TRUE(pumpUntil([&] { return again.done; }));
    EXPECT_TRUE(again.outcome.Succeeded());
}

TEST_F(CommunicationThread, WithoutOrdersInstalledAListFailsClearly) {
    Ended ended;
    auto *list = new TThread_Communicate({TCom_GetVersion}, nullptr, nullptr, true);
    SetOrderExecutor(nullptr);
    list->SetOnTerminate([&](TThread_Communicate &self) {
        ended.outcome = self.Outcome();
        ended.done = true;
    });
    list->Start();
    ASSERT_TRUE(pumpUntil([&] { return ended.done; }));
    EXPECT_EQ(ended.outcome.Error, "Ordre 0 non disponible");
}

TEST_F(CommunicationThread, ShutdownWaitsForRunningListsWithinItsBound) {
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool gateOpen = false;
    head.answer(0x1B, [&](const FakeSensorHead::Request &) {
        std::unique_lock<std::mutex> guard(gateLock);
        gateChanged.wait(guard, [&] { return gateOpen; });
        return FakeSensorHead::Reply{sizedReply(0x1B)};
    });
    Ended poll;
    startList({TCom_getSensorInfos}, poll);
    ASSERT_TRUE(head.waitForRequests(1, 5s));
    EXPECT_FALSE(WaitForComThreads(50ms));
    {
        std::lock_guard<std::mutex> guard(gateLock);
        gateOpen = true;
    }
    gateChanged.notify_all();
    EXPECT_TRUE(WaitForComThreads(10s));
    ASSERT_TRUE(pumpUntil([&] { return poll.done; }));
    EXPECT_TRUE(poll.outcome.Succeeded());
}
