// Sorting and median of arrays of doubles.
#pragma once

#include "model/Records.h"

// Sorts a[first..last] in place, ascending (quicksort, middle pivot). Raises ERangeError when
// the range does not lie inside the array.
void QuickSortDoubles(TADouble &a, int first, int last);
// The median of the first n values of a, which are left sorted; for an even n the mean of the
// two middle values. Raises ERangeError unless 1 <= n <= a.size().
double MedianOfDoubles(TADouble &a, int n);
