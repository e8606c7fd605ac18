#include "sensorlink/ReplyLengths.h"

#include "sensorlink/OrderCodec.h"

ReplyLengths::Verdict ReplyLengths::judge(std::uint8_t orderCode, std::size_t payloadSize,
                                          bool settles) {
    const auto used = ReplyPayloadUsed(orderCode);
    if (!used)
        return Verdict::Taken;
    // Never learnt shorter than what the order reads: a short reply is refused first.
    if (payloadSize < *used)
        return Verdict::Short;
    std::uint16_t &known = m_lengths[orderCode];
    if (known != 0)
        return payloadSize + 1 == known ? Verdict::Taken : Verdict::OtherLength;
    if (settles)
        known = static_cast<std::uint16_t>(payloadSize + 1);
    return Verdict::Taken;
}
