// The 74-byte file image of one reading and the 8-byte header of a monthly data file: pure
// functions over bytes, little-endian whatever the host.
#pragma once

#include "model/Records.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr std::size_t kDataFileHeaderSize = 8;
constexpr std::size_t kDataRecordSize = kCapteursInfosFileSize;

// Field offsets of the packed record.
namespace DataRecordOffset {
constexpr std::size_t DateSysteme = 0;
constexpr std::size_t ValueSkyVolts = 8;
constexpr std::size_t ValueSkyDeg = 12;
constexpr std::size_t ValueCanVolts = 16;
constexpr std::size_t ValueCanDeg = 20;
constexpr std::size_t ValueTempDeg = 24;
constexpr std::size_t ValueTempFceDeg = 28;
constexpr std::size_t DeltaTempDeg = 32;
constexpr std::size_t Humidity = 36;
constexpr std::size_t DewPoint = 40;
constexpr std::size_t WindSpeedMax_ms = 44;
constexpr std::size_t DirSpeedMax_deg = 48;
constexpr std::size_t ValidWindGUST = 52;
constexpr std::size_t RainStatus = 53;
constexpr std::size_t PowerRainDet = 54;
constexpr std::size_t LightValueAbs = 55;
constexpr std::size_t GainLight = 59;
constexpr std::size_t DividLight = 60;
constexpr std::size_t ValidLight = 61;
constexpr std::size_t Lumex = 62;
constexpr std::size_t PowerVolts = 70;
} // namespace DataRecordOffset

using DataRecordBytes = std::span<std::uint8_t, kDataRecordSize>;
using ConstDataRecordBytes = std::span<const std::uint8_t, kDataRecordSize>;

void EncodeDataRecord(const TcapteursInfos &point, DataRecordBytes out);
// The two points have the same file image: an exact copy, NaN fields included.
bool SameDataRecord(const TcapteursInfos &a, const TcapteursInfos &b);

// Header: the signature, then the number of records the writer declared.
void EncodeDataFileHeader(Cardinal count, std::span<std::uint8_t, kDataFileHeaderSize> out);

// A whole file image: header then the records in order.
std::vector<std::uint8_t> EncodeDataFile(std::span<const TcapteursInfos> points);

// What a file image's header and size say. The declared count is only reported: the records
// are those present in full, so a forged count never drives an allocation and a short file never
// yields zeroed points.
struct DataFileLayout {
    bool SignatureOk = false;
    bool HeaderComplete = false;   // at least 8 bytes
    Cardinal DeclaredCount = 0;    // as written in the header
    std::size_t WholeRecords = 0;  // records present in full
    std::size_t TrailingBytes = 0; // bytes after the last whole record

    // Whole records within the declared count; the others lie past it.
    std::size_t DeclaredRecords() const {
        return WholeRecords < DeclaredCount ? WholeRecords : DeclaredCount;
    }
    // Bytes after the declared records (a crash can leave a tail of zeros there).
    bool BytesPastCount() const {
        return HeaderComplete && (WholeRecords > DeclaredCount ||
                                  (WholeRecords == DeclaredCount && TrailingBytes != 0));
    }
    // The size is exactly 8 + 74 x the declared count.
    bool Intact() const {
        return SignatureOk && HeaderComplete && TrailingBytes == 0 && WholeRecords == DeclaredCount;
    }
};

// The layout of an image; the records count only when the signature is right.
DataFileLayout DecodeDataFileLayout(std::span<const std::uint8_t> image);

// The point of record `index` of an image whose layout holds it.
TcapteursInfos DecodeDataRecordAt(std::span<const std::uint8_t> image, std::size_t index);

// What a file image holds: the declared records, and apart from them the whole records past the
// declared count.
struct DecodedDataFile : DataFileLayout {
    std::vector<TcapteursInfos> Points;
    std::vector<TcapteursInfos> PastDeclared;
};

// Decodes the records only when the signature is right.
DecodedDataFile DecodeDataFile(std::span<const std::uint8_t> image);
