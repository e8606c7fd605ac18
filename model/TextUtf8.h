// Character-wise (not byte-wise) helpers for UTF-8 texts: French names hold accents.
#pragma once

#include <cstddef>
#include <string>

// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(const std::string &text);
// The first / last `count` characters of a UTF-8 text.
std::string Utf8Left(const std::string &text, std::size_t count);
std::string Utf8Right(const std::string &text, std::size_t count);

// The text, or its first and last k characters around "..." (k = (maxLength - 5) / 2) when it
// is longer than maxLength; "..." alone below 7.
std::string ShortenText(const std::string &text, int maxLength);
