// The head's memory records: reading plan, request of one record, decoding.
#include "model/DateTime.h"
#include "model/Errors.h"
#include "sensorlink/MemoryRecord.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Bytes = std::vector<std::uint8_t>;

// 2024-03-05 12:30:00, dry, divider code 01, gain code 11, gust 30.0 m/s from sector 3,
// sky 6554, humidity 9830, ambient 24000, light counter 60000 (lowest byte first).
const Bytes kRecord = {0x24, 0x83, 0x45, 0xD2, 0x30, 0x00, 0x83, 0x2C, 0x9A,
                       0x19, 0x66, 0x26, 0xC0, 0x5D, 0x60, 0xEA, 0x00};

// Takes the record by value and overwrites consecutive bytes from index onward, so kRecord stays
// as it is; at() throws std::out_of_range if a case writes past the end of the 17-byte record.
Bytes withBytes(Bytes bytes, std::size_t index, std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values)
        bytes.at(index++) = v;
    return bytes;
}

} // namespace

// Each case gives the expected record count, the capacity and the ranges to read, oldest first. In
// every case the count equals the pointer divided by 17, the record length: 170 gives 10 records
// and 16 gives none. Once passes is above 0, total is 7710 (131070 / 17) and reading starts just
// after the newest record: pointer 341 gives 20 records, so 21..7710 and then 1..20.
TEST(DownloadPlan, RangesForPointerAndWraps) {
    struct Case {
        std::uint32_t pointer, passes, nbRecords, total;
        std::vector<RecordRange> ranges;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {}},
        {170, 0, 10, 10, {{1, 10}}},
        {16, 0, 0, 0, {}},
        {341, 1, 20, 7710, {{21, 7710}, {1, 20}}},
        {0, 1, 0, 7710, {{1, 7710}}},
        {0, 4, 0, 7710, {{1, 7710}}},
        {131070, 1, 7710, 7710, {{1, 7710}}},
        {131071, 0, 7710, 7710, {{1, 7710}}},
    };
    // The pointer and passes are streamed into each failure so the failing row can be identified.
    for (const Case &c : cases) {
        const DownloadPlan plan = PlanDownload(c.pointer, c.passes);
        EXPECT_EQ(plan.nbRecords, c.nbRecords) << c.pointer << "/" << c.passes;
        EXPECT_EQ(plan.total, c.total) << c.pointer << "/" << c.passes;
        EXPECT_EQ(plan.ranges, c.ranges) << c.pointer << "/" << c.passes;
    }
}

// std::nullopt means the two readings cannot be bridged. Worked case: 131036 / 17 = 7708 and 34 /
// 17 = 2 one pass later, so records 7709..7710 and 1..2. A pointer lower in the same pass, a
// pointer past the first one after a wrap, or two more passes all give nullopt.
TEST(DownloadPlan, RecordsWrittenWhileADownloadRan) {
    using Ranges = std::optional<std::vector<RecordRange>>;
    struct Case {
        const char *what;
        std::uint32_t pointerBefore, passesBefore, pointerAfter, passesAfter;
        Ranges written;
    };
    const Case cases[] = {
        {"none", 170, 0, 170, 0, std::vector<RecordRange>{}},
        {"two more", 170, 0, 204, 0, std::vector<RecordRange>{{11, 12}}},
        {"a wrap on the way", 131036, 3, 34, 4, std::vector<RecordRange>{{7709, 7710}, {1, 2}}},
        {"a wrap at the memory's very end", 131070, 0, 17, 1, std::vector<RecordRange>{{1, 1}}},
        {"the memory reset", 170, 0, 34, 0, std::nullopt},
        {"wrapped past the first pointer", 170, 0, 204, 1, std::nullopt},
        {"two wraps", 170, 0, 34, 2, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            RecordsWrittenBetween(c.pointerBefore, c.passesBefore, c.pointerAfter, c.passesAfter),
            c.written)
            << c.what;
}

// Pointers from 131072 upward are refused, and the message ends with the pointer in decimal;
// ADD_FAILURE catches a pointer that is accepted.
TEST(DownloadPlan, PointerBeyondTheMemoryIsRefused) {
    for (std::uint32_t pointer : {131072u, 0xFFFFFFu}) {
        try {
            PlanDownload(pointer, 0);
            ADD_FAILURE() << pointer;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(),
                      "Erreur de lecture des données EEPROM, pointeur mémoire invalide : " +
                          std::to_string(pointer));
        }
    }
}

// Order 0x31 followed by the byte address of the record, 3 bytes with the highest first, at (n -
// 1) * 17: record 10 gives 153 = 0x99 and record 7710 gives 131053 = 0x01FFED.
TEST(MemoryRecordRequest, AddressHighestByteFirst) {
    EXPECT_EQ(RecordRequest(1), (Bytes{0x31, 0x00, 0x00, 0x00}));
    EXPECT_EQ(RecordRequest(10), (Bytes{0x31, 0x00, 0x00, 0x99}));
    EXPECT_EQ(RecordRequest(7710), (Bytes{0x31, 0x01, 0xFF, 0xED}));
}

// The live fields are filled before decoding so the test can check which ones the decoder clears
// to 0 and which one it leaves alone.
TEST(MemoryRecordDecoding, GoldenRecord) {
    TSetupInfos_Hardware hw = DefaultSetupInfos().SetupInfos_HW;
    TcapteursInfos p;
    p.LightValueAbs = 4242;
    p.ValueCanVolts = 3.0f;
    p.PowerVolts = 12.0f;
    p.PowerRainDet = 50;
    DecodeMemoryRecord(kRecord, 60, hw, p);
    EXPECT_DOUBLE_EQ(p.DateSysteme, EncodeDateTime(2024, 3, 5, 12, 30, 0));
    EXPECT_EQ(p.RainStatus, 0);
    EXPECT_NEAR(p.ValueTempDeg, 20.2691, 1e-3);
    EXPECT_NEAR(p.Humidity, 49.9969, 1e-3);
    EXPECT_NEAR(p.DewPoint, 9.4586, 1e-3);
    EXPECT_NEAR(p.ValueSkyVolts, 2.00012, 1e-5);
    EXPECT_NEAR(p.ValueSkyDeg, -21.6353, 1e-3);
    EXPECT_NEAR(p.DeltaTempDeg, -41.9044, 1e-3);
    EXPECT_TRUE(p.ValidWindGUST);
    EXPECT_FLOAT_EQ(p.WindSpeedMax_ms, 30.0f);
    // Sector 3 times 22.5 degrees.
    EXPECT_FLOAT_EQ(p.DirSpeedMax_deg, 67.5f);
    EXPECT_EQ(p.DividLight, 2);
    EXPECT_EQ(p.GainLight, 1);
    // 60000 counts in 60 s, times divider 2 over gain 1.
    EXPECT_TRUE(p.ValidLight);
    // 60000 / 60 = 1000 counts per second, times 2 / 1 = 2000.
    EXPECT_NEAR(p.Lumex, std::log10(2000.0), 1e-9);
    // A record has no detector, supply or drying power; the raw light counter is kept.
    EXPECT_EQ(p.ValueCanVolts, 0.0f);
    EXPECT_EQ(p.ValueTempFceDeg, 0.0f);
    EXPECT_EQ(p.PowerVolts, 0.0f);
    EXPECT_EQ(p.PowerRainDet, 0);
    EXPECT_EQ(p.LightValueAbs, 4242u);

    // The dark count of the settings applies to the rate.
    hw.OffsetLevelLight = 1000;
    DecodeMemoryRecord(kRecord, 60, hw, p);
    // (2000 - 1000) gives log10 of 1000, which is 3.
    EXPECT_NEAR(p.Lumex, 3.0, 1e-9);
}

TEST(MemoryRecordDecoding, RainWindAndLightCodes) {
    TSetupInfos_Hardware hw = DefaultSetupInfos().SetupInfos_HW;
    TcapteursInfos p;
    // Clearing bit 7 of byte 1 keeps month 03 and turns the rain status on.
    DecodeMemoryRecord(withBytes(kRecord, 1, {0x03}), 60, hw, p);
    EXPECT_EQ(p.RainStatus, 1);

    // Bit 7 of byte 6 clear and 0x40 set: the gust is marked invalid, and both speed and direction
    // become -1.
    DecodeMemoryRecord(withBytes(kRecord, 6, {0x40, 0xFF}), 60, hw, p);
    EXPECT_FALSE(p.ValidWindGUST);
    EXPECT_EQ(p.WindSpeedMax_ms, -1.0f);
    EXPECT_EQ(p.DirSpeedMax_deg, -1.0f);
    // Bit 8 of the speed: 511 tenths, the highest speed.
    DecodeMemoryRecord(withBytes(kRecord, 6, {0x8F, 0xFF}), 60, hw, p);
    EXPECT_NEAR(p.WindSpeedMax_ms, 51.1f, 1e-4);
    EXPECT_FLOAT_EQ(p.DirSpeedMax_deg, 337.5f);

    struct Code {
        std::uint8_t code;
        Byte divider, gain;
    };
    for (Code c : {Code{0, 1, 1}, Code{1, 2, 10}, Code{2, 10, 100}, Code{3, 100, 1}}) {
        const std::uint8_t bits = static_cast<std::uint8_t>(c.code << 6);
        DecodeMemoryRecord(withBytes(kRecord, 2,
                                     {static_cast<std::uint8_t>(0x05 | bits),
                                      static_cast<std::uint8_t>(0x12 | bits)}),
                           60, hw, p);
        EXPECT_EQ(p.DividLight, c.divider) << int(c.code);
        EXPECT_EQ(p.GainLight, c.gain) << int(c.code);
        // 1000 counts per second times divider over gain; code 2 gives log10(1000 * 10 / 100),
        // which is 1.
        EXPECT_NEAR(p.Lumex, std::log10(1000.0 * c.divider / c.gain), 1e-9) << int(c.code);
        EXPECT_DOUBLE_EQ(p.DateSysteme, EncodeDateTime(2024, 3, 5, 12, 30, 0));
    }
}

// A counter of FFFFFF means no light value, so gain and divider are not overwritten.
TEST(MemoryRecordDecoding, NoLightValueKeepsGainAndDivider) {
    TSetupInfos_Hardware hw = DefaultSetupInfos().SetupInfos_HW;
    TcapteursInfos p;
    p.GainLight = 77;
    p.DividLight = 33;
    p.Lumex = 5;
    // Also with an interval of 0: there is no rate to compute.
    DecodeMemoryRecord(withBytes(kRecord, 14, {0xFF, 0xFF, 0xFF}), 0, hw, p);
    EXPECT_FALSE(p.ValidLight);
    EXPECT_EQ(p.Lumex, 0.0);
    EXPECT_EQ(p.GainLight, 77);
    EXPECT_EQ(p.DividLight, 33);
    // A counter of 0 is a light value, of the darkest sky.
    DecodeMemoryRecord(withBytes(kRecord, 14, {0x00, 0x00, 0x00}), 60, hw, p);
    EXPECT_FALSE(p.ValidLight);
    EXPECT_EQ(p.Lumex, 0.0);
    // A real counter does write the gain code, even though a rate of 0 is not valid.
    EXPECT_EQ(p.GainLight, 1);
}

TEST(MemoryRecordDecoding, UndecodableRecordsRaise) {
    TSetupInfos_Hardware hw = DefaultSetupInfos().SetupInfos_HW;
    TcapteursInfos p;
    // All FF: month 85.
    EXPECT_THROW(DecodeMemoryRecord(Bytes(17, 0xFF), 60, hw, p), EConvertError);
    // 0xE4 keeps gain code 11 but makes the hour BCD 24.
    EXPECT_THROW(DecodeMemoryRecord(withBytes(kRecord, 3, {0xE4}), 60, hw, p), EConvertError);
    // A light value over an interval of 0 has no rate: the record is kept without it.
    p.GainLight = 7;
    DecodeMemoryRecord(kRecord, 0, hw, p);
    EXPECT_FALSE(p.ValidLight);
    EXPECT_EQ(p.Lumex, 0.0);
    EXPECT_EQ(p.GainLight, 7);
    // A 16-byte record lacks the last counter byte, so it raises ERangeError.
    EXPECT_THROW(DecodeMemoryRecord(Bytes(kRecord.begin(), kRecord.end() - 1), 60, hw, p),
                 ERangeError);
}

// One record decoded twice, with other live values each time, is the same record; another
// record, however little it differs, or a poll's reading of the same second, is not. Other
// settings give other values: the download knows the records it read by their bytes.
TEST(MemoryRecordIdentity, SameRecordWhateverTheLiveValuesItWasDecodedWith) {
    // The default With decodes kRecord as the golden test does. Each field changes one input that
    // is not part of the record.
    struct With {
        std::uint16_t interval = 60;
        double rhCorrection = 1.0;
        double darkCount = 0;
        Cardinal liveCounter = 100;
        Byte liveGain = 1;
    };
    // Settings are built afresh on each call, so a change made for one case never carries into
    // another.
    const auto decoded = [](const Bytes &record, const With &with) {
        TSetupInfos_Hardware hw = DefaultSetupInfos().SetupInfos_HW;
        hw.RH_Correction = with.rhCorrection;
        hw.OffsetLevelLight = with.darkCount;
        TcapteursInfos p;
        p.LightValueAbs = with.liveCounter;
        p.GainLight = with.liveGain;
        p.DividLight = with.liveGain;
        DecodeMemoryRecord(record, with.interval, hw, p);
        return p;
    };
    const Bytes noLight = withBytes(kRecord, 14, {0xFF, 0xFF, 0xFF});
    // The poll result gets supply and detector values, which a decoded record always has at 0.
    TcapteursInfos poll = decoded(kRecord, {});
    poll.PowerVolts = 12.0f;
    poll.ValueCanVolts = 3.0f;
    struct Case {
        const char *what;
        TcapteursInfos first, second;
        bool same;
    };
    // The one-byte edits are: seconds (byte 5), the low humidity byte (10), the low counter byte
    // (14), gain code 11 to 10 (byte 3), the low sky byte (8), the low gust byte (7) and the rain
    // bit (byte 1).
    const Case cases[] = {
        {"other live counter and gain", decoded(kRecord, {}),
         decoded(kRecord, {.liveCounter = 987654, .liveGain = 10}), true},
        {"no light value, other live gain", decoded(noLight, {}),
         decoded(noLight, {.liveGain = 100}), true},
        {"other humidity correction", decoded(kRecord, {}), decoded(kRecord, {.rhCorrection = 1.1}),
         false},
        {"other dark count", decoded(kRecord, {}), decoded(kRecord, {.darkCount = 500}), false},
        {"a second later", decoded(kRecord, {}), decoded(withBytes(kRecord, 5, {0x01}), {}), false},
        {"humidity one raw step up", decoded(kRecord, {}),
         decoded(withBytes(kRecord, 10, {0x67}), {}), false},
        {"light counter one up", decoded(kRecord, {}), decoded(withBytes(kRecord, 14, {0x61}), {}),
         false},
        {"other light gain code", decoded(kRecord, {}), decoded(withBytes(kRecord, 3, {0x92}), {}),
         false},
        {"other sky", decoded(kRecord, {}), decoded(withBytes(kRecord, 8, {0x9B}), {}), false},
        {"other gust", decoded(kRecord, {}), decoded(withBytes(kRecord, 7, {0x2D}), {}), false},
        {"rain", decoded(kRecord, {}), decoded(withBytes(kRecord, 1, {0x03}), {}), false},
        {"a poll's reading of that second", decoded(kRecord, {}), poll, false},
    };
    // Both argument orders are checked, so SameMemoryRecord has to be symmetric.
    for (const Case &c : cases) {
        EXPECT_EQ(SameMemoryRecord(c.first, c.second), c.same) << c.what;
        EXPECT_EQ(SameMemoryRecord(c.second, c.first), c.same) << c.what;
    }
}
