// Which reply belongs to which order: replies carry no order code, so each order's reply length
// is taken from its first reply that nothing can have shifted (no I/O, no locks).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class ReplyLengths {
public:
    enum class Verdict {
        Taken,       // the order's reply
        Short,       // lacks a byte the order reads (the range error)
        OtherLength, // whole, but not as long as this order's replies: another order's reply
    };

    // Judges a well-formed reply of payloadSize bytes to orderCode. The first reply of an order
    // that reads its payload sets that order's length when `settles` is true: the exchange came
    // after a good one, so no late reply can stand in for it. A reply read just after a failure
    // is judged only by the bytes its order reads, and sets nothing. Replies that are only an
    // acknowledgement are taken whatever their length.
    Verdict judge(std::uint8_t orderCode, std::size_t payloadSize, bool settles);
    // Another line or another head: every length is learnt again.
    void forget() { m_lengths.fill(0); }

private:
    // Per order code: 0 while unknown, else the payload length + 1.
    std::array<std::uint16_t, 256> m_lengths{};
};
