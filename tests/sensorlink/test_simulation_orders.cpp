// Simulation mode: no port, invented readings, and the orders that then fail.
#include "sensorlink/ComMessages.h"
#include "tests/sensorlink/OrdersTestKit.h"

#include <filesystem>

using namespace orderstest;

namespace {

// Runs order lists with SimulationMode set on a port object that is never opened, so no order
// should reach the fake head.
class SimulationOrders : public OrdersOnFakeHead {
protected:
    void SetUp() override {
        OrdersOnFakeHead::SetUp();
        // Set after the base SetUp so that the flag holds for the whole test body.
        SimulationMode = true;
    }
    // The port of simulation mode: created, never opened.
    std::shared_ptr<TComObjRs232> closedPort = std::make_shared<TComObjRs232>(fastTimings());
};

} // namespace

// Eleven polls of sensor infos and light: polls 0, 5 and 10 give sky volts 2, 4 and 2 (one full
// sine period), and SimCounter counts all eleven.
TEST_F(SimulationOrders, ReadingsFollowTheSineAndTheInformationFileIsWritten) {
    std::vector<float> skyVolts;
    for (int poll = 0; poll <= 10; ++poll) {
        const ListResult result = runOn(closedPort, {TCom_getSensorInfos, TCom_GetLightLevel});
        ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;
        skyVolts.push_back(liveReading().ValueSkyVolts);
        if (poll == 0) {
            EXPECT_FLOAT_EQ(liveReading().ValueCanVolts, 2.5f);
        }
    }
    EXPECT_FLOAT_EQ(skyVolts[0], 2.0f);
    EXPECT_FLOAT_EQ(skyVolts[5], 4.0f);
    EXPECT_NEAR(skyVolts[10], 2.0f, 1e-6);
    EXPECT_EQ(SimCounter, 11u);

    const TcapteursInfos r = liveReading();
    // The simulated reading is stamped with the PC's clock, within five seconds.
    EXPECT_NEAR(r.DateSysteme, Now(), 5 * OneSecond);
    EXPECT_GE(r.ValueTempDeg, 20.0f);
    EXPECT_LE(r.ValueTempDeg, 30.0f);
    EXPECT_TRUE(r.ValidWindGUST);
    EXPECT_FALSE(r.ValidLight);
    // The bounds are eleven increments of 10 to 12 counts each.
    EXPECT_GE(r.LightValueAbs, 110u);
    EXPECT_LE(r.LightValueAbs, 132u);
    EXPECT_TRUE(std::filesystem::exists(DataPath + "infodata.txt"));
    // An empty transcript shows that no byte went out to the head.
    EXPECT_TRUE(head.transcript().empty());
}

// Version orders invent version 1.11 and an interval of 3 marked invalid, the date orders stamp
// the PC's present time, downloading leaves EEPROMNbRecords at its preset 7, and no message is
// posted.
TEST_F(SimulationOrders, HeadOrdersDoNothingOrInventTheirValues) {
    EEPROMNbRecords = 7;
    const ListResult result = runOn(closedPort, {TCom_GetVersion_Wait, TCom_GetVersion,
                                                 TCom_DownLoadData, TCom_SetDate, TCom_GetDate});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;
    EXPECT_EQ(SetupInfos.SetupInfos_HW.Version, "1.11");
    EXPECT_EQ(SetupInfos.SetupInfos_HW.InterVal_Rec_EEPROM.Value, 3);
    EXPECT_FALSE(SetupInfos.SetupInfos_HW.InterVal_Rec_EEPROM.Valid);
    EXPECT_TRUE(SetupInfos.SetupInfos_HW.LastDateSyst.Valid);
    EXPECT_NEAR(SetupInfos.SetupInfos_HW.LastDateSyst.Value, Now(), 5 * OneSecond);
    EXPECT_EQ(EEPROMNbRecords, 7u);
    EXPECT_TRUE(messages.seen.empty());
}

// Orders with no simulated path try to write to the closed port and fail with the write error for
// COM0, whose bracketed figures differ by order.
TEST_F(SimulationOrders, OrdersWithoutASimulationFailWithTheWriteError) {
    struct Case {
        Tcommand order;
        const char *error;
    };
    for (Case c : {Case{TCom_Setup, "Erreur d'écriture sur COM0 [0,12] !"},
                   Case{TCom_RearmTrig, "Erreur d'écriture sur COM0 [0,4] !"},
                   Case{TCom_SetIR, "Erreur d'écriture sur COM0 [0,6] !"},
                   Case{TCom_CalibratePD, "Erreur d'écriture sur COM0 [0,4] !"}}) {
        const ListResult result = runOn(closedPort, {c.order});
        EXPECT_TRUE(result.outcome.Failed) << int(c.order);
        EXPECT_EQ(result.outcome.Error, c.error);
        // After each run exactly one WM_COMERROR must be seen.
        ASSERT_EQ(messagesOf(WM_COMERROR).size(), 1u);
    }
}
