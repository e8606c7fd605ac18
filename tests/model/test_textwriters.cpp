// The quick writers of numbers and dates give the very texts of FormatFixed and DateTimeToStr,
// ties, signs, huge values and midnight included.
#include "model/DateTime.h"
#include "model/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// WriteFixed fills the stack buffer and returns how many characters it wrote, and only that many
// are copied, so the text needs no terminator.
std::string Appended(double value, int decimals) {
    char text[kFixedTextRoom];
    return std::string(text, WriteFixed(text, value, decimals));
}

// Each value is checked against FormatFixed at every decimal count from 0 to 18, so ties and edges
// are met at every rounding position.
TEST(TextWriters, FixedMatchesFormatFixedOnTiesAndEdges) {
    // Float literals such as 10.25f and 0.15f widen to double with their float error, and
    // nextafter(0.5, 1.0) lies just above a tie, so ties and near-ties are both covered.
    const double values[] = {0,
                             -0.0,
                             0.5,
                             1.5,
                             2.5,
                             -2.5,
                             0.125,
                             0.005,
                             -0.004,
                             0.0096,
                             10.25f,
                             0.15f,
                             22.5,
                             1e14,
                             1e15,
                             1e16,
                             -1e20,
                             45000.5,
                             45123.4567895,
                             0.0005,
                             99.95,
                             -99.95,
                             1.005,
                             std::nextafter(0.5, 1.0),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::max()};
    // 28 values by 19 decimal counts give 532 comparisons.
    for (const double v : values)
        for (int decimals = 0; decimals <= 18; ++decimals)
            EXPECT_EQ(Appended(v, decimals), FormatFixed(v, decimals)) << v << " " << decimals;
}

TEST(TextWriters, FixedMatchesFormatFixedOnRandomValues) {
    // The fixed seed makes every run draw the same 200000 values.
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-6, 12);
    for (int i = 0; i < 200000; ++i) {
        // A factor in [-1, 1) times a power of ten from 1e-6 to 1e12 spreads values over many
        // magnitudes.
        double v = mantissa(random) * std::pow(10.0, exponent(random));
        if (i % 2 == 0)
            v = static_cast<float>(v); // readings are stored as floats
        // Decimals cycle through 0 to 6.
        const int decimals = i % 7;
        // ASSERT stops at the first mismatch, so one wrong rounding does not bring thousands of
        // failures.
        ASSERT_EQ(Appended(v, decimals), FormatFixed(v, decimals)) << v << " " << decimals;
    }
}

TEST(TextWriters, DateTimeMatchesDateTimeToStr) {
    // Day 0, negative days and the leap day test the date part; 0.4 ms after midnight must stay on
    // its day.
    std::vector<TDateTime> values = {0,
                                     45000,
                                     45000.5,
                                     -1.25,
                                     -700000.75,
                                     45000 + 86399999.6 / 86400000, // rounds to the next day
                                     45000 + 0.4 / 86400000,
                                     EncodeDateTime(2024, 2, 29, 23, 59, 59, 999),
                                     EncodeDateTime(9999, 12, 31, 12, 0, 0)};
    // Random fractional days from -10000 to 80000 give random times of day as well.
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> day(-10000, 80000);
    for (int i = 0; i < 20000; ++i)
        values.push_back(day(random));
    char text[24];
    for (const TDateTime v : values)
        ASSERT_EQ(std::string(text, WriteDateTimeText(text, v)), DateTimeToStr(v)) << v;
}

} // namespace
