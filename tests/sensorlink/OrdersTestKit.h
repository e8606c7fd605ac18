// Shared set-up of the order tests: a fake head with its model, a port on it, and a way to run
// one order list to its end.
#pragma once

#include "model/Folders.h"
#include "model/Locks.h"
#include "model/Records.h"
#include "sensorlink/ComThread.h"
#include "sensorlink/SensorOrders.h"
#include "sensorlink/Simulation.h"
#include "tests/sensorlink/LinkTestKit.h"
#include "tests/support/FakeHeadModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orderstest {
using namespace linktest;

struct ListResult {
    TComOutcome outcome;
    TCalibrationPD calibration;
};

class OrdersOnFakeHead : public ::testing::Test {
protected:
    void SetUp() override {
        DataDeclaraInit();
        memory = std::make_shared<HeadMemoryKeeper>(); // as at a program's start
        SimCounter = 0;
        logsInTestFolder();
        DataPath = MakeTestFolder("data") + "/";
        port = openOn(head, 5, timings());
    }
    void TearDown() override { DataDeclaraInit(); }

    virtual TComTimings timings() { return fastTimings(); }

    // Runs the list to its end; the messages it posted are in `messages` afterwards.
    ListResult run(std::vector<Tcommand> orders) { return runOn(port, std::move(orders)); }

    ListResult runOn(std::shared_ptr<TComObjRs232> on, std::vector<Tcommand> orders) {
        messages.seen.clear();
        TThread_Communicate list(std::move(orders), &messages, std::move(on), false,
                                 std::make_shared<TSensorOrders>(memory, pcClock));
        list.Start();
        EXPECT_TRUE(pumpUntil([&] { return list.Finished(); }, std::chrono::seconds(60)));
        list.WaitFor();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return {list.Outcome(), list.CalibrationPD()};
    }

    // Why the list or its download failed, "" when neither did: a download that cannot read
    // every record lets its list go on, and posts its error.
    std::string failure(const ListResult &result) const {
        if (!result.outcome.Error.empty())
            return result.outcome.Error;
        const auto errors = messagesOf(WM_COMERROR);
        return errors.empty() ? std::string() : errors.back().text;
    }

    std::vector<MessageRecorder::Seen> messagesOf(int message) const {
        std::vector<MessageRecorder::Seen> found;
        for (const auto &m : messages.seen)
            if (m.message == message)
                found.push_back(m);
        return found;
    }

    std::vector<std::uint8_t> requestCodes() const {
        std::vector<std::uint8_t> codes;
        for (const auto &r : head.transcript())
            codes.push_back(r.code());
        return codes;
    }

    static TcapteursInfos liveReading() {
        std::lock_guard<std::mutex> data(CS_Data);
        return CapteursInfos;
    }

    FakeSensorHead head;
    FakeHeadModel model{head};
    std::shared_ptr<HeadMemoryKeeper> memory = std::make_shared<HeadMemoryKeeper>();
    std::shared_ptr<TComObjRs232> port;
    MessageRecorder messages;
    // The PC's time as the orders read it.
    PcClock pcClock = SystemPcTime;
};

} // namespace orderstest
