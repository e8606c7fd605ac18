// The monthly data files of a data folder, checked the way the monitor and observatory software
// rely on them: each file whole, its points in time order and in its own month, each value one
// a reading of the head can have.
#pragma once

#include "model/Records.h"

#include <functional>
#include <string>
#include <vector>

struct MonthFilesCheck {
    std::size_t files = 0;
    std::vector<TcapteursInfos> points; // every point, oldest file first
    std::vector<std::string> problems;  // empty when every file passed
    bool passed() const { return problems.empty(); }
    std::string report() const;
};

// What is wrong with a point's values, empty when nothing is.
using PointValueCheck = std::function<std::string(const TcapteursInfos &)>;

// Values any reading or memory record of the head can have: finite, within the sensors' ranges.
std::string PlausibleValues(const TcapteursInfos &point);

// Checks every "YYYY_MM.bin" regular file in the folder (a FIFO a test put there is left out): its
// size is 8 + 74 x its count, its points are in time order and in its month, and each passes
// `values`.
MonthFilesCheck CheckMonthFiles(const std::string &folder,
                                const PointValueCheck &values = PlausibleValues);

// The points' times in whole seconds, as the head's clock gives them.
std::vector<long long> SecondsOf(const std::vector<TcapteursInfos> &points);
