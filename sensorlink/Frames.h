// Frames of the sensor head's protocol: building requests and checking replies, over bytes only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Order bytes of a request (order code first) or the payload of a reply.
using TArrayByte = std::vector<std::uint8_t>;

constexpr std::uint8_t kRequestStartByte = 0x1D;
constexpr std::uint8_t kReplyStartByte = 0x1F;
// A request carries at most this many order bytes (its length byte stays within 255).
constexpr std::size_t kMaxOrderBytes = 254;
// A reply is read whole, whatever length its length byte gives: an order reads the first bytes
// of its payload, and a head may send more after them.
constexpr std::size_t kMaxReplyLength = 255;
constexpr std::size_t kReplyBufferSize = 2 + kMaxReplyLength;

// Sum modulo 256 of every byte but the last (the checksum place of a whole frame); 0 for an
// empty array.
std::uint8_t ComputeCheckSum(const TArrayByte &bytes);

// 0x1D, L, the order bytes, checksum. More than kMaxOrderBytes raises ERangeError.
TArrayByte BuildRequestFrame(const TArrayByte &order);

// A well-formed reply frame around the payload (used by the fake head and tests).
TArrayByte BuildReplyFrame(const TArrayByte &payload, std::uint8_t startByte = kReplyStartByte);

// What is wrong with a reply frame read whole (header and L further bytes).
enum class ReplyFault {
    None,
    WrongStartByte, // start byte is not 0x1F
    BadChecksum,    // also a frame with L = 0, whose checksum place is its length byte
};

// Checks the start byte, then the checksum.
ReplyFault CheckReplyFrame(const TArrayByte &frame);

// Bytes 2 to L of a frame that passed CheckReplyFrame.
TArrayByte ReplyPayload(const TArrayByte &frame);

// The error texts of one kind of exchange; the normal and the Quick exchange differ.
struct ExchangeTexts {
    bool quick = false;
    std::string writeError(int comNum, std::size_t written, std::size_t expected) const;
    std::string headerShort(int comNum, std::size_t read) const;
    std::string dataShort(int comNum, std::size_t read, std::size_t expected) const;
    std::string wrongStart(int comNum) const;
    std::string badChecksum() const;
    // The exchange gave up before its request: the port is closing.
    std::string closing(int comNum) const;
};

// Space-separated upper-case hex of the bytes ("1D 02 1A 39"), for logs and test messages.
std::string HexBytes(const TArrayByte &bytes);
