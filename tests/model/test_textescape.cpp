#include "model/TextEscape.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextEscape, ControlsAndBadUtf8BecomeVisibleEscapes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"226 Transfer complete.", "226 Transfer complete."},
        // well-formed UTF-8 of two, three and four bytes; U+00A0 is no control
        {"530 Refus\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xC2\xA0",
         "530 Refus\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xC2\xA0"},
        // C0, DEL and C1
        {"\x1B[31mred", "\\x1b[31mred"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\t\r\n", "\\x09\\x0d\\x0a"},
        {"\x7F", "\\x7f"},
        {"\xC2\x80 \xC2\x9B"
         "2J \xC2\x9F",
         "\\xc2\\x80 \\xc2\\x9b2J \\xc2\\x9f"},
        // not UTF-8: stray bytes, a lone continuation, cut sequences, overlong forms,
        // surrogates, beyond U+10FFFF
        {"\xFF\xFE", "\\xff\\xfe"},
        {"\x80", "\\x80"},
        {"\xC3", "\\xc3"},
        {"\xC3(", "\\xc3("},
        {"a\xE2\x82"
         "b",
         "a\\xe2\\x82b"},
        {"\xC0\xAF \xC1\xBF", "\\xc0\\xaf \\xc1\\xbf"},
        {"\xE0\x80\xAF", "\\xe0\\x80\\xaf"},
        {"\xF0\x80\x80\xAF", "\\xf0\\x80\\x80\\xaf"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"\xF5\x80\x80\x80", "\\xf5\\x80\\x80\\x80"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EscapeUntrustedText(c.in), c.out) << c.out;
}
