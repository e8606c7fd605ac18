/*
 * Tests number and date conversions: FormatFixed's rounding, Format, FloatToStr and StrToFloat
 * writing a point whatever the locale, FloatToStr's switch to exponent form, Round's half-to-even
 * rule and range errors, parsers that refuse trailing junk, and the day-serial date functions.
 */
#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/NumberText.h"

#include "tests/support/LocaleGuard.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

// Rounding follows the decimal text, not the binary double: 2.675 and 0.15 are stored slightly
// below, yet round up, and -0.04 gives "0.0" with no minus sign.
TEST(NumberText, FormatFixedRoundsTheDecimalValueHalfAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        {22.5, 0, "23"},    {-22.5, 0, "-23"},
        {1.25, 1, "1.3"},   {0.15, 1, "0.2"},
        {2.675, 2, "2.68"}, {-0.04, 1, "0.0"},
        {0.0, 2, "0.00"},   {999.96, 1, "1000.0"},
        {1e-7, 3, "0.000"}, {123456789.125, 2, "123456789.13"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberText, FormatUsesAPointWhateverTheLocale) {
    // The French locale writes a comma in decimals, so these results show the functions ignore it;
    // the assert stops the test if the locale could not be set.
    LocaleGuard french("fr_FR.UTF-8");
    ASSERT_TRUE(french.taken()) << "fr_FR.UTF-8 locale not installed";
    EXPECT_EQ(Format("%1.1f", 1.5), "1.5");
    EXPECT_EQ(Format("%2.2f|%5d|%-4s|%.3d|%x", 3.14159, 42, "ab", 7, 255),
              "3.14|   42|ab  |007|FF");
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
}

TEST(NumberText, FloatToStrGeneralForm) {
    EXPECT_EQ(FloatToStr(0), "0");
    EXPECT_EQ(FloatToStr(-10), "-10");
    EXPECT_EQ(FloatToStr(0.1), "0.1");
    // Exponent form uses a capital E with no plus sign or leading zeros.
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(1.5e-6), "1.5E-6");
    // Fixed notation stops below 0.0001, as the stored settings and texts expect.
    EXPECT_EQ(FloatToStr(0.0001), "0.0001");
    EXPECT_EQ(FloatToStr(-0.00015), "-0.00015");
    EXPECT_EQ(FloatToStr(0.00005), "5E-5");
    EXPECT_EQ(FloatToStr(0.00001), "1E-5");
    EXPECT_EQ(Format("%g", 0.00005), "5E-5");
    EXPECT_EQ(FloatToStr(45000.5), "45000.5");
    // One third shows 15 significant digits.
    EXPECT_EQ(FloatToStr(1.0 / 3.0), "0.333333333333333");
}

TEST(NumberText, RoundIsHalfToEvenAndRaisesOutOfRange) {
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2; 3e9, beyond a 32-bit
    // int, and NaN raise ERangeError.
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_THROW(RoundToInt(3e9), ERangeError);
    EXPECT_THROW(Round(NAN), ERangeError);
}

TEST(NumberText, ParsersRejectJunk) {
    double v = 0;
    // A comma is refused and so is empty text, while surrounding spaces and an exponent are
    // accepted.
    EXPECT_FALSE(TryStrToFloat("1,5", v));
    EXPECT_FALSE(TryStrToFloat("", v));
    EXPECT_TRUE(TryStrToFloat(" -1.5E3 ", v));
    EXPECT_DOUBLE_EQ(v, -1500);
    EXPECT_THROW(StrToInt("12a"), EConvertError);
    EXPECT_EQ(StrToInt("-42"), -42);
}

TEST(DateTime, EncodeDecodeAndText) {
    // Dates are day serials from the epoch shown here, with the time of day as the fraction; an
    // impossible leap day raises EConvertError.
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(EncodeDate(2010, 4, 4), 40272);
    TDateTime t = EncodeDateTime(2010, 4, 4, 6, 40, 56, 42);
    DateParts d = DecodeDate(t);
    TimeParts h = DecodeTime(t);
    EXPECT_EQ(d.year, 2010);
    EXPECT_EQ(d.month, 4);
    EXPECT_EQ(d.day, 4);
    EXPECT_EQ(h.hour, 6);
    EXPECT_EQ(h.minute, 40);
    EXPECT_EQ(h.second, 56);
    EXPECT_EQ(h.millisecond, 42);
    EXPECT_EQ(DateTimeToStr(t), "04/04/2010 06:40:56");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 2, 29)), "29/02/2024");
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 14)), 2); // a Monday
}
