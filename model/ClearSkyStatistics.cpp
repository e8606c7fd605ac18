#include "model/ClearSkyStatistics.h"

#include "model/Conversions.h"
#include "model/Errors.h"
#include "model/InterfaceText.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// The running length of one clear stretch. A block is counted at the first clear point after
// the run reached two hours, so a run cut by cloud counts when the sky clears again and a run
// still open at the end of the period never counts; the interval that counts a block does not
// start the next run.
class ClearBlockCounter {
public:
    // An interval whose current point is clear. True when it counts a block.
    bool clearInterval(bool previousClear, double dt) {
        if (previousClear && m_run < kClearBlockDays) {
            m_run += dt;
            return false;
        }
        const bool block = m_run >= kClearBlockDays;
        m_run = 0;
        return block;
    }

private:
    double m_run = 0;
};

// The temperature integral of a stretch of time (trapezoid rule) and the time it covers: an
// interval with a temperature that is not a number is time without a temperature.
struct TemperatureIntegral {
    double area = 0;
    double time = 0;
    bool any = false;

    void interval(const TcapteursInfos &previous, const TcapteursInfos &current, double dt) {
        const double a = previous.ValueTempDeg, b = current.ValueTempDeg;
        if (!std::isfinite(a) || !std::isfinite(b))
            return;
        area += (a + b) / 2 * dt;
        time += dt;
        any = true;
    }
};

// The figures of the day or of the night.
struct LightPeriod {
    double duration = 0;
    TemperatureIntegral temperature;
    double clearTime = 0;
    int blocks = 0;
    bool blocksFound = false;
    ClearBlockCounter counter;

    void interval(const TcapteursInfos &previous, const TcapteursInfos &current, bool previousClear,
                  bool clear, double dt) {
        temperature.interval(previous, current, dt);
        duration += dt;
        if (!clear)
            return;
        clearTime += dt;
        if (counter.clearInterval(previousClear, dt)) {
            ++blocks;
            blocksFound = true;
        }
    }
};

// The median (for an even count the mean of the two middle values), found without sorting the
// whole year of gusts.
double medianOf(TADouble &values) {
    const auto half = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), half, values.end());
    if (values.size() % 2 == 1)
        return *half;
    return (*std::max_element(values.begin(), half) + *half) / 2;
}

} // namespace

void ComputeStatistics(std::span<const TcapteursInfos> points, TSkyStatistics &Stats,
                       TDateTime Start, TDateTime End, const TStatisticsThresholds &thresholds) {
    if (!(End > Start))
        throw ERangeError(TrText("Statistics", kStatisticsPeriodRefused));
    const auto inPeriod = [&](const TcapteursInfos &p) {
        return Start <= p.DateSysteme && p.DateSysteme <= End;
    };
    // Values that are not numbers are missing: such a sky is not clear, such a light level
    // neither day nor night, such a humidity or gust not counted.
    const auto clear = [&](const TcapteursInfos &p) {
        return std::isfinite(p.DeltaTempDeg) && p.DeltaTempDeg < thresholds.SeuilCloudy;
    };

    // One walk over the in-period points: every one counts for the whole period, those with a
    // valid light level also for the day or the night (an interval between two lit points
    // spans the unlit ones; one from day to night or back counts in neither).
    const TcapteursInfos *previous = nullptr, *previousLit = nullptr;
    bool previousIsDay = false;
    TemperatureIntegral temperature;
    double clearTime = 0, humiditySum = 0, gustSum = 0;
    double humidityMin = 100, humidityMax = 0, gustMax = 0;
    std::size_t humidityCount = 0;
    TADouble gusts;
    ClearBlockCounter wholePeriod;
    LightPeriod day, night;
    for (const TcapteursInfos &p : points) {
        if (!inPeriod(p))
            continue;
        const bool isClear = clear(p);
        if (previous != nullptr) {
            // Equal times give intervals of zero length: they still count.
            const double dt = p.DateSysteme - previous->DateSysteme;
            ++Stats.NbIntervals;
            temperature.interval(*previous, p, dt);
            if (p.RainStatus == 1)
                Stats.RainDuration += dt;
            if (isClear) {
                clearTime += dt;
                if (wholePeriod.clearInterval(clear(*previous), dt))
                    ++Stats.ClearBlocks;
            }
        }
        previous = &p;
        if (std::isfinite(p.Humidity)) {
            ++humidityCount;
            humidityMin = std::min<double>(humidityMin, p.Humidity);
            humidityMax = std::max<double>(humidityMax, p.Humidity);
            humiditySum += p.Humidity;
        }
        if (p.ValidWindGUST && std::isfinite(p.WindSpeedMax_ms)) {
            gustSum += p.WindSpeedMax_ms;
            gusts.push_back(p.WindSpeedMax_ms);
            gustMax = std::max<double>(gustMax, p.WindSpeedMax_ms);
        }

        const double magnitude = p.ValidLight ? LightToMagnitude(p.Lumex) : NAN;
        if (!std::isfinite(magnitude))
            continue;
        const bool isDay = magnitude <= thresholds.SeuilDawn;
        if (previousLit != nullptr && isDay == previousIsDay) {
            const double dt = p.DateSysteme - previousLit->DateSysteme;
            (isDay ? day : night).interval(*previousLit, p, clear(*previousLit), isClear, dt);
        }
        previousLit = &p;
        previousIsDay = isDay;
    }
    Stats.HumidityValid = humidityCount > 0;
    if (humidityCount > 0) {
        Stats.HumidityMin = humidityMin;
        Stats.HumidityMax = humidityMax;
        Stats.HumidityAvg = humiditySum / static_cast<double>(humidityCount);
    } else {
        Stats.HumidityMin = Stats.HumidityMax = Stats.HumidityAvg = 0;
    }
    Stats.GustMax = gustMax;
    if (!gusts.empty()) {
        Stats.GustAvg = gustSum / static_cast<double>(gusts.size());
        Stats.GustMedian = medianOf(gusts);
    }
    // Time without data counts as neither warm nor clear.
    const double period = End - Start;
    Stats.TempValid = temperature.any;
    Stats.TempAvg = temperature.area / period;
    Stats.ClearPercent = clearTime / period * 100;

    Stats.DayClearBlocks = day.blocks;
    Stats.DayBlocksFound = day.blocksFound;
    Stats.NightClearBlocks = night.blocks;
    Stats.NightBlocksFound = night.blocksFound;
    Stats.DayDuration = day.duration;
    Stats.NightDuration = night.duration;
    // The mean temperature of the day or the night is that of the time it was known.
    if (day.duration > 0) {
        Stats.DayTempValid = day.temperature.time > 0;
        if (Stats.DayTempValid)
            Stats.DayTempAvg = day.temperature.area / day.temperature.time;
        Stats.DayClearValid = true;
        Stats.DayClearPercent = day.clearTime / day.duration * 100;
    }
    if (night.duration > 0) {
        Stats.NightTempValid = night.temperature.time > 0;
        if (Stats.NightTempValid)
            Stats.NightTempAvg = night.temperature.area / night.temperature.time;
        Stats.NightClearValid = true;
        Stats.NightClearPercent = night.clearTime / night.duration * 100;
    }
}

void ComputeStatistics(const TTDataStation &Data, TSkyStatistics &Stats, TDateTime Start,
                       TDateTime End) {
    const TStatisticsThresholds thresholds{SetupInfos.SeuilCloudy, SetupInfos.SeuilDawn};
    std::lock_guard lock(Data.Lock);
    ComputeStatistics(Data.Points, Stats, Start, End, thresholds);
}
