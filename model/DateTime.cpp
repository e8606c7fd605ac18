/*
 * Converts between calendar dates and TDateTime, a double counting days from 1899-12-30 with the
 * time of day as its fraction, and formats it as dd/mm/yyyy text with an optional hh:mm:ss.
 * Encoding goes through daysFromCivil. Decoding always goes through splitMs and then civilOfDays:
 * splitMs rejects non-finite or far-out values and rounds to the millisecond, so DecodeDate,
 * DecodeTime, DayOfWeek and WriteDateTimeText agree on the day a value falls in. Now and
 * UnixToDateTime produce local wall-clock time from the system clock.
 */
#include "model/DateTime.h"

#include "model/Errors.h"
#include "model/NumberText.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kUnixDelta = 25569;

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(int year, int month, int day) {
    // Years are counted from March, so February, with its leap day, ends the shifted year. Worked
    // case: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 x 146097 + 135080
    // - 719468 = 0.
    std::int64_t y = year - (month <= 2);
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string two(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Splits a date-time into whole days and milliseconds of the day, rounding to the millisecond.
void splitMs(TDateTime value, std::int64_t &days, std::int64_t &msOfDay) {
    // Any value beyond 3e6 days either way raises ERangeError before it reaches the integer
    // conversions below.
    if (!std::isfinite(value) || std::fabs(value) > 3e6)
        throw ERangeError("Invalid date-time value");
    // Negative values count days before 1899-12-30 with a positive time fraction.
    double whole = std::trunc(value);
    // Example: -1.25 gives whole -1 and frac 0.25, meaning 1899-12-29 06:00. The day is the
    // truncated part and the time is the fraction's magnitude.
    double frac = std::fabs(value - whole);
    std::int64_t ms = static_cast<std::int64_t>(std::llround(frac * 86400000.0));
    days = static_cast<std::int64_t>(whole);
    // Rounding can reach a full day, for example 2.9999999999 rounds to 86400000 ms. That becomes
    // midnight of the next day away from zero: day 3, or day -3 for -2.9999999999.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += value < 0 ? -1 : 1;
    }
    msOfDay = ms;
}

// Civil date of a day number (H. Hinnant's algorithm); 1899-12-30 is day -25569 of 1970.
DateParts civilOfDays(std::int64_t days) {
    // Subtracting kUnixDelta turns the TDateTime day number back into days since 1970 before the
    // algorithm's shift to its March-based era; 146097 is the number of days in 400 Gregorian
    // years.
    std::int64_t z = days - kUnixDelta + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    y += (m <= 2);
    return DateParts{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// Writes no terminator; v must lie in 0..99.
char *putTwoDigits(char *p, std::int64_t v) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
    return p;
}

} // namespace

bool IsLeapYear(int year) {
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An invalid month gives 0 days rather than an out-of-range index.
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result) {
    // The month is checked before DaysInMonth is called, so its 0 for a bad month never matters
    // here. Example: 2023-02-29 fails because February 2023 has 28 days.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    result = static_cast<double>(daysFromCivil(year, month, day) + kUnixDelta);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    // A fraction of the day: 12:00:00.000 gives 0.5.
    result = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r = 0;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError("Invalid argument to date encode");
    return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime r = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, r))
        throw EConvertError("Invalid argument to time encode");
    return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    TDateTime d = EncodeDate(year, month, day);
    TDateTime t = EncodeTime(hour, minute, second, millisecond);
    // Before 1899-12-30 the time is subtracted, because splitMs reads a negative value's fraction
    // as time forward from the truncated day. For example, 1899-12-29 06:00 is -1 - 0.25 = -1.25.
    return d >= 0 ? d + t : d - t;
}

DateParts DecodeDate(TDateTime value) {
    std::int64_t days = 0, ms = 0;
    splitMs(value, days, ms);
    return civilOfDays(days);
}

TimeParts DecodeTime(TDateTime value) {
    std::int64_t days = 0, ms = 0;
    splitMs(value, days, ms);
    TimeParts t;
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

int DayOfWeek(TDateTime value) {
    std::int64_t days = 0, ms = 0;
    splitMs(value, days, ms);
    // 1899-12-30 was a Saturday (7).
    std::int64_t dow = ((days % 7) + 7 + 6) % 7; // 0 = Sunday
    return static_cast<int>(dow) + 1;
}

TDateTime UnixToDateTime(std::int64_t unixSeconds, int milliseconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // The result is local wall-clock time: when the clocks go back, two Unix seconds an hour apart
    // give the same TDateTime.
    localtime_r(&t, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, milliseconds);
}

int LocalUtcOffsetSeconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is the offset east of UTC at the current instant, not at any other date.
    return static_cast<int>(local.tm_gmtoff);
}

TDateTime Now() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::int64_t seconds = ms / 1000;
    int millis = static_cast<int>(ms % 1000);
    return UnixToDateTime(seconds, millis);
}

std::string DateToStr(TDateTime value) {
    DateParts d = DecodeDate(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buf;
}

std::string TimeToStr(TDateTime value) {
    TimeParts t = DecodeTime(value);
    return two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
}

std::string DateTimeToStr(TDateTime value) {
    TimeParts t = DecodeTime(value);
    // Only hours, minutes and seconds are checked, so 00:00:00.500 prints as the date alone.
    if (t.hour == 0 && t.minute == 0 && t.second == 0)
        return DateToStr(value);
    return DateToStr(value) + " " + TimeToStr(value);
}

char *WriteDateTimeText(char *out, TDateTime value) {
    std::int64_t days = 0, ms = 0;
    splitMs(value, days, ms);
    // A per-thread cache of the last day formatted: successive values of one day skip civilOfDays
    // and snprintf, and threads never share the buffer.
    thread_local std::int64_t cachedDay = std::numeric_limits<std::int64_t>::min();
    thread_local char cachedDate[16] = {};
    thread_local int cachedLength = 0;
    if (days != cachedDay) {
        const DateParts d = civilOfDays(days);
        cachedLength =
            std::snprintf(cachedDate, sizeof cachedDate, "%02d/%02d/%04d", d.day, d.month, d.year);
        cachedDay = days;
    }
    // Writes no terminator and returns the end of the text. The date part is 10 characters for a
    // four-digit year, and the time adds 9.
    std::memcpy(out, cachedDate, static_cast<std::size_t>(cachedLength));
    char *p = out + cachedLength;
    const std::int64_t seconds = ms / 1000;
    // Milliseconds are dropped, and the time is left out when the whole seconds of the day are 0,
    // matching DateTimeToStr.
    if (seconds != 0) {
        *p++ = ' ';
        p = putTwoDigits(p, seconds / 3600);
        *p++ = ':';
        p = putTwoDigits(p, seconds / 60 % 60);
        *p++ = ':';
        p = putTwoDigits(p, seconds % 60);
    }
    return p;
}
