/*
 * Small helpers of the measurement model: unit conversions and texts driven by SetupInfos, number
 * and duration formatting, path helpers, and tests on the history of readings. The history tests
 * assume the points are in time order. Each search is therefore a partition_point over a predicate
 * that holds for a prefix. IsInDisplayRange and FirstPointWithin use the same IsWithinDays test,
 * so they agree. TMedianObject keeps a fixed-size window and reports its median once the window is
 * full.
 */
#include "model/ModelUtilities.h"

#include <QtGlobal>

#include "model/Conversions.h"
#include "model/Errors.h"
#include "model/InterfaceText.h"
#include "model/NumberText.h"
#include "model/TextUtf8.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <limits>

double DaysToSeconds(double days) {
    return days * 24 * 3600;
}

std::string SpeedUnitText() {
    return SetupInfos.Unit_Mph ? "Mph" : "Km/h";
}

double MsToSpeedUnit(double ms) {
    // 3.6 turns m/s into km/h, and 0.621371192 turns km/h into mph. Example: 10 m/s gives 36 km/h,
    // or about 22.37 mph.
    return SetupInfos.Unit_Mph ? ms * 3.6 * 0.621371192 : ms * 3.6;
}

std::string BoolToText(bool value) {
    return value ? "True" : "False";
}

std::string SecondsToText(double seconds) {
    // The thresholds choose the unit. Examples: 59 gives "59 sec", 90 gives "1.5 min", 5400 gives
    // "1.5 hrs".
    if (seconds < 60)
        return Format("%1.0f sec", seconds);
    if (seconds < 3600)
        return Format("%1.1f min", seconds / 60);
    return Format("%1.1f hrs", seconds / 3600);
}

double MsToKmh(double ms) {
    return ms * 3.6;
}

std::string ShortFileName(const std::string &path) {
    // A slash, a backslash or a colon can end the folder part, so the name is found with either
    // separator style.
    const auto cut = path.find_last_of("/\\:");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    // Example: a 25-character name keeps its first 8 and last 8 characters around "...", which
    // shows 19 characters.
    if (Utf8Length(name) > 20)
        return Utf8Left(name, 8) + "..." + Utf8Right(name, 8);
    return name;
}

std::string FloatToAutoText(double x) {
    const double a = std::fabs(x);
    // Each step down in magnitude adds one decimal. Examples: 12.3456 gives "12.35" and 0.5 gives
    // "0.5000". From 0.001 down, FloatToStr chooses the notation.
    if (a > 1000)
        return Format("%1.0f", x);
    if (a > 100)
        return Format("%1.1f", x);
    if (a > 10)
        return Format("%1.2f", x);
    if (a > 1)
        return Format("%1.3f", x);
    if (a > 0.1)
        return Format("%1.4f", x);
    if (a > 0.01)
        return Format("%1.5f", x);
    if (a > 0.001)
        return Format("%1.6f", x);
    return FloatToStr(x);
}

std::string DurationToText(double seconds) {
    struct Unit {
        double seconds;
        const char *format;
    };
    // Units go from largest to smallest. A year is 365.25 days, and 2629800 s is a twelfth of that
    // year. The formats are only marked for translation here and are looked up through TrText when
    // used.
    static const Unit kUnits[] = {
        {365.25 * 86400, QT_TRANSLATE_NOOP("Messages", "%d an(s) ")},
        {2629800, QT_TRANSLATE_NOOP("Messages", "%d mois ")},
        {86400, QT_TRANSLATE_NOOP("Messages", "%d jour(s) ")},
        {3600, QT_TRANSLATE_NOOP("Messages", "%d Heure(s) ")},
        {60, QT_TRANSLATE_NOOP("Messages", "%d Min(s) ")},
    };
    // Trunc raises for infinities and NaN, so those inputs return an empty text instead.
    if (!std::isfinite(seconds))
        return {};
    std::string text;
    double left = seconds;
    for (const Unit &unit : kUnits) {
        // A unit is taken only above one whole unit: exactly 60 s stays "60 sec".
        if (left > unit.seconds) {
            // Example for 90061 s: the day step takes 1 and leaves 3661, the hour step takes 1 and
            // leaves 61, and the minute step takes 1 and leaves 1. The result is "1 jour(s) 1
            // Heure(s) 1 Min(s) 1 sec".
            const std::int64_t count = Trunc(left / unit.seconds);
            left -= static_cast<double>(count) * unit.seconds;
            if (count != 0)
                text += Format(TrText("Messages", unit.format), count);
        }
    }
    // Fractions of a second are dropped. A zero or negative remainder adds nothing, so 0 or a
    // negative input gives an empty text.
    const std::int64_t rest = Trunc(left);
    if (rest > 0)
        text += Format("%d sec", rest);
    return text;
}

std::string DaysToText(double days) {
    // Above one day the value stays in days; otherwise it is shown in hours. Example: 0.5 gives
    // "12.0 h".
    if (days > 1)
        return Format(TrText("Statistics", "%1.1f J"), days);
    return Format("%1.1f h", days * 24);
}

std::string GetTempDirectory() {
    std::string folder = QDir::tempPath().toStdString();
    // The separator is added only when it is missing, so callers can append a file name directly.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool IsFullFileName(const std::string &name) {
    return !name.empty() && name.front() == '/';
}

bool IsGoodCondition(const TcapteursInfos &point) {
    if (point.RainStatus != 0)
        return false;
    // Each limit test is written as a negated comparison, so a reading that is not a number fails
    // the check instead of passing it. The light test below uses a plain comparison, which also
    // fails for NaN.
    if (!(point.DeltaTempDeg < SetupInfos.SeuilCloudy))
        return false;
    if (point.ValidWindGUST && !(MsToKmh(point.WindSpeedMax_ms) < SetupInfos.SeuilVeryWindy_km))
        return false;
    return point.ValidLight && LightToMagnitude(point.Lumex) > SetupInfos.SeuilDawn;
}

std::size_t DatedPointsEnd(const std::vector<TcapteursInfos> &points) {
    // In time order the points that are no number or too late for any calendar come last.
    const auto end = std::partition_point(points.begin(), points.end(), [](const auto &p) {
        return p.DateSysteme < kPastUsableDates;
    });
    // Before it only points too early for any calendar: then no point is dated.
    if (end == points.begin() || !IsUsableDate((end - 1)->DateSysteme))
        return 0;
    return static_cast<std::size_t>(end - points.begin());
}

std::size_t LeadingUndatedEnd(const std::vector<TcapteursInfos> &points) {
    // Returns the length of the prefix dated before kFirstUsableDate: 0 when there is none, the
    // full size when every point is that early.
    const auto end = std::partition_point(points.begin(), points.end(), [](const auto &p) {
        return p.DateSysteme < kFirstUsableDate;
    });
    return static_cast<std::size_t>(end - points.begin());
}

std::size_t NewestPointEnd(const std::vector<TcapteursInfos> &points, TDateTime now) {
    // One weather period of grace: a reading stamped a few seconds ahead (by the head's clock,
    // or by the PC's just before a time server set it back) is still the newest reading.
    const TDateTime latest = now + SetupInfos.InterValQuickPoolSec * OneSecond;
    // Points dated at or before latest form the prefix. Example: with a 60 s period, a point
    // stamped 30 s after now still counts. NaN dates fail the comparison and so fall after the
    // prefix.
    const auto end = std::partition_point(points.begin(), points.end(),
                                          [&](const auto &p) { return p.DateSysteme <= latest; });
    // If the last point of the prefix has no usable date, only too-early points precede it, so
    // there is no newest point.
    if (end == points.begin() || !IsUsableDate((end - 1)->DateSysteme))
        return 0;
    return static_cast<std::size_t>(end - points.begin());
}

TDateTime NewestPointDate(const std::vector<TcapteursInfos> &points, TDateTime now) {
    const std::size_t end = NewestPointEnd(points, now);
    // With -infinity, IsWithinDays sees every usable date as after the newest point, so all dated
    // points count as within range.
    return end == 0 ? -std::numeric_limits<double>::infinity() : points[end - 1].DateSysteme;
}

bool IsWithinDays(const TcapteursInfos &point, TDateTime newest, double days) {
    // Example with newest = 100.0 and days = 2: 98.0 is within, 97.9 is not, and 100.5 (after the
    // newest) is within.
    return IsUsableDate(point.DateSysteme) &&
           (point.DateSysteme > newest || newest - point.DateSysteme <= days);
}

bool IsInDisplayRange(const std::vector<TcapteursInfos> &points, std::ptrdiff_t index,
                      TDateTime now) {
    // The index is checked before points[index] is read, so an empty history raises instead of
    // indexing.
    if (points.empty() || index < 0 || index >= static_cast<std::ptrdiff_t>(points.size()))
        throw ERangeError();
    return IsWithinDays(points[static_cast<std::size_t>(index)], NewestPointDate(points, now),
                        SetupInfos.RangeDateDisplay);
}

std::size_t FirstPointWithin(const std::vector<TcapteursInfos> &points, double days,
                             TDateTime now) {
    const std::size_t end = NewestPointEnd(points, now);
    if (end == 0) // every dated point lies after the clock: none is within
        return DatedPointsEnd(points) == 0 ? 0 : LeadingUndatedEnd(points);
    const double newest = points[end - 1].DateSysteme;
    // The same test as IsInDisplayRange, so both agree to the last bit; the points outside come
    // first, the history being in time order.
    const auto last = points.begin() + static_cast<std::ptrdiff_t>(end);
    const auto first = std::partition_point(
        points.begin(), last, [&](const auto &p) { return !IsWithinDays(p, newest, days); });
    return static_cast<std::size_t>(first - points.begin());
}

bool IsWindDirection(double degrees) {
    // -1 is the no-direction value. NaN fails both comparisons and is rejected.
    return degrees >= -1 && degrees <= 360;
}

bool IsInDisplayRange(std::ptrdiff_t index) {
    // The lock is held for the whole check, so Points cannot change between the index test and the
    // read.
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    return IsInDisplayRange(DataStation.Points, index);
}

TMedianObject::TMedianObject(int nbSamples)
    : NbSamples(nbSamples) {
    if (nbSamples < 1)
        throw ERangeError();
    // Fifo is sized up front. Counter then fills it one slot at a time until FifoFull.
    Fifo.assign(static_cast<std::size_t>(nbSamples), 0.0);
}

bool TMedianObject::Return(double valueIn, double &value) {
    // Once the window is full, the oldest value leaves from the front and the new one is appended.
    // Fifo keeps arrival order and holds exactly NbSamples values.
    if (FifoFull) {
        Fifo.erase(Fifo.begin());
        Fifo.push_back(valueIn);
    } else {
        Fifo[static_cast<std::size_t>(Counter)] = valueIn;
        ++Counter;
    }
    // Counter stops at NbSamples, because after filling only the first branch runs. FifoFull
    // therefore stays true.
    FifoFull = Counter == NbSamples;
    if (!FifoFull)
        return false;
    // A copy is sorted so that Fifo keeps its arrival order for the next drop. Example: with 5
    // values 3, 1, 4, 1, 5, the sorted copy is 1, 1, 3, 4, 5 and index 2 gives 3. With 4 values,
    // index 2 is the upper of the two middle values.
    TADouble sorted = Fifo;
    std::sort(sorted.begin(), sorted.end());
    value = sorted[static_cast<std::size_t>(NbSamples / 2)];
    return true;
}
