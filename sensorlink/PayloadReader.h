// Bounds-checked reading of a reply's payload: every missing byte raises "Range check error".
#pragma once

#include "model/Errors.h"

#include <cstddef>
#include <cstdint>
#include <span>

class PayloadReader {
public:
    // The span only views the bytes, so the caller's buffer must outlive the reader.
    explicit PayloadReader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }

    std::uint8_t at(std::size_t index) const {
        // Every multi-byte read goes through at, so any missing byte raises ERangeError before a
        // value is returned.
        if (index >= m_bytes.size())
            throw ERangeError();
        return m_bytes[index];
    }
    // Low byte first.
    std::uint16_t le16(std::size_t index) const {
        const unsigned low = at(index);
        // Bytes 0x34, 0x12 give 0x34 + 256 * 0x12 = 0x1234.
        return static_cast<std::uint16_t>(low + 256u * at(index + 1));
    }
    // High byte first.
    std::uint32_t be24(std::size_t index) const {
        std::uint32_t value = at(index);
        value = (value << 8) | at(index + 1);
        // Bytes 0x01, 0x02, 0x03 give 0x010203.
        return (value << 8) | at(index + 2);
    }
    std::uint32_t be32(std::size_t index) const {
        std::uint32_t value = be24(index);
        // A reply one byte short still raises, on the fourth byte.
        return (value << 8) | at(index + 3);
    }
    // Lowest byte first.
    std::uint32_t le24(std::size_t index) const {
        std::uint32_t value = at(index);
        value |= static_cast<std::uint32_t>(at(index + 1)) << 8;
        // Bytes 0x01, 0x02, 0x03 give 0x030201.
        return value | static_cast<std::uint32_t>(at(index + 2)) << 16;
    }

private:
    std::span<const std::uint8_t> m_bytes;
};
