#pragma once

#include "controls/TFormatType.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// Date-time formats of the date-time edit. A format is a text in which runs of the lower-case
// letters y (year), m (month), d (day), h (hour), n (minute), s (second), z (milliseconds) and
// q (whole days of a duration) are fields; every other character, upper-case letters included,
// stands for itself. Values are date-time doubles (platform/DateTimeValue.h).

// The kind of a format: "q" makes a duration; no y, m or d a time; h or n with a date a date-time.
TFormatType FormatTypeOf(const QString& format);

// x with the parts the format does not show cleared (month and day to 1, the others to 0), put
// together again by the kind of the format; a negative x keeps its sign when negativeEnable is on.
// None when x is no date of the years 1 to 9999 or the format leaves no valid date (no "y").
std::optional<double> NormalizeDateTime(double x, const QString& format, bool negativeEnable);

// The display text of a value: each field written with the names of `locale` ("/" and ":" are
// plain literals); a negative value shown as "-" and its amount when negativeEnable is on. Empty
// for a value that is no date of the years 1 to 9999.
QString DateTimeToText(double value, const QString& format, bool negativeEnable, const QLocale& locale);

// The month names a format's "mmm" and "mmmm" fields show: twelve names, January first. Short names
// drop the full stop some locales end them with, so that the text reads back.
QStringList ShortMonthNames(const QLocale& locale);
QStringList LongMonthNames(const QLocale& locale);

// The names a typed month is compared with: the ones above and then the locale's stand-alone forms
// (sets of twelve, January first); short names also as the first three letters of each long name
// (an empty entry where two months begin alike).
QStringList ReadableShortMonthNames(const QLocale& locale);
QStringList ReadableLongMonthNames(const QLocale& locale);
