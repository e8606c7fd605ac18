/*
 * Median found by sorting the buffer in place, then reading its middle.
 */
#include "graphs/PendingMedianOfDoubles.h"

#include <algorithm>

double MedianOfDoubles(double *values, int n) {
    std::sort(values, values + n);
    if (n % 2 == 1)
        return values[n / 2];
    // For n = 4, the mean of values[1] and values[2].
    return (values[n / 2 - 1] + values[n / 2]) / 2;
}
