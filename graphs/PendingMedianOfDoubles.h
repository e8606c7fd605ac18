// Median of the first values of a buffer, as the graphs need it; to be folded into the model's
// shared services where the other number helpers live.
#pragma once

// Sorts values[0..n-1] ascending in place and returns their median (the mean of the two middle
// values for an even n). n must be at least 1.
double MedianOfDoubles(double *values, int n);
