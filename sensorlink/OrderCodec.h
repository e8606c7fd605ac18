// Request bytes and reply decoding of the sensor head's orders: pure functions, no I/O, no locks.
#pragma once

#include "model/Records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using OrderBytes = std::vector<std::uint8_t>;
using PayloadBytes = std::span<const std::uint8_t>;

namespace OrderCode {
constexpr std::uint8_t Version = 0x1A;
constexpr std::uint8_t Readings = 0x1B;
constexpr std::uint8_t SetDate = 0x1D;
constexpr std::uint8_t SetIR = 0x1E;
constexpr std::uint8_t Light = 0x22;
constexpr std::uint8_t Wind = 0x23;
constexpr std::uint8_t Gains = 0x24;
constexpr std::uint8_t States = 0x27;
constexpr std::uint8_t ReadRecord = 0x31;
constexpr std::uint8_t Setup = 0x32;
constexpr std::uint8_t AnalogWind = 0x33;
constexpr std::uint8_t RearmTrig = 0x34;
} // namespace OrderCode

// The payload bytes an order reads from its reply: up to its highest byte read (the version
// reply, 20 bytes, is the longest). A head may send more, which the order leaves unread; a
// shorter payload lacks a byte the order reads. None for the orders whose reply is only an
// acknowledgement (clock, setup, re-arm, infrared gains) and for codes the protocol lacks: any
// well-formed frame will do for them.
std::optional<std::size_t> ReplyPayloadUsed(std::uint8_t orderCode);

// Marker in the wind reply of a head without a digital anemometer.
constexpr std::uint16_t NoDigitalAnemometer = 0x8000;

// Clock setting: BCD second, minute, hour, day, month, year - 2000, then the recording interval
// low byte first. A year outside 2000..2255 raises ERangeError.
OrderBytes SetDateRequest(TDateTime now, std::int32_t intervalSeconds);
// Heater and relay criteria from the DefaultValue members; the sky limit as Float24, most
// significant byte first ("Float_ToFloat24->Overflow" when it does not fit).
OrderBytes SetupRequest(const TSetupInfos &setup);
// The two infrared potentiometer bytes; a setting outside 0..255 raises ERangeError.
OrderBytes SetIRRequest(std::int32_t stage1, std::int32_t stage2);

// Every decoder below reads the payload bytes in the order of the fields it writes; a payload
// that is too short raises "Range check error" at the first missing byte, after the fields
// before it have been written.

// Version reply, first field only: "major.minor".
void ApplyVersionText(PayloadBytes payload, TSetupInfos_Hardware &hw);
// Version reply, the fields after the version text (recording state and relay criteria).
void ApplyVersionState(PayloadBytes payload, TSetupInfos &setup);
// Gains reply: stage-1 setting from P2, stage-2 from P3.
void ApplyGainsReply(PayloadBytes payload, TSetupInfos_Hardware &hw);

// The head's clock in a readings reply (P6 second to P11 year); EConvertError when impossible.
TDateTime DecodeHeadClock(PayloadBytes payload);
// Readings reply into the live record; a rain byte other than 0 or 1 raises ERangeError.
void ApplyReadingsReply(PayloadBytes payload, double rhCorrection, TcapteursInfos &reading);
// Digital wind reply. Returns false when the head has no digital anemometer (the analog reply
// must then be asked for); the gust fields are then left untouched.
bool ApplyWindReply(PayloadBytes payload, TcapteursInfos &reading);
// Analog (4-20 mA) wind reply: speed and direction, or -1 and not valid for a broken loop.
void ApplyAnalogWindReply(PayloadBytes payload, TcapteursInfos &reading);
// States reply: drying power into the reading, the head's four states into the settings.
void ApplyStatesReply(PayloadBytes payload, TcapteursInfos &reading, TSetupInfos_Hardware &hw);

struct LightCounterReply {
    Cardinal counter = 0;
    Byte divider = 0;
    Byte gain = 0;
};
// Light reply: counter (BE32), divider, gain.
LightCounterReply DecodeLightReply(PayloadBytes payload);

// What the memory download takes from a version reply.
struct MemoryState {
    std::uint32_t pointer = 0;  // byte address of the next record
    std::uint16_t interval = 0; // recording interval, seconds
    std::uint8_t passes = 0;    // times the memory has wrapped
};
MemoryState DecodeMemoryState(PayloadBytes payload);
