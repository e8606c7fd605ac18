/*
 * Compares a light counter reading with the previous one: only an unchanged gain and divider and a
 * counter that grew give a rate and a logarithmic level above the dark offset.
 */
#include "sensorlink/LightLevel.h"

#include "model/Conversions.h"

LightLevelResult ComputeLightLevel(const LightCounterReply &reading, double seconds,
                                   const LightPrevious &previous, double darkOffset) {
    LightLevelResult result;
    // Widened to 64 bits first, so a counter that went back gives a negative delta instead of
    // wrapping: 5 after 10 gives -5, not comparable.
    result.delta =
        static_cast<std::int64_t>(reading.counter) - static_cast<std::int64_t>(previous.counter);
    result.seconds = seconds;
    result.comparable =
        reading.gain == previous.gain && reading.divider == previous.divider && result.delta > 0;
    result.valid = result.comparable;
    if (!result.comparable)
        return result;
    // Reached only with delta above zero, so this unsigned subtraction cannot wrap.
    result.deltaCounter = reading.counter - previous.counter;
    // No rate without elapsed time, a gain or a divider: "not valid", never an infinite level.
    const std::optional<double> rate = LightFrequencyOver(reading.counter, previous.counter,
                                                          seconds, reading.divider, reading.gain);
    result.rate = rate.value_or(0.0);
    result.lumex = LightLog10(rate, darkOffset, result.valid);
    return result;
}
