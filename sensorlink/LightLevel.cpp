#include "sensorlink/LightLevel.h"

#include "model/Conversions.h"

LightLevelResult ComputeLightLevel(const LightCounterReply &reading, TDateTime when,
                                   const LightPrevious &previous, double darkOffset) {
    LightLevelResult result;
    result.delta =
        static_cast<std::int64_t>(reading.counter) - static_cast<std::int64_t>(previous.counter);
    result.seconds = (when - previous.date) * 86400.0;
    result.comparable =
        reading.gain == previous.gain && reading.divider == previous.divider && result.delta > 0;
    result.valid = result.comparable;
    if (!result.comparable)
        return result;
    result.deltaCounter = reading.counter - previous.counter;
    // No rate without elapsed time, a gain or a divider: "not valid", never an infinite level.
    const std::optional<double> rate = LightFrequency(reading.counter, previous.counter, when,
                                                      previous.date, reading.divider, reading.gain);
    result.rate = rate.value_or(0.0);
    result.lumex = LightLog10(rate, darkOffset, result.valid);
    return result;
}
