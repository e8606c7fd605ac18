// Request bytes and reply decoding of the orders, with byte vectors.
#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/Records.h"
#include "sensorlink/LightLevel.h"
#include "sensorlink/OrderCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A full version reply: version 1.11, pointer 170, 2 wraps, 60 s interval, 65536 s since boot,
// heater disabled, relay criteria on, 90 %, 5 km/h, light on, sky limit -10 (lowest byte first).
const Bytes kVersionReply = {0x01, 0x0B, 0x00, 0x00, 0xAA, 0x02, 0x3C, 0x00, 0x00, 0x01,
                             0x00, 0x00, 0x00, 0x01, 0x5A, 0x05, 0x01, 0x00, 0x20, 0xC1};

// Ambient 24000, supply 49000, humidity 9830, clock 2024-03-05 21:07:09, rain sensor 20000,
// sky 6554, detector 13239, dry.
const Bytes kReadingsReply = {0xC0, 0x5D, 0x68, 0xBF, 0x66, 0x26, 0x09, 0x07, 0x21, 0x05,
                              0x03, 0x24, 0x20, 0x4E, 0x9A, 0x19, 0xB7, 0x33, 0x01};

// Returns a copy with one byte replaced; at() throws if the index is outside the reply.
Bytes withByte(Bytes bytes, std::size_t index, std::uint8_t value) {
    bytes.at(index) = value;
    return bytes;
}

// A prefix of count bytes, used to build replies that are too short.
Bytes firstBytes(const Bytes &bytes, std::size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// Passes only on an ERangeError carrying exactly that text. A call that does not throw is a
// failure, and any other exception escapes and fails the test.
void expectRangeCheck(const std::function<void()> &call) {
    try {
        call();
        ADD_FAILURE() << "no range error";
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), "Range check error");
    }
}

} // namespace

// The order byte comes first, then BCD seconds, minutes, hours, day, month and two-digit year,
// then the interval in 16 bits with the lowest byte first: 120 is 78 00, and 3600 = 0x0E10 is 10
// 0E.
TEST(OrderRequests, BytesAfterTheFrameHeader) {
    // 2024-03-05 21:07:09 with a 120 s interval: BCD fields, then the interval low byte first.
    EXPECT_EQ(SetDateRequest(EncodeDateTime(2024, 3, 5, 21, 7, 9), 120),
              (Bytes{0x1D, 0x09, 0x07, 0x21, 0x05, 0x03, 0x24, 0x78, 0x00}));
    EXPECT_EQ(SetDateRequest(EncodeDateTime(2031, 12, 31, 23, 59, 58), 3600),
              (Bytes{0x1D, 0x58, 0x59, 0x23, 0x31, 0x12, 0x31, 0x10, 0x0E}));

    // The second byte is 1 when the heater is not disabled. The last three bytes are the top three
    // of the IEEE single-precision value: -10.0f is 0xC1200000.
    TSetupInfos setup = DefaultSetupInfos();
    // Heater allowed, criteria off, 90 %, 5 km/h, light off, -10 most significant byte first.
    EXPECT_EQ(SetupRequest(setup), (Bytes{0x32, 1, 0, 90, 5, 0, 0xC1, 0x20, 0x00}));
    setup.SetupInfos_HW.DisableHeater.DefaultValue = true;
    setup.RoofCloserCriterias.Enabled.DefaultValue = true;
    setup.RoofCloserCriterias.Light.DefaultValue = true;
    setup.RoofCloserCriterias.TempSky.DefaultValue = 1.0;
    // 1.0f is 0x3F800000, so 3F 80 00. DisableHeater now sends 0 and the two flags send 1.
    EXPECT_EQ(SetupRequest(setup), (Bytes{0x32, 0, 1, 90, 5, 1, 0x3F, 0x80, 0x00}));
    setup.RoofCloserCriterias.TempSky.DefaultValue = 1e300;
    // 1e300 does not fit a float, so no request is built.
    EXPECT_THROW(SetupRequest(setup), Exception);

    // Order 0x1E, then each stage gain as one byte, which is why 0..255 is the range accepted.
    EXPECT_EQ(SetIRRequest(32, 47), (Bytes{0x1E, 0x20, 0x2F}));
    EXPECT_EQ(SetIRRequest(0, 255), (Bytes{0x1E, 0x00, 0xFF}));
}

// Each call throws ERangeError before it returns bytes, including a date in 1999.
TEST(OrderRequests, OutOfRangeValuesRaiseBeforeAnythingIsBuilt) {
    expectRangeCheck([] { SetIRRequest(256, 47); });
    expectRangeCheck([] { SetIRRequest(32, -1); });
    expectRangeCheck([] { SetDateRequest(EncodeDateTime(1999, 12, 31, 23, 0, 0), 60); });
}

// The layout is: bytes 0 and 1 are the version digits (11 shows as "11"), 2..4 the pointer, 5 the
// passes, 6..7 the interval with the lowest byte first, 8..11 the time since boot, 12 the heater
// (0 means disabled), 13..16 the criteria and 17..19 the sky limit, lowest byte first (00 20 C1).
TEST(VersionReply, FillsEveryField) {
    TSetupInfos setup = DefaultSetupInfos();
    ApplyVersionText(kVersionReply, setup.SetupInfos_HW);
    ApplyVersionState(kVersionReply, setup);
    const auto &hw = setup.SetupInfos_HW;
    const auto &rc = setup.RoofCloserCriterias;
    EXPECT_EQ(hw.Version, "1.11");
    EXPECT_EQ(hw.AdresseEEPROM.Value, 170);
    EXPECT_EQ(hw.NbloopsData.Value, 2);
    EXPECT_EQ(hw.InterVal_Rec_EEPROM.Value, 60);
    EXPECT_EQ(hw.DateSinceBoot.Value, 65536u);
    EXPECT_TRUE(hw.DisableHeater.Value);
    EXPECT_TRUE(rc.Enabled.Value);
    EXPECT_EQ(rc.RH.Value, 90);
    EXPECT_EQ(rc.Wind.Value, 5);
    EXPECT_TRUE(rc.Light.Value);
    EXPECT_DOUBLE_EQ(rc.TempSky.Value, -10.0);
    for (bool valid : {hw.AdresseEEPROM.Valid, hw.NbloopsData.Valid, hw.InterVal_Rec_EEPROM.Valid,
                       hw.DateSinceBoot.Valid, hw.DisableHeater.Valid, rc.Enabled.Valid,
                       rc.RH.Valid, rc.Wind.Valid, rc.Light.Valid, rc.TempSky.Valid})
        EXPECT_TRUE(valid);
    // The wanted values are not touched by what the head reports.
    EXPECT_EQ(rc.RH.DefaultValue, 90);
    EXPECT_DOUBLE_EQ(rc.TempSky.DefaultValue, -10.0);

    // Heater allowed (P12 not 0) and a zero sky limit (00 00 00).
    Bytes other = withByte(withByte(withByte(kVersionReply, 12, 1), 18, 0), 19, 0);
    // Byte 12 set to 1 enables the heater, and 00 00 00 reads as 0.0.
    ApplyVersionState(other, setup);
    EXPECT_FALSE(setup.SetupInfos_HW.DisableHeater.Value);
    EXPECT_DOUBLE_EQ(setup.RoofCloserCriterias.TempSky.Value, 0.0);
}

// Fields are written in reply order. With 19 bytes, Light (byte 16) is stored and valid, while
// TempSky needs byte 19 and stays invalid. The text needs only bytes 0 and 1.
TEST(VersionReply, ShortReplyWritesTheFieldsBeforeTheMissingByte) {
    TSetupInfos setup = DefaultSetupInfos();
    const Bytes reply = firstBytes(kVersionReply, 19);
    ApplyVersionText(reply, setup.SetupInfos_HW);
    expectRangeCheck([&] { ApplyVersionState(reply, setup); });
    EXPECT_TRUE(setup.RoofCloserCriterias.Light.Valid);
    EXPECT_TRUE(setup.RoofCloserCriterias.Light.Value);
    EXPECT_FALSE(setup.RoofCloserCriterias.TempSky.Valid);

    TSetupInfos fresh = DefaultSetupInfos();
    expectRangeCheck([&] { ApplyVersionText(firstBytes(kVersionReply, 1), fresh.SetupInfos_HW); });
    // A 1-byte reply leaves the default version text.
    EXPECT_EQ(fresh.SetupInfos_HW.Version, "??");
}

// The first two payload bytes are ignored. Unlike the version reply, the wanted value
// (DefaultValue) is also set to what the head reports.
TEST(GainsReply, StagesFromP2AndP3) {
    TSetupInfos_Hardware hw = DefaultSetupInfos().SetupInfos_HW;
    ApplyGainsReply(Bytes{0x99, 0x98, 0x20, 0x2F}, hw);
    EXPECT_EQ(hw.Gain_stage1_IR.Value, 32);
    EXPECT_EQ(hw.Gain_stage2_IR.Value, 47);
    EXPECT_TRUE(hw.Gain_stage1_IR.Valid && hw.Gain_stage2_IR.Valid);
    EXPECT_EQ(hw.Gain_stage1_IR.DefaultValue, 32);

    TSetupInfos_Hardware shortOne = DefaultSetupInfos().SetupInfos_HW;
    // Stage 1 is stored before the missing fourth byte raises the error.
    expectRangeCheck([&] { ApplyGainsReply(Bytes{0, 0, 0x40}, shortOne); });
    EXPECT_EQ(shortOne.Gain_stage1_IR.Value, 0x40);
    EXPECT_FALSE(shortOne.Gain_stage2_IR.Valid);
}

// The 16-bit values are read with the lowest byte first: ambient 5DC0, supply BF68, humidity 2666,
// rain sensor 4E20, sky 199A, detector 33B7. Bytes 6..11 are the BCD clock, and byte 18 equal to 1
// means dry.
TEST(ReadingsReply, ConvertsEveryValueAndTakesTheHeadsClock) {
    TcapteursInfos r;
    ApplyReadingsReply(kReadingsReply, 1.0, r);
    EXPECT_NEAR(r.ValueTempDeg, 20.2691, 1e-3);
    EXPECT_NEAR(r.Humidity, 49.9969, 1e-3);
    EXPECT_NEAR(r.DewPoint, 9.4586, 1e-3);
    EXPECT_DOUBLE_EQ(r.DateSysteme, EncodeDateTime(2024, 3, 5, 21, 7, 9));
    EXPECT_NEAR(r.ValueTempFceDeg, 6.7057, 1e-3);
    EXPECT_NEAR(r.ValueSkyVolts, 2.00012, 1e-5);
    EXPECT_NEAR(r.ValueSkyDeg, -21.6353, 1e-3);
    EXPECT_NEAR(r.ValueCanVolts, 4.04022, 1e-5);
    EXPECT_NEAR(r.ValueCanDeg, 22.9974, 1e-3);
    EXPECT_EQ(r.RainStatus, 0);
    EXPECT_NEAR(r.PowerVolts, 12.0003, 1e-3);
    // Sky minus ambient: -21.6353 - 20.2691 = -41.9044.
    EXPECT_NEAR(r.DeltaTempDeg, -41.9044, 1e-3);

    ApplyReadingsReply(withByte(kReadingsReply, 18, 0), 1.0, r);
    EXPECT_EQ(r.RainStatus, 1);
    // The humidity correction factor of the settings applies.
    ApplyReadingsReply(kReadingsReply, 0.5, r);
    // The factor multiplies the humidity: 49.9969 * 0.5 = 24.9985.
    EXPECT_NEAR(r.Humidity, 24.9985, 1e-3);
}

// A rain byte other than 0 or 1 raises the error. The clock and the temperatures are already
// stored, while rain status, supply and delta keep their old values.
TEST(ReadingsReply, BadRainByteRaisesAfterTheFieldsBeforeIt) {
    TcapteursInfos r;
    r.RainStatus = 1;
    r.PowerVolts = 11.5f;
    r.DeltaTempDeg = 3.0f;
    expectRangeCheck([&] { ApplyReadingsReply(withByte(kReadingsReply, 18, 2), 1.0, r); });
    EXPECT_NEAR(r.ValueTempDeg, 20.2691, 1e-3);
    EXPECT_NEAR(r.ValueCanDeg, 22.9974, 1e-3);
    EXPECT_DOUBLE_EQ(r.DateSysteme, EncodeDateTime(2024, 3, 5, 21, 7, 9));
    EXPECT_EQ(r.RainStatus, 1);
    EXPECT_FLOAT_EQ(r.PowerVolts, 11.5f);
    EXPECT_FLOAT_EQ(r.DeltaTempDeg, 3.0f);

    TcapteursInfos cut;
    expectRangeCheck([&] { ApplyReadingsReply(firstBytes(kReadingsReply, 18), 1.0, cut); });
    // With 18 bytes, the detector value is stored before the missing rain byte raises the error.
    EXPECT_NEAR(cut.ValueCanDeg, 22.9974, 1e-3);
}

TEST(ReadingsReply, ImpossibleHeadClockIsADateConversionError) {
    struct Case {
        std::size_t index;
        std::uint8_t value;
    };
    // Month 13, day 0x31 of February... 30 February, hour 24, minute 60.
    for (Case c : {Case{10, 0x13}, Case{9, 0x00}, Case{8, 0x24}, Case{7, 0x60}}) {
        TcapteursInfos r;
        EXPECT_THROW(ApplyReadingsReply(withByte(kReadingsReply, c.index, c.value), 1.0, r),
                     EConvertError)
            << "byte " << c.index;
    }
    // 2024 is a leap year, so 29 February converts but 30 February raises EConvertError.
    Bytes feb30 = withByte(withByte(kReadingsReply, 10, 0x02), 9, 0x30);
    EXPECT_THROW(DecodeHeadClock(feb30), EConvertError);
    EXPECT_DOUBLE_EQ(DecodeHeadClock(withByte(feb30, 9, 0x29)),
                     EncodeDateTime(2024, 2, 29, 21, 7, 9));
}

// Byte 11 is the sector and bytes 12..13 are the speed in tenths with the lowest byte first:
// 0x012C = 300 gives 30.0 m/s, and sector 3 gives 67.5 degrees.
TEST(WindReplies, DigitalAndAnalog) {
    Bytes wind(14, 0);
    wind[11] = 3;
    wind[12] = 0x2C;
    wind[13] = 0x01;
    TcapteursInfos r;
    EXPECT_TRUE(ApplyWindReply(wind, r));
    EXPECT_TRUE(r.ValidWindGUST);
    EXPECT_FLOAT_EQ(r.WindSpeedMax_ms, 30.0f);
    EXPECT_FLOAT_EQ(r.DirSpeedMax_deg, 67.5f);

    // Sector 16 is no direction, the gust stays valid.
    EXPECT_TRUE(ApplyWindReply(withByte(wind, 11, 16), r));
    EXPECT_TRUE(r.ValidWindGUST);
    EXPECT_FLOAT_EQ(r.DirSpeedMax_deg, -1.0f);

    // Marker 0x8000 at P1, P2: no digital anemometer, the analog reply is needed.
    Bytes analogMarker = withByte(withByte(wind, 1, 0x00), 2, 0x80);
    // A false return tells the caller that the digital reply had no gust.
    EXPECT_FALSE(ApplyWindReply(analogMarker, r));

    struct Case {
        std::uint16_t speed, direction;
        bool valid;
        float speedMs, degrees;
    };
    // Speed and direction are 16-bit values with the lowest byte first. 3000 maps to 0 m/s, 15373
    // to 30 m/s and 6149 to 90 degrees; 2767 gives an invalid gust with -1 for both.
    for (Case c : {Case{15373, 6149, true, 30.0f, 90.0f}, Case{3000, 6149, true, 0.0f, 90.0f},
                   Case{2767, 6149, false, -1.0f, -1.0f}}) {
        Bytes q = {static_cast<std::uint8_t>(c.speed & 0xFF),
                   static_cast<std::uint8_t>(c.speed >> 8),
                   static_cast<std::uint8_t>(c.direction & 0xFF),
                   static_cast<std::uint8_t>(c.direction >> 8)};
        TcapteursInfos a;
        ApplyAnalogWindReply(q, a);
        EXPECT_EQ(a.ValidWindGUST, c.valid) << c.speed;
        EXPECT_NEAR(a.WindSpeedMax_ms, c.speedMs, 0.01) << c.speed;
        EXPECT_NEAR(a.DirSpeedMax_deg, c.degrees, 0.01) << c.speed;
    }
}

// Byte 3 is the drying power. With bytes 13, 15 and 16 set and byte 14 clear, only
// RainCleanEnabled is false, and all four flags are marked valid.
TEST(StatesReply, DryingPowerAndTheFourStates) {
    Bytes states(17, 0);
    states[3] = 40;
    states[13] = 1;
    states[15] = 1;
    states[16] = 1;
    TcapteursInfos r;
    TSetupInfos_Hardware hw = DefaultSetupInfos().SetupInfos_HW;
    ApplyStatesReply(states, r, hw);
    EXPECT_EQ(r.PowerRainDet, 40);
    EXPECT_TRUE(hw.RainStatus.Value);
    EXPECT_FALSE(hw.RainCleanEnabled.Value);
    EXPECT_TRUE(hw.DefrostEnabled.Value);
    EXPECT_TRUE(hw.RoofSwitchActive.Value);
    EXPECT_TRUE(hw.RainStatus.Valid && hw.RainCleanEnabled.Valid && hw.DefrostEnabled.Valid &&
                hw.RoofSwitchActive.Valid);
}

// Four counter bytes with the highest first, then divider, then gain; a 5-byte reply lacks the
// gain.
TEST(LightReply, CounterHighByteFirst) {
    const LightCounterReply reply = DecodeLightReply(Bytes{0x01, 0x02, 0x03, 0x04, 10, 100});
    EXPECT_EQ(reply.counter, 0x01020304u);
    EXPECT_EQ(reply.divider, 10);
    EXPECT_EQ(reply.gain, 100);
    expectRangeCheck([] { DecodeLightReply(Bytes{0, 0, 0, 0, 1}); });
}

TEST(MemoryStateOfVersionReply, PointerPassesInterval) {
    const MemoryState state = DecodeMemoryState(kVersionReply);
    EXPECT_EQ(state.pointer, 170u);
    EXPECT_EQ(state.passes, 2u);
    EXPECT_EQ(state.interval, 60u);
    // The pointer is 3 bytes from index 2 with the highest first, so 12 00 AA gives 0x1200AA.
    EXPECT_EQ(DecodeMemoryState(withByte(kVersionReply, 2, 0x12)).pointer, 0x1200AAu);
}

TEST(LightLevel, RateFromTwoReadings) {
    // LightPrevious holds counter, gain, divider, whereas LightCounterReply holds counter,
    // divider, gain.
    const LightPrevious previous{1000, 1, 10};

    // (1600 - 1000) / 60 = 10 counts per second, times divider 10 over gain 1 gives 100, and log10
    // of that is 2.
    LightLevelResult r = ComputeLightLevel({1600, 10, 1}, 60.0, previous, 0.0);
    EXPECT_TRUE(r.valid);
    EXPECT_NEAR(r.rate, 100.0, 1e-6); // 10 counts/s x divider 10 / gain 1
    EXPECT_NEAR(r.lumex, 2.0, 1e-6);
    EXPECT_EQ(r.deltaCounter, 600u);
    EXPECT_NEAR(r.seconds, 60.0, 1e-6);

    // The dark count is taken off before the logarithm.
    EXPECT_NEAR(ComputeLightLevel({1600, 10, 1}, 60.0, previous, 90.0).lumex, 1.0, 1e-6);
    // Not above the dark count: not valid.
    EXPECT_FALSE(ComputeLightLevel({1600, 10, 1}, 60.0, previous, 100.0).valid);
}

// Each reading fails a different precondition: the counter must rise, gain and divider must be
// unchanged and non-zero, a previous reading must exist, and the elapsed time must be positive.
TEST(LightLevel, ReadingsThatGiveNoValidLevel) {
    struct Case {
        const char *what;
        LightCounterReply reading;
        double seconds;
        LightPrevious previous;
    };
    const Case cases[] = {
        {"counter went down", {900, 10, 1}, 60, {1000, 1, 10}},
        {"counter unchanged", {1000, 10, 1}, 60, {1000, 1, 10}},
        {"gain changed", {1600, 10, 100}, 60, {1000, 1, 10}},
        {"divider changed", {1600, 1, 1}, 60, {1000, 1, 10}},
        {"first reading after start", {1600, 10, 1}, 60, LightPrevious{}},
        {"gain 0", {1600, 10, 0}, 60, {1000, 0, 10}},
        {"divider 0", {1600, 0, 1}, 60, {1000, 1, 0}},
        {"no time elapsed", {1600, 10, 1}, 0, {1000, 1, 10}},
        {"time went back", {1600, 10, 1}, -1, {1000, 1, 10}},
    };
    for (const Case &c : cases) {
        const LightLevelResult r = ComputeLightLevel(c.reading, c.seconds, c.previous, 0.0);
        EXPECT_FALSE(r.valid) << c.what;
        EXPECT_TRUE(std::isfinite(r.lumex)) << c.what;
        EXPECT_LE(r.lumex, 0.0) << c.what;
    }
    // deltaCounter is clamped to 0, while the signed delta keeps the -100 drop.
    EXPECT_EQ(ComputeLightLevel({900, 10, 1}, 60, {1000, 1, 10}, 0).deltaCounter, 0u);
    EXPECT_EQ(ComputeLightLevel({900, 10, 1}, 60, {1000, 1, 10}, 0).delta, -100);
}
