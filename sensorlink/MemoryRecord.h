// The head's 17-byte memory records: the reading plan of a download, the request of one
// record and its decoding into a measurement point (no I/O, no locks).
#pragma once

#include "model/Records.h"
#include "sensorlink/OrderCodec.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

constexpr std::uint32_t EEPROMSize = 131071;
constexpr std::uint32_t EEPROMRecordSize = 17;
constexpr std::uint32_t EEPROMMaxRecords = EEPROMSize / EEPROMRecordSize; // 7710

// The bytes of one record as the head gave them.
using RecordBytes = std::array<std::uint8_t, EEPROMRecordSize>;
// The record's bytes of a reply's payload (bytes after them are the head's padding); a shorter
// payload raises ERangeError.
RecordBytes RecordBytesOf(PayloadBytes payload);

// Records first..last (counted from 1), both included.
struct RecordRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool operator==(const RecordRange &) const = default;
};

struct DownloadPlan {
    std::uint32_t nbRecords = 0; // pointer div 17: records written since the last wrap
    std::uint32_t total = 0;     // records to read
    std::vector<RecordRange> ranges;
};

// Without a wrap: records 1..nbRecords. After a wrap: the older records nbRecords+1..7710
// first, then 1..nbRecords. A pointer beyond the memory raises an Exception with the French
// download error instead of reading a million records.
DownloadPlan PlanDownload(std::uint32_t pointer, std::uint32_t passes);

// The records the head wrote between two reports of its pointer and wraps: from the record after
// the first pointer's to the second pointer's, through the memory's end when it wrapped once.
// None when they cannot be told: the pointer went back without a wrap (the memory was reset) or
// the memory wrapped more than once (the records of the first pointer are overwritten).
std::optional<std::vector<RecordRange>> RecordsWrittenBetween(std::uint32_t pointerBefore,
                                                              std::uint32_t passesBefore,
                                                              std::uint32_t pointerAfter,
                                                              std::uint32_t passesAfter);

// 0x31 followed by the record's byte address, highest byte first.
OrderBytes RecordRequest(std::uint32_t recordNumber);

// Divider and gain of the two-bit light codes of a record.
Byte LightDividerOfCode(unsigned code);
Byte LightGainOfCode(unsigned code);

// Decodes one record into `point`, which holds the previous point's values: the light counter
// value is never written, and gain and divider stay when the record has no light value.
// An impossible date raises EConvertError; with an interval of 0 the record has no light value.
void DecodeMemoryRecord(PayloadBytes record, std::uint16_t intervalSeconds,
                        const TSetupInfos_Hardware &hw, TcapteursInfos &point);

// Whether two points were decoded from the same memory record with the same settings: the same
// time stamp and every field the record gives (temperature, humidity and dew point, sky, rain,
// wind, light level, and the gain and divider of a light value), with the zeros a record leaves
// where a reading has its rain sensor, detector and supply. What the record does not give is left
// out: the light counter, and the gain and divider of a record without a light value, which are
// the live reading's. A reading of a poll never matches.
bool SameMemoryRecord(const TcapteursInfos &a, const TcapteursInfos &b);
