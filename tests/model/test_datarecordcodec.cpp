/*
 * Checks the data-file codec. EncodeDataFile turns sensor points into an 8-byte header (four
 * signature bytes, then a little-endian record count) followed by packed 74-byte records, and
 * DecodeDataFile reads such images back. The tests pin the byte offsets of fields and require an
 * encode–decode round trip to give back equal points. They also fix how damaged or truncated
 * images are split into whole records, records beyond the declared count, and leftover bytes.
 */
#include "model/DataRecordCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

TcapteursInfos samplePoint() {
    TcapteursInfos p;
    p.DateSysteme = 45352.5; // 2024-03-01 12:00
    p.ValueSkyVolts = 1.25f;
    p.ValueSkyDeg = -18.5f;
    p.ValueCanVolts = 2.5f;
    p.ValueCanDeg = 21.75f;
    p.ValueTempDeg = 8.0f;
    p.ValueTempFceDeg = 9.5f;
    p.DeltaTempDeg = -26.5f;
    p.Humidity = 64.0f;
    p.DewPoint = 1.5f;
    p.WindSpeedMax_ms = 3.5f;
    p.DirSpeedMax_deg = 67.5f;
    p.ValidWindGUST = true;
    p.RainStatus = 1;
    p.PowerRainDet = 42;
    // Four distinct bytes let the test see both the byte order and the unaligned position of the
    // light counter.
    p.LightValueAbs = 0xA1B2C3D4u;
    p.GainLight = 10;
    p.DividLight = 100;
    p.ValidLight = true;
    p.Lumex = 3.0625;
    p.PowerVolts = 12.25f;
    return p;
}

template <typename T> std::array<std::uint8_t, sizeof(T)> leBytes(T v) {
    std::array<std::uint8_t, sizeof(T)> b{};
    std::memcpy(b.data(), &v, sizeof(T)); // the test host is little-endian
    return b;
}

template <typename T>
void expectBytesAt(const std::vector<std::uint8_t> &image, std::size_t offset, T v) {
    auto b = leBytes(v);
    for (std::size_t i = 0; i < b.size(); ++i)
        EXPECT_EQ(image[offset + i], b[i]) << "offset " << offset + i;
}

} // namespace

TEST(DataRecordCodec, FileImageHasThePackedLayout) {
    TcapteursInfos p = samplePoint();
    std::vector<std::uint8_t> image = EncodeDataFile(std::span(&p, 1));
    // One point gives the 8-byte header plus a single 74-byte record.
    ASSERT_EQ(image.size(), 8u + 74u);
    // After the four signature bytes, the count field reads 1 in little-endian order.
    const std::uint8_t header[] = {0x12, 0x11, 0x8A, 0xF7, 1, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), image.begin()));

    namespace O = DataRecordOffset;
    const std::size_t r = kDataFileHeaderSize;
    expectBytesAt(image, r + O::DateSysteme, p.DateSysteme);
    expectBytesAt(image, r + O::ValueSkyDeg, p.ValueSkyDeg);
    expectBytesAt(image, r + O::DirSpeedMax_deg, p.DirSpeedMax_deg);
    // One-byte fields are checked at literal offsets, so any padding added before them would shift
    // these bytes and fail the test.
    EXPECT_EQ(image[r + 52], 1);  // ValidWindGUST
    EXPECT_EQ(image[r + 53], 1);  // RainStatus
    EXPECT_EQ(image[r + 54], 42); // PowerRainDet
    // The light counter starts right after the two bytes, unaligned.
    const std::uint8_t light[] = {0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_TRUE(std::equal(std::begin(light), std::end(light), image.begin() + r + 55));
    EXPECT_EQ(image[r + 59], 10);
    EXPECT_EQ(image[r + 60], 100);
    EXPECT_EQ(image[r + 61], 1);
    expectBytesAt(image, r + O::Lumex, p.Lumex);
    expectBytesAt(image, r + O::PowerVolts, p.PowerVolts);
}

TEST(DataRecordCodec, RoundTripKeepsEveryField) {
    // The value-initialized middle point checks that default field values survive the round trip
    // too.
    std::vector<TcapteursInfos> points{samplePoint(), TcapteursInfos{}, samplePoint()};
    points[2].DateSysteme += 1.0 / 1440;
    points[2].ValidLight = false;
    points[2].WindSpeedMax_ms = -1;
    DecodedDataFile decoded = DecodeDataFile(EncodeDataFile(points));
    EXPECT_TRUE(decoded.Intact());
    EXPECT_EQ(decoded.Points, points);
}

TEST(DataRecordCodec, DamagedImagesYieldTheWholeRecordsAndTellThoseBeyondTheCount) {
    std::vector<TcapteursInfos> three(3, samplePoint());
    const std::vector<std::uint8_t> good = EncodeDataFile(three);
    auto withCount = [](std::vector<std::uint8_t> image, std::uint32_t count) {
        // Overwrites the header count at bytes 4..7 in host (little-endian) order and leaves the
        // records untouched.
        std::memcpy(image.data() + 4, &count, 4);
        return image;
    };
    struct Case {
        const char *name;
        std::vector<std::uint8_t> image;
        bool signatureOk, intact;
        std::size_t points, past, trailing;
        Cardinal declared;
    } cases[] = {
        {"intact", good, true, true, 3, 0, 0, 3},
        {"cut inside the last record", {good.begin(), good.end() - 30}, true, false, 2, 0, 44, 3},
        {"forged count", withCount(good, 0xFFFFFFFFu), true, false, 3, 0, 0, 0xFFFFFFFFu},
        {"count below the records", withCount(good, 1), true, false, 1, 2, 0, 1},
        {"header only", {good.begin(), good.begin() + 8}, true, false, 0, 0, 0, 3},
        {"cut in the header", {good.begin(), good.begin() + 6}, true, false, 0, 0, 2, 0},
        {"zero signature", {0, 0, 0, 0, 0, 0, 0, 0}, false, false, 0, 0, 0, 0},
        {"empty", {}, false, false, 0, 0, 0, 0},
    };
    // In the cut case, 230 bytes minus 30 leaves 192 after the header, which is two 74-byte
    // records plus 44 trailing bytes. In the count-1 case, the two later whole records land in
    // PastDeclared instead of Points.
    for (const Case &c : cases) {
        DecodedDataFile d = DecodeDataFile(c.image);
        EXPECT_EQ(d.SignatureOk, c.signatureOk) << c.name;
        EXPECT_EQ(d.Intact(), c.intact) << c.name;
        EXPECT_EQ(d.Points.size(), c.points) << c.name;
        EXPECT_EQ(d.PastDeclared.size(), c.past) << c.name;
        EXPECT_EQ(d.BytesPastCount(), c.past != 0) << c.name;
        EXPECT_EQ(d.TrailingBytes, c.trailing) << c.name;
        // A header cut at 6 bytes is expected to report a declared count of 0 because the count
        // field is incomplete, while the signature still matches.
        EXPECT_EQ(d.DeclaredCount, c.declared) << c.name;
    }
}
