// Numbers to text and back, always with "." as the decimal separator whatever the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Rounds to the nearest integer, halves to even (the platform's Round); raises ERangeError
// when the value is not finite or does not fit 64 bits.
std::int64_t Round(double value);
// Round() that must fit a 32-bit integer; raises ERangeError otherwise.
int RoundToInt(double value);
// Truncation toward zero that must fit 64 bits (the platform's Trunc).
std::int64_t Trunc(double value);

// Fixed-point text with `decimals` digits; the decimal value is rounded half away from zero
// (as the platform's Format does: 22.5 with "%1.0f" gives "23"). Left-padded with blanks to
// `width`. Non-finite values give "NAN", "INF" or "-INF".
std::string FormatFixed(double value, int decimals, int width = 0);

// Writes FormatFixed(value, decimals) at out and returns the end of the text; out must have
// room for kFixedTextRoom characters. The text is made without going through the decimal digits
// unless the value lies near a rounding tie: for writers of many numbers.
constexpr std::size_t kFixedTextRoom = 340;
char *WriteFixed(char *out, double value, int decimals);

// A printf-like subset of the platform's Format: %d %u %x %X %s %f %e %g %% with optional
// "-" flag, width and precision ("%1.1f", "%2.2f", "%5d", "%.3d"). Floats use FormatFixed.
// Arguments are given as FormatArg values; a mismatch raises EConvertError.
class FormatArg {
public:
    enum class Kind { Int, Float, Text };
    FormatArg(int v)
        : m_kind(Kind::Int)
        , m_int(v) {}
    FormatArg(unsigned v)
        : m_kind(Kind::Int)
        , m_int(v) {}
    FormatArg(long v)
        : m_kind(Kind::Int)
        , m_int(v) {}
    FormatArg(unsigned long v)
        : m_kind(Kind::Int)
        , m_int(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v)
        : m_kind(Kind::Int)
        , m_int(v) {}
    FormatArg(unsigned long long v)
        : m_kind(Kind::Int)
        , m_int(static_cast<std::int64_t>(v)) {}
    FormatArg(double v)
        : m_kind(Kind::Float)
        , m_float(v) {}
    FormatArg(float v)
        : m_kind(Kind::Float)
        , m_float(v) {}
    FormatArg(const char *v)
        : m_kind(Kind::Text)
        , m_text(v) {}
    FormatArg(std::string v)
        : m_kind(Kind::Text)
        , m_text(std::move(v)) {}
    FormatArg(std::string_view v)
        : m_kind(Kind::Text)
        , m_text(v) {}

    Kind kind() const { return m_kind; }
    std::int64_t asInt() const { return m_int; }
    double asFloat() const { return m_float; }
    const std::string &asText() const { return m_text; }

private:
    Kind m_kind;
    std::int64_t m_int = 0;
    double m_float = 0;
    std::string m_text;
};

std::string FormatV(std::string_view format, std::initializer_list<FormatArg> args);

template <typename... Args> std::string Format(std::string_view format, Args &&...args) {
    return FormatV(format, {FormatArg(std::forward<Args>(args))...});
}

// The platform's FloatToStr: general format with 15 significant digits, "E" exponent form
// for very large or small values (1E20, 1.5E-5), no trailing zeros, "." separator.
std::string FloatToStr(double value);

// Parses a decimal number with "." (an exponent "E"/"e" allowed, surrounding blanks allowed).
bool TryStrToFloat(std::string_view text, double &value);
// Same, raising EConvertError ("'text' is not a valid floating point value").
double StrToFloat(std::string_view text);
// Decimal integer (an optional sign, or "$" + hexadecimal as the platform accepts).
bool TryStrToInt64(std::string_view text, std::int64_t &value);
// Same, raising EConvertError ("'text' is not a valid integer value").
std::int64_t StrToInt64(std::string_view text);
int StrToInt(std::string_view text);

// Upper-case hexadecimal with at least `digits` digits.
std::string IntToHex(std::uint64_t value, int digits);
