// The serial port against the fake head on a pseudo-terminal: frames, faults and their texts.
#include "model/Errors.h"
#include "tests/sensorlink/LinkTestKit.h"

#include <gtest/gtest.h>

using namespace linktest;

TEST(SerialPort, OneExchangeSendsTheFrameAndReturnsThePayload) {
    logsInTestFolder();
    FakeSensorHead head;
    head.answer(0x1A, TArrayByte{0x07});
    auto port = openOn(head);
    TArrayByte payload;
    port->SendOrder_ReceiveFeedBack({0x1A}, payload);
    EXPECT_EQ(payload, TArrayByte{0x07});
    ASSERT_EQ(head.transcript().size(), 1u);
    EXPECT_EQ(HexBytes(head.transcript()[0].frame), "1D 02 1A 39");
}
