// Date-time values: days since 1899-12-30 00:00 in local time, the fraction being the time of day.
#pragma once

#include <cstdint>
#include <string>

using TDateTime = double;

struct DateParts {
    int year = 1899, month = 12, day = 30;
};
struct TimeParts {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The local clock now.
TDateTime Now();
// Raises EConvertError for an impossible date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &result);
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 1 = Sunday ... 7 = Saturday, as the platform numbers them.
int DayOfWeek(TDateTime value);

// Fixed numeric formats used everywhere a date is shown or logged (French short date, 24 hours):
// "dd/mm/yyyy", "hh:nn:ss", and "dd/mm/yyyy hh:nn:ss" with the time left out at exactly 00:00:00.
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);
// Writes DateTimeToStr(value) at out (room for 24 characters) and returns the end of the text;
// quicker for a run of values of one day (the date text of the last day is kept per thread).
char *WriteDateTimeText(char *out, TDateTime value);

// Conversion from seconds since the Unix epoch (UTC) through the local time zone.
TDateTime UnixToDateTime(std::int64_t unixSeconds, int milliseconds = 0);
// How far the local time is ahead of UTC now, in seconds: it changes with daylight saving.
int LocalUtcOffsetSeconds();

constexpr double OneSecond = 1.0 / 86400.0;
constexpr double OneMinute = 1.0 / 1440.0;
constexpr double OneHour = 1.0 / 24.0;
