#include "model/Conversions.h"

#include <QtGlobal>

#include "model/Errors.h"
#include "model/NumberText.h"

#include <cmath>

// Constant-initialised to the same value, so code running before the module start sees it too.
double PogsonRatio = 2.5118864315095801;

void ConversionsInit() {
    PogsonRatio = std::pow(100.0, 0.2);
}

void ConversionsExit() {}

double RawToVolts(Word w) {
    return w / 1024.0 / 16.0 * 5.0;
}

Word BytesToWord(Byte high, Byte low) {
    return static_cast<Word>(high * 256 + low);
}

double RawToPowerVolts(Word w) {
    return w / 4096.0 / 16.0 * 3.0 * 5.0 * 1.07;
}

double RawToHumidity(Word w, double correctionFactor) {
    double humidity = ((RawToVolts(w) / 1.25) - 0.8) / 0.032 * correctionFactor;
    if (humidity > 100.0)
        return 100.0;
    if (humidity < 0.0)
        return 0.0;
    return humidity;
}

double RawToAmbientTemp(Word w) {
    return (w / 4096.0 / 16.0 * 5.0 - 1.375) / 0.0225;
}

Cardinal BytesToLongWord(Byte b1, Byte b2, Byte b3, Byte b4) {
    return (Cardinal(b1) << 24) | (Cardinal(b2) << 16) | (Cardinal(b3) << 8) | Cardinal(b4);
}

std::string WindDirToText(Single degrees) {
    // French compass points: the window shows them in the interface's language.
    static const char *const kSectors[17] = {
        QT_TRANSLATE_NOOP("ReadingView", "N"),  QT_TRANSLATE_NOOP("ReadingView", "N-NE"),
        QT_TRANSLATE_NOOP("ReadingView", "NE"), QT_TRANSLATE_NOOP("ReadingView", "E-NE"),
        QT_TRANSLATE_NOOP("ReadingView", "E"),  QT_TRANSLATE_NOOP("ReadingView", "E-SE"),
        QT_TRANSLATE_NOOP("ReadingView", "SE"), QT_TRANSLATE_NOOP("ReadingView", "S-SE"),
        QT_TRANSLATE_NOOP("ReadingView", "S"),  QT_TRANSLATE_NOOP("ReadingView", "S-SO"),
        QT_TRANSLATE_NOOP("ReadingView", "SO"), QT_TRANSLATE_NOOP("ReadingView", "O-SO"),
        QT_TRANSLATE_NOOP("ReadingView", "O"),  QT_TRANSLATE_NOOP("ReadingView", "W-NO"),
        QT_TRANSLATE_NOOP("ReadingView", "NO"), QT_TRANSLATE_NOOP("ReadingView", "N-NO"),
        QT_TRANSLATE_NOOP("ReadingView", "N"),
    };
    // Round() halves to even: 11.25 degrees is sector 0, 33.75 is sector 2.
    std::int64_t sector = Round(static_cast<double>(degrees) / 22.5);
    if (sector < 0 || sector > 255)
        throw ERangeError();
    if (sector <= 16)
        return kSectors[sector];
    return "Pas de données";
}

double WindIndexToDeg(Byte sector) {
    return sector < 16 ? sector * 22.5 : -1.0;
}

double TenthToValue(Word w) {
    return w * 0.1;
}

double SpeedMsToKmh(double ms) {
    return ms * 3.6;
}

double DewPointCalc(double humidity, double temperature) {
    // A negative humidity has no real eighth root: the result is 0, as for any failure.
    if (!(humidity >= 0.0))
        return 0.0;
    double dewPoint = std::pow(humidity / 100.0, 1.0 / 8.0) * (112.0 + 0.9 * temperature) +
                      0.1 * temperature - 112.0;
    return std::isfinite(dewPoint) ? dewPoint : 0.0;
}

Byte BcdToByte(Byte b) {
    return static_cast<Byte>((b & 15) + (b >> 4) * 10);
}

Byte ByteToBcd(Byte b) {
    return static_cast<Byte>(((b / 10) << 4) | (b % 10));
}

double Inverse(double x) {
    if (x == 0.0)
        throw EZeroDivide();
    return 1.0 / x;
}

std::optional<double> LightFrequency(Cardinal counter, Cardinal previousCounter, TDateTime date,
                                     TDateTime previousDate, Byte divider, Byte gain) {
    return LightFrequencyOver(counter, previousCounter, (date - previousDate) * 24.0 * 3600.0,
                              divider, gain);
}

std::optional<double> LightFrequencyOver(Cardinal counter, Cardinal previousCounter, double seconds,
                                         Byte divider, Byte gain) {
    // Unsigned 32-bit difference: a counter that wrapped still gives the right increase.
    const Cardinal increase = counter - previousCounter;
    if (!(seconds > 0.0) || gain == 0 || divider == 0)
        return std::nullopt;
    double rate = static_cast<double>(increase) / seconds * divider / gain;
    if (!std::isfinite(rate))
        return std::nullopt;
    return rate;
}

double LightLog10(double signal, double offset, bool &valid) {
    valid = false;
    if (!std::isfinite(signal) || !std::isfinite(offset) || !(signal > offset))
        return 0.0;
    double level = std::log10(signal - offset);
    if (!std::isfinite(level))
        return 0.0;
    valid = level > -5.0;
    return level;
}

double LightLog10(std::optional<double> signal, double offset, bool &valid) {
    if (!signal) {
        valid = false;
        return 0.0;
    }
    return LightLog10(*signal, offset, valid);
}

double LightToMagnitude(double logLevel) {
    // The logarithm of the ratio, worked out again only when the ratio changes: the statistics
    // and the CSV export convert every point of a year.
    thread_local double ratio = 0, log10Ratio = 0;
    if (PogsonRatio != ratio) {
        ratio = PogsonRatio;
        log10Ratio = std::log10(PogsonRatio);
    }
    return 12.4 - logLevel / log10Ratio;
}

double SkyVoltsToDeg(double volts) {
    return volts * 23.1907514450867 - 68.0196531791908;
}

double ThermistorToDeg(double volts) {
    // Every division and the logarithm are checked: the result is 0 when one would fail.
    const double divisor = volts / 1.9 - 0.947;
    if (divisor == 0.0 || !std::isfinite(divisor))
        return 0.0;
    const double resistance = 70770.0 / divisor - 30000.0;
    if (!(resistance > 0.0) || !std::isfinite(resistance))
        return 0.0;
    const double denominator = std::log(resistance / 30000.0) + 13.2953211470736;
    if (denominator == 0.0 || !std::isfinite(denominator))
        return 0.0;
    const double celsius = 3964.0 / denominator - 273.15;
    return std::isfinite(celsius) ? celsius : 0.0;
}

void Float_ToFloat24(double x, Byte &b1, Byte &b2, Byte &b3) {
    if (x == 0.0) {
        b1 = b2 = b3 = 0;
        return;
    }
    if (!std::isfinite(x))
        throw Exception("Float_ToFloat24->Overflow");
    const std::uint32_t sign = std::signbit(x) ? 1u : 0u;
    // frexp is exact: a = mantissa * 2^exponent with 0.5 <= mantissa < 1.
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(x), &exponent);
    int e = exponent - 1;
    // Fraction rounded half to even, as the platform's Round does.
    auto m = static_cast<std::int64_t>(std::nearbyint((mantissa * 2.0 - 1.0) * 32768.0));
    if (m >= 32768) {
        m = 0;
        ++e;
    }
    const int biased = e + 127;
    if (biased < 0 || biased > 255)
        throw Exception("Float_ToFloat24->Overflow");
    const std::uint32_t value =
        (sign << 23) | (static_cast<std::uint32_t>(biased) << 15) | static_cast<std::uint32_t>(m);
    b1 = static_cast<Byte>(value >> 16);
    b2 = static_cast<Byte>(value >> 8);
    b3 = static_cast<Byte>(value);
}

double Float24_ToFloat(Byte b1, Byte b2, Byte b3) {
    const std::uint32_t v = (std::uint32_t(b1) << 16) | (std::uint32_t(b2) << 8) | b3;
    if (v == 0)
        return 0.0;
    const int e = static_cast<int>((v >> 15) & 255);
    const std::uint32_t m = v & 0x7FFF;
    const double value = std::ldexp(1.0 + m / 32768.0, e - 127);
    return (v & 0x800000) ? -value : value;
}

bool ByteToBool(Byte b) {
    return b != 0;
}

namespace {
constexpr double kCountsAt4mA = 3074.61446808511;
constexpr double kCountsSpan16mA = 12298.4578723404;
constexpr double kCountsAt3_6mA = 2767.15302127660;

// Fraction of the 4-20 mA span; no value for a broken loop (3.6 mA or less).
std::optional<double> loopFraction(Word w) {
    if (w <= kCountsAt3_6mA)
        return std::nullopt;
    return (w - kCountsAt4mA) / kCountsSpan16mA;
}
} // namespace

bool AnalogWindSpeed(Word w, Single &speed) {
    speed = 0;
    auto fraction = loopFraction(w);
    if (!fraction)
        return false;
    double ms = *fraction * 30.0;
    speed = static_cast<Single>(ms < 0.0 ? 0.0 : ms);
    return true;
}

bool AnalogWindDir(Word w, Single &direction) {
    direction = 0;
    auto fraction = loopFraction(w);
    if (!fraction)
        return false;
    double degrees = *fraction * 360.0;
    if (degrees < 0.0 || degrees >= 360.0)
        degrees = 0.0;
    direction = static_cast<Single>(degrees);
    return true;
}

double PotToGainStage1(Byte pot) {
    // A setting of 0 is no resistance at all: an infinite gain that no caller can use.
    if (pot == 0)
        throw ERangeError("Gain stage 1: potentiometer setting 0");
    return 200.0 / (pot / 255.0 * 50.0) + 1.0;
}

double PotToGainStage2(Byte pot) {
    return 200.0 / (pot / 255.0 * 50.0 + 4.7) + 1.0;
}

Byte GainStage2ToPot(double gain) {
    // Round() raises ERangeError for the infinity of a gain of exactly 1.
    std::int64_t pot = Round((200.0 / (gain - 1.0) - 4.7) * 5.1);
    if (pot < 0 || pot > 255)
        throw ERangeError();
    return static_cast<Byte>(pot);
}

bool WindChill(bool valid, double speedMs, double temperature, double &windChill) {
    const double kmh = SpeedMsToKmh(speedMs);
    // Written so that a NaN input also gives false.
    if (!valid || !(kmh > 4.8) || !(temperature <= 10.0))
        return false;
    const double v016 = std::pow(kmh, 0.16);
    windChill = 13.12 + 0.6215 * temperature - 11.37 * v016 + 0.3965 * temperature * v016;
    return true;
}
