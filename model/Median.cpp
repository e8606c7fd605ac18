/*
 * Sorts doubles with an in-place quicksort and takes medians. MedianOfDoubles sorts the first n
 * values, then takes the middle one or the mean of the two middle ones. SlidingMedian keeps its
 * window in a sorted vector, updated by binary search, and counts values that are not a number
 * separately, because they have no place in that order.
 */
#include "model/Median.h"

#include "model/Errors.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
void quickSort(TADouble &a, int first, int last) {
    while (first < last) {
        const double pivot = a[static_cast<std::size_t>((first + last) / 2)];
        int i = first, j = last;
        do {
            while (a[static_cast<std::size_t>(i)] < pivot)
                ++i;
            while (a[static_cast<std::size_t>(j)] > pivot)
                --j;
            // The scans stop at a value not below the pivot (i) and one not above it (j). The
            // pivot value itself stops both scans, so they stay inside the range.
            if (i <= j) {
                std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurse into the smaller side and loop on the larger: the stack stays shallow.
        if (j - first < last - i) {
            if (first < j)
                quickSort(a, first, j);
            first = i;
        } else {
            if (i < last)
                quickSort(a, i, last);
            last = j;
        }
    }
}
} // namespace

void QuickSortDoubles(TADouble &a, int first, int last) {
    if (first > last)
        return;
    if (first < 0 || static_cast<std::size_t>(last) >= a.size())
        throw ERangeError();
    quickSort(a, first, last);
}

double MedianOfDoubles(TADouble &a, int n) {
    if (n < 1 || static_cast<std::size_t>(n) > a.size())
        throw ERangeError();
    QuickSortDoubles(a, 0, n - 1);
    const auto half = static_cast<std::size_t>(n / 2);
    if (n % 2 == 1)
        return a[half];
    // Example: n = 4, sorted to {1, 2, 3, 9}. half = 2, so the result is (2 + 3) / 2 = 2.5.
    return (a[half - 1] + a[half]) / 2;
}

void SlidingMedian::add(double value) {
    if (std::isnan(value)) {
        ++m_notNumbers;
        return;
    }
    // upper_bound puts a duplicate after its equal values, so m_sorted stays ascending.
    m_sorted.insert(std::upper_bound(m_sorted.begin(), m_sorted.end(), value), value);
}

void SlidingMedian::remove(double value) {
    if (std::isnan(value)) {
        if (m_notNumbers > 0)
            --m_notNumbers;
        return;
    }
    const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), value);
    // lower_bound finds the first element not below value, and !(value < *it) confirms it is
    // equal. A value that was never added removes nothing.
    if (it != m_sorted.end() && !(value < *it))
        m_sorted.erase(it);
}

double SlidingMedian::median() const {
    if (m_sorted.empty() || m_notNumbers > 0)
        throw ERangeError();
    // As MedianOfDoubles: the middle value, or the mean of the two middle ones.
    const std::size_t n = m_sorted.size();
    const std::size_t half = n / 2;
    if (n % 2 == 1)
        return m_sorted[half];
    return (m_sorted[half - 1] + m_sorted[half]) / 2;
}
