/*
 * Counts and cuts UTF-8 text by characters, taking any byte not of the form 10xxxxxx as the start
 * of one. The left and right cuts count those lead bytes, and ShortenText joins both cuts around
 * "..." when the text is too long.
 */
#include "model/TextUtf8.h"

namespace {
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
} // namespace

std::size_t Utf8Length(const std::string &text) {
    std::size_t n = 0;
    for (char c : text)
        if (!isContinuation(c))
            ++n;
    return n;
}

std::string Utf8Left(const std::string &text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isContinuation(text[i])) {
            if (seen == count)
                return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

std::string Utf8Right(const std::string &text, std::size_t count) {
    if (count == 0)
        return {};
    std::size_t seen = 0;
    // Walks backwards so that the count-th lead byte from the end starts the kept tail; a text
    // with fewer characters comes back whole.
    for (std::size_t i = text.size(); i-- > 0;) {
        if (!isContinuation(text[i]) && ++seen == count)
            return text.substr(i);
    }
    return text;
}

std::string ShortenText(const std::string &text, int maxLength) {
    const std::size_t length = Utf8Length(text);
    if (maxLength >= 0 && static_cast<std::size_t>(maxLength) >= length)
        return text;
    // Example: maxLength 10 on a 12-character text gives k = 2, so 2 + 3 + 2 = 7 characters; a
    // negative maxLength gives "..." alone.
    const int k = maxLength > 5 ? (maxLength - 5) / 2 : 0;
    return Utf8Left(text, static_cast<std::size_t>(k)) + "..." +
           Utf8Right(text, static_cast<std::size_t>(k));
}
