#pragma once

#include <QLocale>
#include <QString>

// ffmpeg's times ("00:01:30", two-digit hours 0 to 23, minutes and seconds) in whole seconds;
// 0 for a text that does not read as such a time.
qint64 ReadClockText(const QString& text);

// A time as ffmpeg reads one ("[-][HH:]MM:SS[.m...]" or "[-]S+[.m...][s|ms|us]") in seconds;
// `ok` false for a text of another form.
double ReadFfmpegTime(const QString& text, bool* ok);

// The user's long time format turned into a format for durations: hours (0 to 23, as a time of
// day), minutes and seconds, without the time zone or the AM/PM marker.
QString DurationFormat(const QLocale& locale);

// `seconds` (whole days left out, negative taken as 0) in DurationFormat(locale).
QString FormatDuration(qint64 seconds, const QLocale& locale = QLocale());
// The same with DurationFormat(locale) worked out beforehand.
QString FormatDuration(qint64 seconds, const QLocale& locale, const QString& format);
