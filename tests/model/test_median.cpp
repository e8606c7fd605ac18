/*
 * Tests the median helpers: MedianOfDoubles and QuickSortDoubles on TADouble with their range
 * checks, ShortenText's elision in the middle, and SlidingMedian, whose median is compared with
 * MedianOfDoubles at every step of a moving window.
 */
#include "model/Errors.h"
#include "model/Median.h"
#include "model/TextUtf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

TEST(Median, MedianOfDoubles) {
    struct Case {
        TADouble values;
        int n;
        double median;
    } cases[] = {
        {{3, 1, 2}, 3, 2},
        {{4, 1, 3, 2}, 4, 2.5},
        {{5}, 1, 5},
        {{9, 1, 5, 100, -100}, 3, 5}, // only the first n count
        {{2, 2, 2, 1, 2}, 5, 2},
    };
    // MedianOfDoubles sorts the first n values in place and leaves the rest as they were, as the
    // two checks show; an even n gives the mean of the two middle values, so 4 1 3 2 sorts to 1 2
    // 3 4 and gives 2.5.
    for (auto &c : cases) {
        TADouble a = c.values;
        EXPECT_EQ(MedianOfDoubles(a, c.n), c.median);
        EXPECT_TRUE(std::is_sorted(a.begin(), a.begin() + c.n));
        EXPECT_TRUE(std::equal(a.begin() + c.n, a.end(), c.values.begin() + c.n));
    }
    TADouble a{1, 2};
    // An n of 0 or beyond the array size raises ERangeError.
    EXPECT_THROW(MedianOfDoubles(a, 0), ERangeError);
    EXPECT_THROW(MedianOfDoubles(a, 3), ERangeError);
}

TEST(Median, QuickSortSortsAnyRange) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> value(-50, 50);
    for (int size : {2, 7, 31, 1000}) {
        TADouble a(static_cast<std::size_t>(size));
        for (double &v : a)
            v = value(random);
        TADouble expected = a;
        std::sort(expected.begin() + 1, expected.end() - 1);
        // Bounds are inclusive: indexes 1 to size-2 are sorted and the first and last values stay
        // put; an end index past the array raises.
        QuickSortDoubles(a, 1, size - 2);
        EXPECT_EQ(a, expected) << size;
    }
    TADouble a{1};
    EXPECT_THROW(QuickSortDoubles(a, 0, 1), ERangeError);
}

TEST(Median, ShortenText) {
    const std::string sixty = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWX";
    ASSERT_EQ(sixty.size(), 60u);
    // Sixty characters at width 53 keep 24 at each end around "...", 51 in all; a text as long as
    // the width stays whole, and widths of 6 or 0 leave only "...". The accented case keeps 4
    // characters at each end though its tail takes more bytes, so counting is by character.
    EXPECT_EQ(ShortenText(sixty, 53), sixty.substr(0, 24) + "..." + sixty.substr(36));
    EXPECT_EQ(ShortenText("0123456789", 53), "0123456789");
    EXPECT_EQ(ShortenText("0123456789", 10), "0123456789");
    EXPECT_EQ(ShortenText("0123456789", 6), "...");
    EXPECT_EQ(ShortenText("0123456789", 0), "...");
    EXPECT_EQ(ShortenText("/home/obs/Documents/Kestrix/Données été", 14), "/hom... été");
}

TEST(Median, SlidingWindowGivesTheMedianOfItsValues) {
    // A window of 31 values moving over random values, ties and infinities among them: its
    // median is MedianOfDoubles of the same values at every step.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-20, 20);
    std::vector<double> values(500);
    for (double &v : values)
        v = value(random) / 4.0;
    // Quarters of integers from -20 to 20 give only 41 distinct values, so ties are frequent, and
    // the two infinities pass through the window too.
    values[100] = INFINITY;
    values[101] = -INFINITY;
    SlidingMedian window;
    for (std::size_t i = 0; i < values.size(); ++i) {
        window.add(values[i]);
        // Once 31 values are in, the oldest leaves at each step, and first picks the same 31 or
        // fewer values for the reference median.
        if (i >= 31)
            window.remove(values[i - 31]);
        const std::size_t first = i >= 30 ? i - 30 : 0;
        TADouble same(values.begin() + static_cast<std::ptrdiff_t>(first),
                      values.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        ASSERT_EQ(window.count(), static_cast<int>(same.size()));
        ASSERT_EQ(window.median(), MedianOfDoubles(same, static_cast<int>(same.size()))) << i;
    }
    // A value that is not a number is counted but leaves the median to the caller.
    window.add(std::nan(""));
    // A NaN is counted, makes median() raise ERangeError, and removing a NaN clears the flag; an
    // empty window raises as well.
    EXPECT_TRUE(window.holdsNotANumber());
    EXPECT_THROW(window.median(), ERangeError);
    window.remove(std::nan(""));
    EXPECT_FALSE(window.holdsNotANumber());
    EXPECT_THROW(SlidingMedian().median(), ERangeError);
}
