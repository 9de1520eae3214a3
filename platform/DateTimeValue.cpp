/*
 * Converts between calendar parts and day values by way of whole Julian days and whole
 * milliseconds. Encoding checks its parts and divides; decoding goes through SplitDateTime, which
 * does all the rounding, so the later steps are pure integer arithmetic.
 */
#include "platform/DateTimeValue.h"

#include <QDate>

#include <cmath>

namespace {

constexpr qint64 MsPerDay = 86400000;
// The Julian day of 1899-12-30, day 0 of the values.
constexpr qint64 JulianDayOfZero = 2415019;
// Comfortably beyond 9999-12-31 (day 2958465) and 0001-01-01 (day -693593), small enough for an
// exact millisecond count.
constexpr double FarDays = 1e7;

} // namespace

std::optional<double> EncodeDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return std::nullopt;
    // 1900-01-01 is Julian day 2415021, so its value is 2.
    return static_cast<double>(QDate(year, month, day).toJulianDay() - JulianDayOfZero);
}

std::optional<double> EncodeTime(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return std::nullopt;
    const qint64 ms = ((hour * 60 + minute) * 60 + second) * qint64(1000) + millisecond;
    return static_cast<double>(ms) / MsPerDay;
}

double ComposeDateTime(double date, double time)
{
    // Before day 0 the time moves the value away from zero: day -1 at 06:00 is -1 - 0.25 = -1.25.
    return date < 0 ? date - time : date + time;
}

std::optional<TDayAndTime> SplitDateTime(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > FarDays)
        return std::nullopt;
    // Truncation goes towards zero, so -1.25 keeps day -1, where rounding down would give -2.
    const double whole = std::trunc(value);
    // value - whole is exact: it only drops the integer bits.
    qint64 ms = std::llround(std::fabs(value - whole) * MsPerDay);
    qint64 day = static_cast<qint64>(whole);
    // A fraction such as 0.9999999999 rounds to 86400000 ms; the carry goes forward for negative
    // days too, from -1 to 0.
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        ++day;
    }
    return TDayAndTime{day, static_cast<int>(ms)};
}

std::optional<TDateTimeParts> DecodeDateTime(double value)
{
    const std::optional<TDayAndTime> split = SplitDateTime(value);
    if (!split)
        return std::nullopt;
    const QDate date = QDate::fromJulianDay(split->day + JulianDayOfZero);
    // SplitDateTime lets through days well beyond these years, and its carry can step past
    // 9999-12-31.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    TDateTimeParts parts;
    date.getDate(&parts.year, &parts.month, &parts.day);
    int ms = split->msOfDay;
    parts.millisecond = ms % 1000;
    ms /= 1000;
    parts.second = ms % 60;
    ms /= 60;
    parts.minute = ms % 60;
    parts.hour = ms / 60;
    return parts;
}
