#include "model/ClearSkyStatistics.h"

#include "model/Conversions.h"
#include "model/Errors.h"
#include "model/InterfaceText.h"

#include <algorithm>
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

// The figures of the day or of the night.
struct LightPeriod {
    double duration = 0;
    double temperatureArea = 0;
    double clearTime = 0;
    int blocks = 0;
    bool blocksFound = false;
    ClearBlockCounter counter;

    void interval(bool previousClear, bool clear, double area, double dt) {
        temperatureArea += area;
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

// Trapezoid rule over one interval.
double temperatureArea(const TcapteursInfos &previous, const TcapteursInfos &current, double dt) {
    return (static_cast<double>(previous.ValueTempDeg) + current.ValueTempDeg) / 2 * dt;
}

} // namespace

void ComputeStatistics(std::span<const TcapteursInfos> points, TSkyStatistics &Stats,
                       TDateTime Start, TDateTime End, const TStatisticsThresholds &thresholds) {
    if (!(End > Start))
        throw ERangeError(TrText("Statistics", kStatisticsPeriodRefused));
    const auto inPeriod = [&](const TcapteursInfos &p) {
        return Start <= p.DateSysteme && p.DateSysteme <= End;
    };
    const auto clear = [&](const TcapteursInfos &p) {
        return p.DeltaTempDeg < thresholds.SeuilCloudy;
    };

    // One walk over the in-period points: every one counts for the whole period, those with a
    // valid light level also for the day or the night (an interval between two lit points
    // spans the unlit ones; one from day to night or back counts in neither).
    const TcapteursInfos *previous = nullptr, *previousLit = nullptr;
    bool previousIsDay = false;
    double temperatureIntegral = 0, clearTime = 0, humiditySum = 0, gustSum = 0;
    double humidityMin = 100, humidityMax = 0, gustMax = 0;
    std::size_t pointCount = 0;
    TADouble gusts;
    ClearBlockCounter wholePeriod;
    LightPeriod day, night;
    for (const TcapteursInfos &p : points) {
        if (!inPeriod(p))
            continue;
        ++pointCount;
        const bool isClear = clear(p);
        if (previous != nullptr) {
            // Equal times give intervals of zero length: they still count.
            const double dt = p.DateSysteme - previous->DateSysteme;
            ++Stats.NbIntervals;
            temperatureIntegral += temperatureArea(*previous, p, dt);
            if (p.RainStatus == 1)
                Stats.RainDuration += dt;
            if (isClear) {
                clearTime += dt;
                if (wholePeriod.clearInterval(clear(*previous), dt))
                    ++Stats.ClearBlocks;
            }
        }
        previous = &p;
        humidityMin = std::min<double>(humidityMin, p.Humidity);
        humidityMax = std::max<double>(humidityMax, p.Humidity);
        humiditySum += p.Humidity;
        if (p.ValidWindGUST) {
            gustSum += p.WindSpeedMax_ms;
            gusts.push_back(p.WindSpeedMax_ms);
            gustMax = std::max<double>(gustMax, p.WindSpeedMax_ms);
        }

        if (!p.ValidLight)
            continue;
        const bool isDay = LightToMagnitude(p.Lumex) <= thresholds.SeuilDawn;
        if (previousLit != nullptr && isDay == previousIsDay) {
            const double dt = p.DateSysteme - previousLit->DateSysteme;
            (isDay ? day : night)
                .interval(clear(*previousLit), isClear, temperatureArea(*previousLit, p, dt), dt);
        }
        previousLit = &p;
        previousIsDay = isDay;
    }
    if (pointCount > 0) {
        Stats.HumidityMin = humidityMin;
        Stats.HumidityMax = humidityMax;
        Stats.HumidityAvg = humiditySum / static_cast<double>(pointCount);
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
    Stats.TempAvg = temperatureIntegral / period;
    Stats.ClearPercent = clearTime / period * 100;

    Stats.DayClearBlocks = day.blocks;
    Stats.DayBlocksFound = day.blocksFound;
    Stats.NightClearBlocks = night.blocks;
    Stats.NightBlocksFound = night.blocksFound;
    Stats.DayDuration = day.duration;
    Stats.NightDuration = night.duration;
    if (day.duration > 0) {
        Stats.DayTempValid = true;
        Stats.DayTempAvg = day.temperatureArea / day.duration;
        Stats.DayClearValid = true;
        Stats.DayClearPercent = day.clearTime / day.duration * 100;
    }
    if (night.duration > 0) {
        Stats.NightTempValid = true;
        Stats.NightTempAvg = night.temperatureArea / night.duration;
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
