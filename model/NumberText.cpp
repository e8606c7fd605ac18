/*
 * Converts between numbers and text under the program's own formatting rules. Floating-point
 * output goes through DecimalDigits: toDecimal rounds the value to 15 significant digits by
 * default using to_chars. fixedFromDecimal, scientific and generalFormat then lay those digits
 * out, so a value prints as its rounded decimal, not its exact binary value. FormatV parses
 * printf-style directives and dispatches to these. WriteFixed tries an integer fast path and falls
 * back to FormatFixed near ties. The parsers trim blanks and accept only fully consumed, finite,
 * in-range numbers.
 */
#include "model/NumberText.h"

#include "model/Errors.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Decimal digits of |value| rounded to 15 significant digits, and the position of the decimal
// point: value = 0.d1d2d3... * 10^pointPos. The 15 digits are the decimal value a user reads.
struct DecimalDigits {
    std::string digits; // never empty, no leading zero unless the value is 0
    // pointPos is the exponent plus one. Example: 123.45 becomes digits "123450000000000" with
    // pointPos 3; digits always has `significant` characters, trailing zeros kept.
    int pointPos = 0;
    bool negative = false;
};

DecimalDigits toDecimal(double value, int significant = 15) {
    DecimalDigits d;
    // -0.0 has its sign bit set but is not marked negative, so it prints without a minus.
    d.negative = std::signbit(value) && value != 0.0;
    double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        d.digits = "0";
        d.pointPos = 1;
        return d;
    }
    char buffer[64];
    // Scientific form with significant - 1 decimals gives exactly `significant` mantissa digits,
    // already rounded, followed by a decimal exponent after 'e'.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                std::chars_format::scientific, significant - 1);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    auto ePos = text.find('e');
    std::string mantissa(text.substr(0, ePos));
    int exponent = std::atoi(std::string(text.substr(ePos + 1)).c_str());
    for (char c : mantissa)
        if (c != '.')
            d.digits.push_back(c);
    d.pointPos = exponent + 1;
    return d;
}

// Rounds the decimal digits half away from zero so that `decimals` digits follow the point.
std::string fixedFromDecimal(DecimalDigits d, int decimals) {
    // Digits kept: those before the point plus `decimals` after it.
    int keep = d.pointPos + decimals;
    std::string digits = d.digits;
    // All digits lie more than one place past the last kept decimal, so the value rounds to zero.
    // Example: 0.0004 with 2 decimals has pointPos -3 and keep -1, and prints "0.00".
    if (keep < 0) {
        digits = "0";
        d.pointPos = 1;
        keep = 1 + decimals;
        digits.append(static_cast<std::size_t>(decimals), '0');
    } else {
        // Only the first dropped digit decides the rounding, applied to the magnitude. Example:
        // 0.006 with 2 decimals has keep 0, and the '6' rounds the empty digit string up to "1"
        // with pointPos -1, giving "0.01".
        bool roundUp = keep < static_cast<int>(digits.size()) && digits[keep] >= '5';
        if (keep < static_cast<int>(digits.size()))
            digits.resize(static_cast<std::size_t>(keep));
        while (static_cast<int>(digits.size()) < keep)
            digits.push_back('0');
        if (roundUp) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (digits[i] == '9') {
                    digits[i] = '0';
                } else {
                    ++digits[i];
                    break;
                }
            }
            // A carry past the first digit adds a leading 1 and moves the point. Example: 9.96
            // with 1 decimal keeps "99", which rounds to "00", becomes "100" with pointPos 2, and
            // prints "10.0".
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++d.pointPos;
            }
        }
    }
    std::string intPart, fracPart;
    if (d.pointPos <= 0) {
        intPart = "0";
        fracPart = std::string(static_cast<std::size_t>(-d.pointPos), '0') + digits;
    } else {
        intPart = digits.substr(0, static_cast<std::size_t>(d.pointPos));
        fracPart = digits.substr(static_cast<std::size_t>(d.pointPos));
    }
    if (intPart.empty())
        intPart = "0";
    // Pads the fraction with zeros to exactly `decimals` places. The fraction is empty when
    // pointPos covered every digit.
    fracPart.resize(static_cast<std::size_t>(decimals), '0');
    // A result made only of zeros loses its minus sign. Example: -0.001 with 2 decimals prints
    // "0.00".
    bool allZero = intPart.find_first_not_of('0') == std::string::npos &&
                   fracPart.find_first_not_of('0') == std::string::npos;
    std::string out = (d.negative && !allZero) ? "-" : "";
    out += intPart;
    if (decimals > 0)
        out += "." + fracPart;
    return out;
}

std::string nonFinite(double value) {
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

std::string pad(std::string text, int width, bool leftAlign) {
    // Padding is added only when width exceeds the text. A longer text is never cut.
    if (width > static_cast<int>(text.size())) {
        std::string blanks(static_cast<std::size_t>(width) - text.size(), ' ');
        text = leftAlign ? text + blanks : blanks + text;
    }
    return text;
}

std::string_view trimmed(std::string_view text) {
    // Any byte up to the space character counts as blank, so tabs and line ends are trimmed too.
    // The unsigned cast keeps bytes of multibyte UTF-8 characters from counting as blanks.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// In general form, trailing zeros are stripped and the exponent is written plain. Otherwise all
// digits stay and the exponent gets a sign and at least three digits. Example: 1234.5 gives
// "1.2345E3" in general form and "1.23450000000000E+003" otherwise.
std::string scientific(double value, int significant, bool general) {
    DecimalDigits d = toDecimal(value, significant);
    std::string digits = d.digits;
    int exponent = d.pointPos - 1;
    if (general) {
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
    }
    std::string out = d.negative ? "-" : "";
    out += digits.substr(0, 1);
    if (digits.size() > 1)
        out += "." + digits.substr(1);
    if (general) {
        out += "E" + std::to_string(exponent);
    } else {
        std::string e = std::to_string(std::abs(exponent));
        while (e.size() < 3)
            e.insert(e.begin(), '0');
        out += (exponent < 0 ? "E-" : "E+") + e;
    }
    return out;
}

std::string generalFormat(double value, int precision) {
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0.0)
        return "0";
    // A precision outside 1 to 15 falls back to 15, the digit count toDecimal uses by default.
    if (precision <= 0 || precision > 15)
        precision = 15;
    // Examples: 0.0001 has pointPos -3 and stays fixed, while 0.00001 has pointPos -4 and goes
    // scientific. With precision 15, 1e15 has pointPos 16 and becomes "1E15".
    DecimalDigits d = toDecimal(value, precision);
    // Fixed notation from 0.0001 up (by the rounded digits): 0.00001 is written 1E-5.
    if (d.pointPos > precision || d.pointPos < -3)
        return scientific(value, precision, true);
    std::string digits = d.digits;
    // Zeros are stripped only past the point, so the integer part keeps its zeros. Example: 1.5
    // prints "1.5", and 1200 stops stripping at "1200".
    while (digits.size() > 1 && digits.back() == '0' &&
           static_cast<int>(digits.size()) > d.pointPos)
        digits.pop_back();
    std::string out = d.negative ? "-" : "";
    if (d.pointPos <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-d.pointPos), '0') + digits;
    } else {
        std::string intPart = digits.substr(0, std::min<std::size_t>(digits.size(), d.pointPos));
        intPart.resize(static_cast<std::size_t>(d.pointPos), '0');
        out += intPart;
        if (static_cast<int>(digits.size()) > d.pointPos)
            out += "." + digits.substr(static_cast<std::size_t>(d.pointPos));
    }
    return out;
}

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of n, `count` of them, backwards from end.
void putDigits(char *end, std::uint64_t n, int count) {
    while (count >= 2) {
        end -= 2;
        std::memcpy(end, kTwoDigits + 2 * (n % 100), 2);
        n /= 100;
        count -= 2;
    }
    if (count == 1)
        end[-1] = static_cast<char>('0' + n % 10);
}

// Example: 0 gives 1 and 100 gives 3.
int digitCount(std::uint64_t n) {
    int count = 1;
    for (; n >= 10; n /= 10)
        ++count;
    return count;
}

// FormatFixed's text written at out without going through the decimal digits: its end, or null
// near a rounding tie (or for a value too large or not finite), where only the decimal digits
// can tell. The number of decimals is a constant so that the divisions become multiplications.
template <int Decimals> char *quickFixed(char *out, double value) {
    // 10 to the power Decimals, computed at compile time.
    constexpr std::uint64_t unit = [] {
        std::uint64_t u = 1;
        for (int i = 0; i < Decimals; ++i)
            u *= 10;
        return u;
    }();
    if (!std::isfinite(value))
        return nullptr;
    // Example with 2 decimals: 1.234 gives scaled 123.4, whole 123 and fraction about 0.4, so
    // rounded is 123 and the text is "1.23".
    const double scaled = std::fabs(value) * static_cast<double>(unit);
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    // FormatFixed rounds the 15-digit decimal value half away from zero; that value lies within
    // 0.5e-14 (relative) of this product, so away from a tie both give the nearest integer.
    if (!(scaled < 1e15) || std::fabs(fraction - 0.5) <= 2e-14 * std::max(scaled, 1.0))
        return nullptr;
    // Past the tie test, the fraction is clearly above or below one half, so a plain comparison
    // decides the rounding.
    const auto rounded = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    // A value that rounds to zero gets no minus, the same as in fixedFromDecimal.
    if (rounded != 0 && std::signbit(value))
        *out++ = '-';
    const std::uint64_t integer = rounded / unit;
    const int digits = digitCount(integer);
    // putDigits writes backwards from out + digits, so the integer fills exactly its digit count.
    // The remainder is then written to exactly Decimals places with leading zeros. Example: 1.05
    // gives remainder 5, written "05".
    putDigits(out + digits, integer, digits);
    out += digits;
    if constexpr (Decimals == 0) {
        return out;
    } else {
        *out++ = '.';
        putDigits(out + Decimals, rounded % unit, Decimals);
        return out + Decimals;
    }
}

// Only 0 to 8 decimals have a fast path. Other counts return null, so the caller falls back to
// FormatFixed.
char *quickFixed(char *out, double value, int decimals) {
    switch (decimals) {
    case 0:
        return quickFixed<0>(out, value);
    case 1:
        return quickFixed<1>(out, value);
    case 2:
        return quickFixed<2>(out, value);
    case 3:
        return quickFixed<3>(out, value);
    case 4:
        return quickFixed<4>(out, value);
    case 5:
        return quickFixed<5>(out, value);
    case 6:
        return quickFixed<6>(out, value);
    case 7:
        return quickFixed<7>(out, value);
    case 8:
        return quickFixed<8>(out, value);
    default:
        return nullptr;
    }
}

} // namespace

std::int64_t Round(double value) {
    // Magnitudes of 2^63 and above cannot be held in int64_t, so they raise, as NaN and infinities
    // do. nearbyint uses the current rounding mode, which by default rounds halves to even: 2.5
    // gives 2 and 3.5 gives 4.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2233720368547758e18)
        throw ERangeError("Invalid floating point operation");
    return static_cast<std::int64_t>(std::nearbyint(value));
}

int RoundToInt(double value) {
    std::int64_t rounded = Round(value);
    // Rounds as Round does, then raises when the result does not fit in int.
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        throw ERangeError();
    return static_cast<int>(rounded);
}

std::int64_t Trunc(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2233720368547758e18)
        throw ERangeError("Invalid floating point operation");
    // Rounds toward zero. Example: -2.7 gives -2.
    return static_cast<std::int64_t>(std::trunc(value));
}

std::string FormatFixed(double value, int decimals, int width) {
    // decimals is clamped to 0 to 18.
    if (decimals < 0)
        decimals = 0;
    if (decimals > 18)
        decimals = 18;
    // Rounds the 15-digit decimal, not the binary value. Example: 2.345 with 2 decimals gives
    // "2.35", although the stored double lies slightly below 2.345.
    std::string text =
        std::isfinite(value) ? fixedFromDecimal(toDecimal(value), decimals) : nonFinite(value);
    return pad(std::move(text), width, false);
}

char *WriteFixed(char *out, double value, int decimals) {
    // out must have room for the whole text. Neither path writes a terminating zero or applies a
    // width.
    if (char *end = quickFixed(out, value, decimals))
        return end;
    const std::string text = FormatFixed(value, decimals);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Directives have the form %[-][width][.precision]type, and the type letter is case-insensitive.
// Each directive takes the next argument in order, and arguments left over are ignored. A missing
// argument, an unfinished directive, an unknown type or an argument of the wrong kind raises
// EConvertError.
std::string FormatV(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    auto next = args.begin();
    auto takeArg = [&](std::string_view directive) -> const FormatArg & {
        if (next == args.end())
            throw EConvertError("Format '" + std::string(format) +
                                "' invalid or incompatible with argument");
        (void)directive;
        return *next++;
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        std::size_t start = i;
        ++i;
        // "%%" writes one percent sign and takes no argument.
        if (i < format.size() && format[i] == '%') {
            out.push_back('%');
            continue;
        }
        bool leftAlign = false;
        if (i < format.size() && format[i] == '-') {
            leftAlign = true;
            ++i;
        }
        int width = -1, precision = -1;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
            // width stays -1 when there are no digits, and pad then adds nothing.
            width = (width < 0 ? 0 : width * 10) + (format[i] - '0');
            ++i;
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = 0;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
                precision = precision * 10 + (format[i] - '0');
                ++i;
            }
        }
        if (i >= format.size())
            throw EConvertError("Format '" + std::string(format) +
                                "' invalid or incompatible with argument");
        char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        std::string_view directive = format.substr(start, i - start + 1);
        const FormatArg &arg = takeArg(directive);
        std::string text;
        auto mismatch = [&]() {
            return EConvertError("Format '" + std::string(format) +
                                 "' invalid or incompatible with argument");
        };
        switch (type) {
        case 'd':
        case 'u': {
            if (arg.kind() != FormatArg::Kind::Int)
                throw mismatch();
            std::int64_t v = arg.asInt();
            // Negating in unsigned arithmetic keeps the magnitude of the most negative int64_t
            // representable. Precision pads with leading zeros. Example: %.3d gives "007" for 7
            // and "-007" for -7.
            std::string digits = std::to_string(v < 0 ? -static_cast<std::uint64_t>(v)
                                                      : static_cast<std::uint64_t>(v));
            if (precision > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            text = (v < 0 ? "-" : "") + digits;
            break;
        }
        case 'x': {
            if (arg.kind() != FormatArg::Kind::Int)
                throw mismatch();
            // A negative int is shown as its 64-bit unsigned value. Example: -1 gives sixteen F
            // digits.
            text = IntToHex(static_cast<std::uint64_t>(arg.asInt()), precision < 0 ? 0 : precision);
            break;
        }
        // 'n' and 'm' format exactly as 'f' here, with 2 decimals by default. Example: %f of 3
        // gives "3.00".
        case 'f':
        case 'n':
        case 'm':
            if (arg.kind() == FormatArg::Kind::Text)
                throw mismatch();
            text = FormatFixed(arg.kind() == FormatArg::Kind::Int ? double(arg.asInt())
                                                                  : arg.asFloat(),
                               precision < 0 ? 2 : precision);
            break;
        case 'e':
            if (arg.kind() == FormatArg::Kind::Text)
                throw mismatch();
            {
                double v = arg.kind() == FormatArg::Kind::Int ? double(arg.asInt()) : arg.asFloat();
                // Default 15 significant digits, clamped to 1 to 17. Example: %.3e of 1234.5 gives
                // "1.23E+003".
                text = std::isfinite(v)
                           ? scientific(v, precision < 0 ? 15 : std::clamp(precision, 1, 17), false)
                           : nonFinite(v);
            }
            break;
        case 'g':
            if (arg.kind() == FormatArg::Kind::Text)
                throw mismatch();
            text = generalFormat(arg.kind() == FormatArg::Kind::Int ? double(arg.asInt())
                                                                    : arg.asFloat(),
                                 precision < 0 ? 15 : precision);
            break;
        case 's':
            if (arg.kind() != FormatArg::Kind::Text)
                throw mismatch();
            text = arg.asText();
            // Precision truncates the text in bytes, not characters.
            if (precision >= 0 && static_cast<int>(text.size()) > precision)
                text.resize(static_cast<std::size_t>(precision));
            break;
        default:
            throw mismatch();
        }
        // Width pads after formatting, on the left unless '-' was given. Example: "%5d" of 42
        // gives "   42" and "%-5d" gives "42   ".
        out += pad(std::move(text), width, leftAlign);
    }
    return out;
}

std::string FloatToStr(double value) {
    return generalFormat(value, 15);
}

bool TryStrToFloat(std::string_view text, double &value) {
    text = trimmed(text);
    // A leading '+' is removed here, because from_chars does not accept one.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double parsed = 0;
    auto result =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    // The whole text must be consumed. An out-of-range value (ec set) fails, and so do "inf" and
    // "nan", which from_chars parses but isfinite rejects.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

double StrToFloat(std::string_view text) {
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

bool TryStrToInt64(std::string_view text, std::int64_t &value) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // After the sign, "$" or "0x" switches to base 16. Example: "-$FF" gives -255. A bare "0x"
    // stays decimal and fails to parse.
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    std::uint64_t magnitude = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    if (negative) {
        // Negative values accept magnitudes up to 2^63, so the most negative int64_t parses. 0 -
        // magnitude wraps in unsigned arithmetic to its two's-complement value.
        if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1)
            return false;
        value = static_cast<std::int64_t>(0 - magnitude);
    } else {
        if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        value = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

std::int64_t StrToInt64(std::string_view text) {
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

int StrToInt(std::string_view text) {
    std::int64_t value = StrToInt64(text);
    // Out-of-range values raise the same EConvertError as text that is not a number.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<int>(value);
}

// Writes uppercase digits, at least one, left-padded with zeros to `digits`. Longer values are
// never cut. Examples: IntToHex(10, 4) gives "000A" and IntToHex(0x1A2B3, 4) gives "1A2B3".
std::string IntToHex(std::uint64_t value, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), hex[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    while (static_cast<int>(out.size()) < digits)
        out.insert(out.begin(), '0');
    return out;
}
