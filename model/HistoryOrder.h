// The history kept in time order, so every month is written oldest first and a view may search
// it by time: points join it where their times put them.
#pragma once

#include "model/Records.h"

#include <span>
#include <vector>

// a comes before b in time; a point without a usable date (NaN) counts as the latest.
bool EarlierPoint(const TcapteursInfos &a, const TcapteursInfos &b);

// Adds the points to Data.Points where their times put them: after the points of the same time
// already there, and in their own order among themselves. A point that is an exact copy (the same
// file image) of one already there, or of one added before it, is left out; the month of each
// point added is marked not yet saved. Takes Data.Lock. Returns how many points were added.
std::size_t MergeIntoHistory(TTDataStation &Data, std::span<const TcapteursInfos> points);

// Puts points in time order, keeping the order of equal times; false when they were in order
// already (nothing moved).
bool SortByTime(std::vector<TcapteursInfos> &points);
