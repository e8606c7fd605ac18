// Which bytes on the line are which order's reply: the sensor link's rules in one place, as a
// state fed with what the port did and heard, and when (no I/O, no locks). Replies carry no
// order code, so a reply is taken for an order only when nothing else can be owed on the line.
//
// The rules, each with what it guards against:
//  1. What is in the line before a request came outside any order's window: it is dropped, and
//     the request waits until the line has been quiet for the guard time (longer than a USB
//     adapter holds bytes back), so the rest of it is never read as this order's reply.
//  2. After a failed exchange whose reply did not even begin, the next request waits until the
//     latest a reply can come (LateReplyLimit after the failed request): a late reply is never
//     read as the next order's. A reply that began in the request's window, whole or not, was
//     this request's (nothing else was owed when it went): then only a quiet line is waited for.
//  3. The same after the port is opened, counted from the open: a reply still owed to a request
//     sent before (a monitor killed, another program, bytes the adapter kept) is never read as
//     the first order's. Every order's first exchange after a start or a reopen is so protected.
//  4. A whole reply heard while waiting is the one owed: the wait then ends once the line is
//     quiet, so a late reply that does come costs no more than itself.
//  5. A line that chatters holds a request back at most LateReplyLimit plus the guard time, so
//     that noise on the line never holds the port (and the polls) for good.
//  6. A reply that lacks a byte its order reads is refused: nothing of it is taken.
//  7. A reply of its order's learnt length is taken; acknowledgements whatever their length.
//  8. Any other reply counts only when it came alone (no byte right after it, ReplyAloneGuard):
//     two frames in one window mean one of them is not this order's.
//  9. An order's first reply that came alone sets its length: a reply of another order's length
//     is then refused, should one ever come later than the limit.
// 10. A reply of another length that came alone is refused, and the order asked again at once:
//     a second one like it, alone too, is the head's new length. A head re-powered with other
//     firmware, or another head behind the adapter, costs one more request per order and no
//     failed poll; one stray reply teaches nothing.
#pragma once

#include "sensorlink/ComTimings.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class LinkRules {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    enum class Verdict {
        Taken,       // the order's reply
        NewLength,   // taken: the second reply in a row of the head's new length for the order
        Short,       // lacks a byte the order reads (the range error)
        OtherLength, // whole and alone, but not of the order's learnt length: ask again
        NotAlone,    // other bytes came right after it: it may be another order's
    };

    explicit LinkRules(const TComTimings &timings);

    // The port was opened (or opened again) at `at`: another head may be behind it, and a
    // request sent before may still be answered.
    void portOpened(TimePoint at);

    // Listening before a request. startListening() at its start; then, until listenUntil()
    // gives none or its time has passed, what the line gives is dropped and told to heard().
    void startListening(TimePoint now);
    // None: nothing more to wait for once what is already in the line is read.
    std::optional<TimePoint> listenUntil() const;
    void heard(std::span<const std::uint8_t> bytes, TimePoint now);
    // The line was found quiet: the request may go.
    void lineQuiet();

    // A well-formed reply of payloadSize bytes to orderCode. `cameAlone` looks at the line right
    // after the reply; it is asked only when the length alone cannot decide.
    Verdict judge(std::uint8_t orderCode, std::size_t payloadSize,
                  const std::function<bool()> &cameAlone);

    // The outcome of the exchange whose request went at sentAt. `replyBegan`: bytes of a reply
    // came in its window (a whole frame refused, or one cut short), so no reply is owed for it.
    void exchangeFailed(TimePoint sentAt, TimePoint now, bool replyBegan);
    void exchangeSucceeded();

    // The length an order's replies are taken at, if learnt (payload bytes).
    std::optional<std::size_t> learntLength(std::uint8_t orderCode) const;

private:
    struct OrderLength {
        std::uint16_t learnt = 0;    // payload length + 1; 0 while unknown
        std::uint16_t candidate = 0; // a new length seen once, alone, just before
    };

    TComTimings m_timings;
    // A reply to an earlier request may still come until then.
    std::optional<TimePoint> m_owedUntil;
    // The line must stay quiet until then (the guard time after the last byte heard).
    std::optional<TimePoint> m_quietUntil;
    // The latest a listening may last, however the line chatters.
    std::optional<TimePoint> m_listenBound;
    // What was heard while a reply was owed, to tell when it has come whole.
    std::vector<std::uint8_t> m_heard;
    std::array<OrderLength, 256> m_lengths{};
};

// True when the bytes hold a whole, well-summed reply frame somewhere.
bool HoldsWholeReplyFrame(std::span<const std::uint8_t> bytes);
