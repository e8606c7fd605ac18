/*
 * Checks the monthly binary data files in a folder and collects their points. CheckMonthFiles
 * lists the names that match the month pattern, sorts them, decodes each file, and records every
 * problem along with its file and point index. A point's values are judged by the given check,
 * PlausibleValues by default, which returns the first field group that is out of range. report()
 * turns the result into text, and SecondsOf turns point times from days into whole seconds.
 */
#include "tests/support/MonthFiles.h"

#include "model/DataRecordCodec.h"
#include "model/DateTime.h"
#include "model/NumberText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

std::string MonthFilesCheck::report() const {
    // The first line gives the counts, for example "2 files, 30 points", and each problem follows
    // on its own indented line.
    std::ostringstream out;
    out << files << " files, " << points.size() << " points";
    for (const std::string &problem : problems)
        out << "\n  " << problem;
    return out.str();
}

std::string PlausibleValues(const TcapteursInfos &p) {
    auto within = [](double v, double low, double high) {
        // isfinite rejects NaN and infinities before the inclusive range test.
        return std::isfinite(v) && v >= low && v <= high;
    };
    if (!within(p.DateSysteme, EncodeDate(2000, 1, 1), EncodeDate(2100, 1, 1)))
        return "time " + FloatToStr(p.DateSysteme);
    if (!within(p.ValueTempDeg, -80, 80) || !within(p.DewPoint, -150, 80))
        return "temperature " + FloatToStr(p.ValueTempDeg) + " dew point " + FloatToStr(p.DewPoint);
    if (!within(p.Humidity, 0, 100))
        return "humidity " + FloatToStr(p.Humidity);
    if (!within(p.ValueSkyDeg, -200, 200) || !within(p.DeltaTempDeg, -300, 300))
        return "sky " + FloatToStr(p.ValueSkyDeg);
    // Gust values are checked only when ValidWindGUST is set.
    if (p.ValidWindGUST &&
        (!within(p.WindSpeedMax_ms, 0, 60) || !within(p.DirSpeedMax_deg, 0, 360)))
        return "gust " + FloatToStr(p.WindSpeedMax_ms) + " m/s " + FloatToStr(p.DirSpeedMax_deg);
    // Only 0 and 1 are accepted as rain states, and heater power may go up to 100.
    if (p.RainStatus > 1 || p.PowerRainDet > 100)
        return "rain " + std::to_string(p.RainStatus) + " heater " + std::to_string(p.PowerRainDet);
    if (!within(p.Lumex, -10, 20) || !within(p.PowerVolts, 0, 40))
        return "light " + FloatToStr(p.Lumex) + " supply " + FloatToStr(p.PowerVolts);
    return {};
}

MonthFilesCheck CheckMonthFiles(const std::string &folder, const PointValueCheck &values) {
    MonthFilesCheck check;
    std::vector<fs::path> names;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error)) {
        // The static regex is built once. regex_match needs the whole file name to fit: four
        // digits, an underscore, two digits and ".bin".
        static const std::regex monthName(R"(\d{4}_\d{2}\.bin)");
        if (std::regex_match(entry.path().filename().string(), monthName) &&
            entry.is_regular_file(error))
            names.push_back(entry.path());
    }
    // The names have a fixed width, so sorting them by path puts the files in year and then month
    // order.
    std::sort(names.begin(), names.end());
    for (const fs::path &name : names) {
        ++check.files;
        const std::string file = name.filename().string();
        std::ifstream in(name, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const DecodedDataFile decoded = DecodeDataFile(bytes);
        // A damaged file still counts in files, but it gives one problem and none of its points
        // are checked or kept.
        if (!decoded.Intact()) {
            check.problems.push_back(file + ": " + std::to_string(bytes.size()) + " bytes for " +
                                     std::to_string(decoded.DeclaredCount) + " points declared");
            continue;
        }
        // The name has already matched the pattern, so both substrings are digits and stoi gets a
        // valid number.
        const int year = std::stoi(file.substr(0, 4)), month = std::stoi(file.substr(5, 2));
        const TDateTime first = EncodeDate(year, month, 1);
        // end is the first instant of the next month and is itself excluded, because DateSysteme
        // is a day count.
        const TDateTime end = first + DaysInMonth(year, month);
        for (std::size_t i = 0; i < decoded.Points.size(); ++i) {
            const TcapteursInfos &p = decoded.Points[i];
            const std::string where = file + " point " + std::to_string(i) + ": ";
            // Two points with the same time pass; only a point earlier than the one before it is
            // flagged.
            if (i > 0 && p.DateSysteme < decoded.Points[i - 1].DateSysteme)
                check.problems.push_back(where + "earlier than the point before it");
            // The negated form also flags a NaN time, which fails every comparison.
            if (!(p.DateSysteme >= first && p.DateSysteme < end))
                check.problems.push_back(where + "not in the file's month");
            // Every check runs, so one point can add several problems.
            if (const std::string bad = values(p); !bad.empty())
                check.problems.push_back(where + bad);
        }
        // Points of an intact file are kept even when some of them had problems.
        check.points.insert(check.points.end(), decoded.Points.begin(), decoded.Points.end());
    }
    return check;
}

std::vector<long long> SecondsOf(const std::vector<TcapteursInfos> &points) {
    std::vector<long long> seconds;
    seconds.reserve(points.size());
    for (const TcapteursInfos &p : points)
        seconds.push_back(std::llround(p.DateSysteme * 86400.0));
    return seconds;
}
