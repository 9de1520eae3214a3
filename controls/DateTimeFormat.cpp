/*
 * Interprets date and time format strings: it classifies them, drops the parts of a value that a
 * format does not show, writes values as text and lists month names for display and reading.
 * Values are split into parts, worked on field by field and, when normalizing, encoded again.
 * Where negative values are enabled, the sign is taken off before decoding and put back at the
 * end.
 */
#include "controls/DateTimeFormat.h"

#include "platform/DateTimeValue.h"

#include <QDate>

#include <cmath>

namespace {

bool IsFieldLetter(QChar c)
{
    return QStringView(u"ymdhnszq").contains(c);
}

// Pads with zeros but never cuts: 7 with two digits gives "07", while 2024 with two digits stays
// "2024".
QString Padded(qint64 number, int digits)
{
    return QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
}

// Drops one trailing full stop, so "Jan." becomes "Jan"; names without one pass unchanged.
QString WithoutFullStop(QString name)
{
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

// Always twelve names with January at index 0, which is why callers look up month - 1.
QStringList MonthNames(const QLocale& locale, QLocale::FormatType type, bool standalone)
{
    QStringList names;
    for (int month = 1; month <= 12; ++month) {
        const QString name =
            standalone ? locale.standaloneMonthName(month, type) : locale.monthName(month, type);
        names << (type == QLocale::ShortFormat ? WithoutFullStop(name) : name);
    }
    return names;
}

// One field of the display: a run of `run` letters `letter`.
QString FieldText(QChar letter, qsizetype run, const TDateTimeParts& parts, int dayOfWeek,
                  const QLocale& locale)
{
    const bool one = run == 1;
    switch (letter.unicode()) {
    case u'y':
        // One or two letters give the last two digits, so 2005 shows as "05"; longer runs give the
        // whole year, padded to the run's length.
        return run <= 2 ? Padded(parts.year % 100, 2) : Padded(parts.year, static_cast<int>(run));
    case u'm':
        if (run <= 2)
            return Padded(parts.month, one ? 1 : 2);
        if (run == 3)
            return ShortMonthNames(locale).at(parts.month - 1);
        // A run of five or more letters writes nothing.
        return run == 4 ? LongMonthNames(locale).at(parts.month - 1) : QString();
    case u'd':
        if (run <= 2)
            return Padded(parts.day, one ? 1 : 2);
        // QDate and QLocale both number the days from Monday = 1, so the number passes through
        // unchanged. Four or more letters give the long name.
        return locale.dayName(dayOfWeek, run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
    case u'h':
        return Padded(parts.hour, one ? 1 : 2);
    case u'n':
        return Padded(parts.minute, one ? 1 : 2);
    case u's':
        return Padded(parts.second, one ? 1 : 2);
    case u'z':
        return Padded(parts.millisecond, one ? 1 : 3);
    }
    return {};
}

} // namespace

TFormatType FormatTypeOf(const QString& format)
{
    const QString lower = format.toLower();
    // Must come first, because a duration format may also hold time or date letters.
    if (lower.contains(u'q'))
        return TFormatType::fmt_DeltaTime;
    if (!lower.contains(u'y') && !lower.contains(u'm') && !lower.contains(u'd'))
        return TFormatType::fmt_Time;
    // Minutes are "n", so "m" is always the month. Beside a date letter only "h" or "n" makes a
    // date and time; "s" or "z" alone still leaves a date.
    if (lower.contains(u'h') || lower.contains(u'n'))
        return TFormatType::fmt_DateTime;
    return TFormatType::fmt_Date;
}

// Reduces x to what the format can show. With "mm.yyyy", 17 May 2024 becomes 1 May 2024; with
// "hh:nn", 17:45:30 becomes 17:45:00. Gives nullopt when decoding fails or a part the result needs
// cannot be encoded.
std::optional<double> NormalizeDateTime(double x, const QString& format, bool negativeEnable)
{
    const bool negative = x < 0 && negativeEnable;
    std::optional<TDateTimeParts> decoded = DecodeDateTime(negative ? -x : x);
    if (!decoded)
        return std::nullopt;
    TDateTimeParts p = *decoded;
    const QString lower = format.toLower();
    // A duration keeps its date parts: they carry its days.
    const bool duration = lower.contains(u'q');
    // Each row points into p, so the loop edits the parts that are encoded below. Month and day
    // are cleared to 1, as neither has a zero.
    const struct
    {
        QChar letter;
        int* part;
        int cleared;
    } parts[] = {{u'y', &p.year, 0},   {u'm', &p.month, 1},  {u'd', &p.day, 1},        {u'h', &p.hour, 0},
                 {u'n', &p.minute, 0}, {u's', &p.second, 0}, {u'z', &p.millisecond, 0}};
    for (const auto& part : parts) {
        const bool datePart = part.letter == u'y' || part.letter == u'm' || part.letter == u'd';
        if (!(duration && datePart) && !lower.contains(part.letter))
            *part.part = part.cleared;
    }
    const std::optional<double> time = EncodeTime(p.hour, p.minute, p.second, p.millisecond);
    const TFormatType kind = FormatTypeOf(format);
    std::optional<double> result;
    if (kind == TFormatType::fmt_Time) {
        result = time;
    } else {
        // A plain date ignores the time; a date and time or a duration needs both halves.
        const std::optional<double> date = EncodeDate(p.year, p.month, p.day);
        if (date && kind == TFormatType::fmt_Date)
            result = date;
        else if (date && time)
            result = ComposeDateTime(*date, *time);
    }
    // With negatives enabled, -0.5 was decoded as 0.5, so the sign has to return here.
    if (result && negative)
        *result = -*result;
    return result;
}

// Walks the format once from left to right. A "q" gives the day count, a run of one field letter
// gives one field, and other characters are copied. For 9:05, "hh:nn" yields "09", ":" and "05". A
// value that cannot be decoded gives an empty text.
QString DateTimeToText(double value, const QString& format, bool negativeEnable, const QLocale& locale)
{
    const bool negative = value < 0 && negativeEnable;
    const double shown = negative ? -value : value;
    const std::optional<TDateTimeParts> parts = DecodeDateTime(shown);
    if (!parts)
        return {};
    const int dayOfWeek = QDate(parts->year, parts->month, parts->day).dayOfWeek();
    QString text = negative ? QStringLiteral("-") : QString();
    bool daysWritten = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'q') {
            // Only the first "q" stands for the days; any further one is a plain letter.
            text += daysWritten ? QString(c) : QString::number(SplitDateTime(std::fabs(value))->day);
            daysWritten = true;
            ++i;
            continue;
        }
        if (!IsFieldLetter(c)) {
            text += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        // A field ends where the letter changes, so "hhnn" is two fields without a separator.
        while (end < format.size() && format[end] == c)
            ++end;
        text += FieldText(c, end - i, *parts, dayOfWeek, locale);
        i = end;
    }
    return text;
}

QStringList ShortMonthNames(const QLocale& locale)
{
    return MonthNames(locale, QLocale::ShortFormat, false);
}

QStringList LongMonthNames(const QLocale& locale)
{
    return MonthNames(locale, QLocale::LongFormat, false);
}

// Returns four groups of twelve: short names, standalone short names, then the first three letters
// of the long and of the standalone long names. An entry's index modulo 12 is therefore its month,
// counted from 0: index 30 is July.
QStringList ReadableShortMonthNames(const QLocale& locale)
{
    QStringList names = ShortMonthNames(locale) + MonthNames(locale, QLocale::ShortFormat, true);
    // The usual abbreviation is the first three letters of the name, which some locales' own short
    // names are not ("февр.", "сент." for "фев", "сен"). A beginning that two months share (June
    // and July in some languages) names neither.
    for (const bool standalone : {false, true}) {
        QStringList firstThree;
        for (const QString& name : MonthNames(locale, QLocale::LongFormat, standalone))
            firstThree << name.left(3).toLower();
        for (const QString& beginning : QStringList(firstThree))
            names << (firstThree.count(beginning) == 1 ? beginning : QString());
    }
    return names;
}

QStringList ReadableLongMonthNames(const QLocale& locale)
{
    // Two groups of twelve, so here too the index modulo 12 gives the month.
    return LongMonthNames(locale) + MonthNames(locale, QLocale::LongFormat, true);
}
