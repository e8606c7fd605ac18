#include "sensorlink/LinkRules.h"

#include "sensorlink/Frames.h"
#include "sensorlink/OrderCodec.h"

#include <algorithm>

namespace {
// Enough for the longest reply a length byte allows, with what came before it.
constexpr std::size_t kHeardKept = 2 * kReplyBufferSize;
} // namespace

bool HoldsWholeReplyFrame(std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at + 2 < bytes.size(); ++at) {
        if (bytes[at] != kReplyStartByte)
            continue;
        const std::size_t length = bytes[at + 1];
        if (length == 0 || at + 2 + length > bytes.size())
            continue;
        const TArrayByte frame(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        if (CheckReplyFrame(frame) == ReplyFault::None)
            return true;
    }
    return false;
}

LinkRules::LinkRules(const TComTimings &timings)
    : m_timings(timings) {}

void LinkRules::portOpened(TimePoint at) {
    // Rule 3, and another head may be behind the port now: every length is learnt again.
    m_owedUntil = at + m_timings.LateReplyLimit;
    m_quietUntil.reset();
    m_heard.clear();
    m_lengths.fill({});
}

void LinkRules::startListening(TimePoint now) {
    // Rule 5.
    m_listenBound = now + m_timings.LateReplyLimit + m_timings.LateReplyGuard;
}

std::optional<LinkRules::TimePoint> LinkRules::listenUntil() const {
    std::optional<TimePoint> until;
    for (const auto &t : {m_owedUntil, m_quietUntil})
        if (t && (!until || *t > *until))
            until = t;
    if (until && m_listenBound && *m_listenBound < *until)
        until = m_listenBound;
    return until;
}

void LinkRules::heard(std::span<const std::uint8_t> bytes, TimePoint now) {
    if (bytes.empty())
        return;
    // Rule 1: the line is quiet only a guard time after its last byte.
    m_quietUntil = now + m_timings.LateReplyGuard;
    if (!m_owedUntil)
        return;
    m_heard.insert(m_heard.end(), bytes.begin(), bytes.end());
    if (m_heard.size() > kHeardKept)
        m_heard.erase(m_heard.begin(), m_heard.end() - static_cast<std::ptrdiff_t>(kHeardKept));
    // Rule 4.
    if (HoldsWholeReplyFrame(m_heard)) {
        m_owedUntil.reset();
        m_heard.clear();
    }
}

void LinkRules::lineQuiet() {
    m_owedUntil.reset();
    m_quietUntil.reset();
    m_listenBound.reset();
    m_heard.clear();
}

LinkRules::Verdict LinkRules::judge(std::uint8_t orderCode, std::size_t payloadSize,
                                    const std::function<bool()> &cameAlone) {
    // Rule 7: an acknowledgement reads nothing, so any well-formed frame will do.
    const auto used = ReplyPayloadUsed(orderCode);
    if (!used)
        return Verdict::Taken;
    // Rule 6.
    if (payloadSize < *used)
        return Verdict::Short;
    OrderLength &length = m_lengths[orderCode];
    const auto size = static_cast<std::uint16_t>(payloadSize + 1);
    // Rule 7.
    if (length.learnt == size) {
        length.candidate = 0;
        return Verdict::Taken;
    }
    // Rule 8.
    if (!cameAlone()) {
        length.candidate = 0;
        return Verdict::NotAlone;
    }
    // Rule 9.
    if (length.learnt == 0) {
        length.learnt = size;
        return Verdict::Taken;
    }
    // Rule 10.
    if (length.candidate == size) {
        length.learnt = size;
        length.candidate = 0;
        return Verdict::NewLength;
    }
    length.candidate = size;
    return Verdict::OtherLength;
}

void LinkRules::exchangeFailed(TimePoint sentAt, TimePoint now, bool replyBegan) {
    // Rule 2: what came after the request was its reply; whatever is left of it comes right
    // behind, and only a quiet line is waited for.
    if (!replyBegan)
        m_owedUntil = sentAt + m_timings.LateReplyLimit;
    m_quietUntil = now + m_timings.LateReplyGuard;
    m_heard.clear();
}

void LinkRules::exchangeSucceeded() {
    m_owedUntil.reset();
    m_quietUntil.reset();
    m_heard.clear();
}

std::optional<std::size_t> LinkRules::learntLength(std::uint8_t orderCode) const {
    const std::uint16_t learnt = m_lengths[orderCode].learnt;
    if (learnt == 0)
        return std::nullopt;
    return learnt - 1u;
}
