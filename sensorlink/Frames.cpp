/*
 * Builds and checks the sensor head's frames: a start byte, a length byte L, the body, then a
 * checksum that sums every earlier byte modulo 256. Requests and replies are built by the same
 * helper. CheckReplyFrame judges the start byte, then the length and checksum, and ReplyPayload
 * cuts the body out of a frame that passed. ExchangeTexts gives short fixed texts for the Quick
 * exchange and translated ones naming the port otherwise.
 */
#include "sensorlink/Frames.h"

#include "model/InterfaceText.h"

#include "model/Errors.h"
#include "model/NumberText.h"

std::uint8_t ComputeCheckSum(const TArrayByte &bytes) {
    unsigned sum = 0;
    // Writing i + 1 < size instead of i < size - 1 keeps an empty array from wrapping the unsigned
    // bound, so the loop never runs and the sum stays 0.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        sum += bytes[i];
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

namespace {
TArrayByte frameAround(std::uint8_t startByte, const TArrayByte &body) {
    if (body.size() > kMaxOrderBytes)
        throw ERangeError();
    TArrayByte frame;
    frame.reserve(body.size() + 3);
    frame.push_back(startByte);
    // L counts the body plus the checksum: a 2-byte body gives L = 3 and a 5-byte frame, which is
    // L + 2.
    frame.push_back(static_cast<std::uint8_t>(body.size() + 1));
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(0); // checksum place
    // ComputeCheckSum skips the last byte, so the placeholder 0 never enters the sum it replaces.
    frame.back() = ComputeCheckSum(frame);
    return frame;
}
} // namespace

TArrayByte BuildRequestFrame(const TArrayByte &order) {
    return frameAround(kRequestStartByte, order);
}

TArrayByte BuildReplyFrame(const TArrayByte &payload, std::uint8_t startByte) {
    return frameAround(startByte, payload);
}

ReplyFault CheckReplyFrame(const TArrayByte &frame) {
    // The start byte is judged only once the whole frame is in, as the head's peers expect.
    if (frame.empty() || frame[0] != kReplyStartByte)
        return ReplyFault::WrongStartByte;
    if (frame.size() < 2)
        return ReplyFault::BadChecksum;
    // With L = 0 the frame is 2 bytes and its checksum place is the length byte itself.
    const std::size_t count = std::size_t{frame[1]} + 2;
    if (frame.size() != count || ComputeCheckSum(frame) != frame.back())
        return ReplyFault::BadChecksum;
    return ReplyFault::None;
}

TArrayByte ReplyPayload(const TArrayByte &frame) {
    // A 2-byte frame (L = 0) has no room for a payload, and the range below would start past its
    // end.
    if (frame.size() < 3)
        return {};
    return TArrayByte(frame.begin() + 2, frame.end() - 1);
}

std::string ExchangeTexts::writeError(int comNum, std::size_t written, std::size_t expected) const {
    if (quick)
        return Format("WriteBuffer Error %d , %d!", written, expected);
    return Format(TrText("Messages", "Erreur d'écriture sur COM%d [%d,%d] !"), comNum, written,
                  expected);
}

std::string ExchangeTexts::headerShort(int comNum, std::size_t read) const {
    return Format(
        TrText("Messages",
               "Erreur de lecture port COM%d (Entete)  lus=%d (octets), attendus=%d! (octets) !"),
        comNum, read, 2);
}

std::string ExchangeTexts::dataShort(int comNum, std::size_t read, std::size_t expected) const {
    return Format(
        TrText("Messages",
               "Erreur de lecture port COM%d (Données) lus=%d (octets), attendus=%d! (octets) !"),
        comNum, read, expected);
}

std::string ExchangeTexts::wrongStart(int comNum) const {
    if (quick)
        return "Error -> Back order failed !!";
    return Format(TrText("Messages", "Pas de réponse du système distant (COM%d)"), comNum);
}

std::string ExchangeTexts::badChecksum() const {
    return quick ? "Error -> Back order checksum failed !!"
                 : TrText("Messages", "Erreur de checksum !!");
}

std::string ExchangeTexts::closing(int comNum) const {
    return Format(TrText("Messages", "Échange abandonné : le port COM%d se ferme"), comNum);
}

std::string HexBytes(const TArrayByte &bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The separator goes before each byte but the first, so there is no trailing space.
        if (i > 0)
            text += ' ';
        text += IntToHex(bytes[i], 2);
    }
    return text;
}
