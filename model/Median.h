// Sorting and median of arrays of doubles.
#pragma once

#include "model/Records.h"

// Sorts a[first..last] in place, ascending (quicksort, middle pivot). Raises ERangeError when
// the range does not lie inside the array.
void QuickSortDoubles(TADouble &a, int first, int last);
// The median of the first n values of a, which are left sorted; for an even n the mean of the
// two middle values. Raises ERangeError unless 1 <= n <= a.size().
double MedianOfDoubles(TADouble &a, int n);

// The median of a window of values that moves by adding and removing one value at a time,
// equal to MedianOfDoubles over the same values while none is not a number (their order then
// matters to the sort: the caller sorts them itself).
class SlidingMedian {
public:
    void add(double value);
    // Removes one value equal to `value` (one added before).
    void remove(double value);
    int count() const { return static_cast<int>(m_sorted.size()) + m_notNumbers; }
    bool holdsNotANumber() const { return m_notNumbers > 0; }
    // Raises ERangeError when empty or holding a value that is not a number.
    double median() const;

private:
    TADouble m_sorted; // ascending
    int m_notNumbers = 0;
};
