// Made-up histories of one-minute readings, for the graph pictures of the developer tools, the
// tests and the benchmarks: a year of them is 12 x 43,200 points, about what twelve monthly
// files hold.
#pragma once

#include "model/Records.h"

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kYearOfMinutes = 12 * 43200;

// `count` readings one minute apart from `first` on: slow weather with sensor noise (scaled by
// `noise`; 0 gives smooth curves), clear and cloudy nights, rain spells, windy spells, day and
// night light, and now and then an invalid light level or gust. The same arguments give the
// same points.
std::vector<TcapteursInfos> MinuteReadings(TDateTime first, std::size_t count, double noise = 1);

// Writes the points as the monthly files of `dataFolder` (the months up to that of the last
// point); returns the bytes written.
std::size_t WriteMonthlyFiles(const std::string &dataFolder,
                              const std::vector<TcapteursInfos> &points);
