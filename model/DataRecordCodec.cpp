/*
 * Converts readings and monthly file headers to and from their fixed little-endian byte layout.
 * Every field goes through put or get, which copy it via a byte buffer and reverse it on a
 * big-endian host, so a file reads the same on any machine and the packed record's unaligned
 * offsets are never read through typed pointers. EncodeDataFile writes the header, then one record
 * per point. On the read side, DecodeDataFileLayout looks only at the header and the size;
 * DecodeDataFile or DecodeDataRecordAt then decode just the records that layout finds present in
 * full.
 */
#include "model/DataRecordCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// memcpy rather than a cast: offsets such as LightValueAbs (55) or Lumex (62) are not aligned for
// their type. Bytes are reversed only on a big-endian host, so the file is always little-endian.
template <typename T> void put(std::uint8_t *out, T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(out, bytes, sizeof(T));
}

// Mirror of put: reads sizeof(T) bytes from any alignment and reverses them on a big-endian host
// before building the value.
template <typename T> T get(const std::uint8_t *in) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, in, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(bytes, bytes + sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

// Every byte of the 74 is written, the two flags as exactly 0 or 1, so two encodings of equal
// points compare equal byte for byte.
void EncodeDataRecord(const TcapteursInfos &p, DataRecordBytes out) {
    namespace O = DataRecordOffset;
    std::uint8_t *b = out.data();
    put<double>(b + O::DateSysteme, p.DateSysteme);
    put<float>(b + O::ValueSkyVolts, p.ValueSkyVolts);
    put<float>(b + O::ValueSkyDeg, p.ValueSkyDeg);
    put<float>(b + O::ValueCanVolts, p.ValueCanVolts);
    put<float>(b + O::ValueCanDeg, p.ValueCanDeg);
    put<float>(b + O::ValueTempDeg, p.ValueTempDeg);
    put<float>(b + O::ValueTempFceDeg, p.ValueTempFceDeg);
    put<float>(b + O::DeltaTempDeg, p.DeltaTempDeg);
    put<float>(b + O::Humidity, p.Humidity);
    put<float>(b + O::DewPoint, p.DewPoint);
    put<float>(b + O::WindSpeedMax_ms, p.WindSpeedMax_ms);
    put<float>(b + O::DirSpeedMax_deg, p.DirSpeedMax_deg);
    b[O::ValidWindGUST] = p.ValidWindGUST ? 1 : 0;
    b[O::RainStatus] = p.RainStatus;
    b[O::PowerRainDet] = p.PowerRainDet;
    put<std::uint32_t>(b + O::LightValueAbs, p.LightValueAbs);
    b[O::GainLight] = p.GainLight;
    b[O::DividLight] = p.DividLight;
    b[O::ValidLight] = p.ValidLight ? 1 : 0;
    put<double>(b + O::Lumex, p.Lumex);
    put<float>(b + O::PowerVolts, p.PowerVolts);
}

bool SameDataRecord(const TcapteursInfos &a, const TcapteursInfos &b) {
    std::uint8_t x[kDataRecordSize], y[kDataRecordSize];
    EncodeDataRecord(a, DataRecordBytes(x, kDataRecordSize));
    EncodeDataRecord(b, DataRecordBytes(y, kDataRecordSize));
    return std::memcmp(x, y, kDataRecordSize) == 0;
}

namespace {
// Inlined into the file decoder's loop: the point is built where it is stored.
[[gnu::always_inline]] inline TcapteursInfos decodeRecord(const std::uint8_t *b) {
    namespace O = DataRecordOffset;
    TcapteursInfos p;
    p.DateSysteme = get<double>(b + O::DateSysteme);
    p.ValueSkyVolts = get<float>(b + O::ValueSkyVolts);
    p.ValueSkyDeg = get<float>(b + O::ValueSkyDeg);
    p.ValueCanVolts = get<float>(b + O::ValueCanVolts);
    p.ValueCanDeg = get<float>(b + O::ValueCanDeg);
    p.ValueTempDeg = get<float>(b + O::ValueTempDeg);
    p.ValueTempFceDeg = get<float>(b + O::ValueTempFceDeg);
    p.DeltaTempDeg = get<float>(b + O::DeltaTempDeg);
    p.Humidity = get<float>(b + O::Humidity);
    p.DewPoint = get<float>(b + O::DewPoint);
    p.WindSpeedMax_ms = get<float>(b + O::WindSpeedMax_ms);
    p.DirSpeedMax_deg = get<float>(b + O::DirSpeedMax_deg);
    p.ValidWindGUST = b[O::ValidWindGUST] != 0;
    p.RainStatus = b[O::RainStatus];
    p.PowerRainDet = b[O::PowerRainDet];
    p.LightValueAbs = get<std::uint32_t>(b + O::LightValueAbs);
    p.GainLight = b[O::GainLight];
    p.DividLight = b[O::DividLight];
    p.ValidLight = b[O::ValidLight] != 0;
    p.Lumex = get<double>(b + O::Lumex);
    p.PowerVolts = get<float>(b + O::PowerVolts);
    return p;
}
} // namespace

// The count occupies bytes 4 to 7 after the signature.
void EncodeDataFileHeader(Cardinal count, std::span<std::uint8_t, kDataFileHeaderSize> out) {
    put<std::uint32_t>(out.data(), DataFileSignature);
    put<std::uint32_t>(out.data() + 4, count);
}

// The image is sized from the points given: 8 + 74 x n bytes, for example 156 for two points.
// Records follow in the order of the span.
std::vector<std::uint8_t> EncodeDataFile(std::span<const TcapteursInfos> points) {
    std::vector<std::uint8_t> image(kDataFileHeaderSize + kDataRecordSize * points.size());
    EncodeDataFileHeader(
        static_cast<Cardinal>(points.size()),
        std::span<std::uint8_t, kDataFileHeaderSize>(image.data(), kDataFileHeaderSize));
    std::uint8_t *record = image.data() + kDataFileHeaderSize;
    for (const TcapteursInfos &p : points) {
        EncodeDataRecord(p, DataRecordBytes(record, kDataRecordSize));
        record += kDataRecordSize;
    }
    return image;
}

// On an image under 4 bytes, or with a wrong signature, every field stays at its default, so
// WholeRecords is 0 and no decoder reads a record.
DataFileLayout DecodeDataFileLayout(std::span<const std::uint8_t> image) {
    DataFileLayout layout;
    if (image.size() < 4)
        return layout;
    layout.SignatureOk = get<std::uint32_t>(image.data()) == DataFileSignature;
    if (!layout.SignatureOk)
        return layout;
    // Right signature but a cut header, for example 6 bytes: HeaderComplete stays false and the 2
    // bytes after the signature count as trailing.
    if (image.size() < kDataFileHeaderSize) {
        layout.TrailingBytes = image.size() - 4;
        return layout;
    }
    layout.HeaderComplete = true;
    layout.DeclaredCount = get<std::uint32_t>(image.data() + 4);
    // Example: 8 + 74 x 3 + 10 = 240 bytes gives 3 whole records and 10 trailing bytes, whatever
    // count the header declares.
    const std::size_t body = image.size() - kDataFileHeaderSize;
    layout.WholeRecords = body / kDataRecordSize;
    layout.TrailingBytes = body % kDataRecordSize;
    return layout;
}

// No bound is checked here: index must be below the layout's WholeRecords.
TcapteursInfos DecodeDataRecordAt(std::span<const std::uint8_t> image, std::size_t index) {
    return decodeRecord(image.data() + kDataFileHeaderSize + index * kDataRecordSize);
}

DecodedDataFile DecodeDataFile(std::span<const std::uint8_t> image) {
    DecodedDataFile file;
    static_cast<DataFileLayout &>(file) = DecodeDataFileLayout(image);
    const std::size_t declared = file.DeclaredRecords();
    // Sized from the bytes present, never from the declared count.
    file.Points.reserve(declared);
    const std::uint8_t *record = image.data() + kDataFileHeaderSize;
    // Records up to min(WholeRecords, DeclaredCount) go to Points and the rest to PastDeclared.
    // With a bad signature, WholeRecords is 0, so both stay empty.
    for (std::size_t i = 0; i < file.WholeRecords; ++i, record += kDataRecordSize)
        (i < declared ? file.Points : file.PastDeclared).push_back(decodeRecord(record));
    return file;
}
