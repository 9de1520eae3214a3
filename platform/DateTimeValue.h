#pragma once

#include <QtGlobal>

#include <optional>

// Date-time values: a double counting days since 1899-12-30, its fraction the time of day. For a
// day before that date the integer part is still the day and the fraction's amount the time, so
// -1.25 is 1899-12-29 06:00. Every conversion here is exact to the millisecond both ways: a value
// built from parts splits into the same parts, 23:59:59,999 included.

struct TDateTimeParts
{
    int year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool operator==(const TDateTimeParts&) const = default;
};

// A value as its day number and the milliseconds of its time of day (0 to 86399999).
struct TDayAndTime
{
    qint64 day = 0;
    int msOfDay = 0;
};

// The value of a date of the years 1 to 9999; none for an invalid date (year 0, month 13,
// 30 February).
std::optional<double> EncodeDate(int year, int month, int day);

// The fraction of a day of a time of day; none for an invalid time (hour 24, minute 60).
std::optional<double> EncodeTime(int hour, int minute, int second, int millisecond);

// A date's value (EncodeDate) and a time of day (EncodeTime) as one value.
double ComposeDateTime(double date, double time);

// The value rounded to the millisecond, a time of 24:00 carried into the next day; none for a
// value that is not finite or lies far outside the years 1 to 9999.
std::optional<TDayAndTime> SplitDateTime(double value);

// The calendar parts of a value; none outside the years 1 to 9999.
std::optional<TDateTimeParts> DecodeDateTime(double value);
