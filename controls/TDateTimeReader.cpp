#include "controls/TDateTimeReader.h"

#include "controls/DateTimeFormat.h"
#include "platform/DateTimeValue.h"
#include "platform/TextFormat.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

bool IsFieldLetter(QChar c)
{
    return QStringView(u"ymdhnszq").contains(c);
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A letter of a name: any character from "@" up (digits, blanks and punctuation end a name).
bool IsNameCharacter(QChar c)
{
    return c.unicode() >= 64;
}

QString Collapsed(const QString& text)
{
    QString trimmed = text;
    qsizetype start = 0;
    qsizetype end = trimmed.size();
    while (start < end && trimmed[start].unicode() <= 32)
        ++start;
    while (end > start && trimmed[end - 1].unicode() <= 32)
        --end;
    trimmed = trimmed.mid(start, end - start);
    QString result;
    result.reserve(trimmed.size());
    for (QChar c : trimmed) {
        if (c == u' ' && result.endsWith(u' '))
            continue;
        result += c;
    }
    return result;
}

int FieldCount(const QString& format)
{
    int count = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (IsFieldLetter(format[i]) && (i == 0 || format[i - 1] != format[i]))
            ++count;
    }
    return count;
}

// One attempt at reading the text: the state of the walk from the right.
class TAttempt final
{
public:
    TAttempt(const QString& t, const TDateTimeReadOptions& options, int skip, bool shortInput)
        : Ft(t), FOptions(options), FSkip(skip), FShortInput(shortInput), FTextPos(t.size())
    {
    }

    // True with `value` set, or false with the failure in Message() / MessageId().
    bool Read(double* value);

    const QString& Message() const { return FMessage; }
    std::optional<ResStringId> MessageId() const { return FMessageId; }

private:
    const QString& Ft;
    const TDateTimeReadOptions& FOptions;
    const int FSkip;
    const bool FShortInput;
    qsizetype FTextPos;
    int FFieldsDone = 0;
    QString FMessage;
    std::optional<ResStringId> FMessageId;

    TDateTimeParts FParts; // what the format has no field for keeps its starting value
    int FDays = 0;

    bool Fail(ResStringId id, const QStringList& args)
    {
        FMessageId = id;
        FMessage = FormatText(LoadResString(id), args);
        return false;
    }
    bool FailAtTextPos() // the character before the text position is not what the format wants
    {
        return Fail(rsInvalidCharacter, {QString(Ft[FTextPos - 1]), QString::number(FTextPos)});
    }
    bool InSkippedTail() const { return FFieldsDone <= FSkip; }

    bool ReadLiteral(QChar literal);
    bool ReadField(QChar letter, qsizetype run);
    bool ReadDigits(int least, int most, ResStringId name, int byDefault, int* number);
    bool ReadLetters(int least, int most, ResStringId name, QString* letters);
    bool ReadYear(qsizetype run);
    bool ReadMonth(qsizetype run);
    bool Unsupported(ResStringId name) { return Fail(rsUnsupportedFormat, {LoadResString(name)}); }
    bool Compose(bool negative, double* value);
};

bool TAttempt::Read(double* value)
{
    const QString& format = FOptions.format;
    qsizetype formatPos = format.size();
    while (formatPos > 0) {
        const QChar c = format[formatPos - 1];
        if (IsFieldLetter(c)) {
            qsizetype start = formatPos - 1;
            while (start > 0 && format[start - 1] == c)
                --start;
            const qsizetype run = formatPos - start;
            formatPos = start;
            ++FFieldsDone;
            if (!ReadField(c, run))
                return false;
        } else {
            --formatPos;
            if (!ReadLiteral(c))
                return false;
        }
    }
    bool negative = false;
    if (FOptions.negativeEnable && FTextPos > 0 && Ft[FTextPos - 1] == u'-') {
        negative = true;
        --FTextPos;
    }
    if (FTextPos > 0)
        return FailAtTextPos();
    return Compose(negative, value);
}

bool TAttempt::ReadLiteral(QChar literal)
{
    // A literal of a left-out tail is left out with it. In an attempt that leaves nothing out there
    // is no such tail: a literal after the last field is matched like any other, so that a text
    // the edit wrote reads back.
    if (FSkip > 0 && InSkippedTail())
        return true;
    if (FTextPos > 0) {
        if (Ft[FTextPos - 1] != literal)
            return FailAtTextPos();
        --FTextPos;
        return true;
    }
    if (FShortInput)
        return true;
    FMessageId.reset();
    FMessage.clear();
    return false;
}

bool TAttempt::ReadField(QChar letter, qsizetype run)
{
    const bool one = run == 1;
    switch (letter.unicode()) {
    case u'y':
        return ReadYear(run);
    case u'm':
        return ReadMonth(run);
    case u'd':
        if (run > 2)
            return Unsupported(rsDay);
        return ReadDigits(one ? 1 : 2, 2, rsDay, FOptions.today.day(), &FParts.day);
    case u'h':
        if (run > 2)
            return Unsupported(rsHour);
        return ReadDigits(one ? 1 : 2, 2, rsHour, 0, &FParts.hour);
    case u'n':
        if (run > 2)
            return Unsupported(rsMinute);
        return ReadDigits(one ? 1 : 2, 2, rsMinute, 0, &FParts.minute);
    case u's':
        if (run > 2)
            return Unsupported(rsSecond);
        return ReadDigits(one ? 1 : 2, 2, rsSecond, 0, &FParts.second);
    case u'z':
        if (run != 1 && run != 3)
            return Unsupported(rsMicrosecond);
        return ReadDigits(one ? 1 : 3, 3, rsMicrosecond, 0, &FParts.millisecond);
    case u'q':
        if (run > 1)
            return Unsupported(rsDay);
        return ReadDigits(1, 5, rsDay, 0, &FDays);
    }
    return true;
}

bool TAttempt::ReadDigits(int least, int most, ResStringId name, int byDefault, int* number)
{
    if (InSkippedTail()) {
        *number = byDefault;
        return true;
    }
    // Digits are counted from the right: the first one read is the units. A run longer than `most`
    // fails anyway, so only its value up to the limit of an int matters.
    qint64 value = 0;
    qint64 weight = 1;
    int count = 0;
    while (FTextPos > 0 && IsDigit(Ft[FTextPos - 1])) {
        const int digit = Ft[FTextPos - 1].unicode() - u'0';
        // A field of one letter takes no leading zero as its last digit ("d" reads 5 and 25, not 05).
        if (least != most && count == most - 1 && digit == 0)
            break;
        if (weight <= std::numeric_limits<int>::max()) {
            value += digit * weight;
            weight *= 10;
        } else if (digit != 0) {
            value = std::numeric_limits<int>::max();
        }
        ++count;
        --FTextPos;
    }
    value = std::min<qint64>(value, std::numeric_limits<int>::max());
    if (count < least) {
        if (FShortInput) {
            *number = count == 0 ? byDefault : static_cast<int>(value);
            return true;
        }
        if (count == 0 && FTextPos > 0)
            return FailAtTextPos();
        // Some digits, or the text used up before the field.
        return Fail(rsNotEnoughDigits, {LoadResString(name)});
    }
    if (count > most)
        return Fail(rsTooManyDigits, {LoadResString(name)});
    *number = static_cast<int>(value);
    return true;
}

bool TAttempt::ReadLetters(int least, int most, ResStringId name, QString* letters)
{
    qsizetype start = FTextPos;
    while (start > 0 && IsNameCharacter(Ft[start - 1]))
        --start;
    *letters = Ft.mid(start, FTextPos - start);
    FTextPos = start;
    if (letters->size() < least)
        return Fail(rsNotEnoughCharacters, {LoadResString(name)});
    if (letters->size() > most)
        return Fail(rsTooManyCharacters, {LoadResString(name)});
    return true;
}

bool TAttempt::ReadYear(qsizetype run)
{
    const int digits = run == 1 ? 2 : static_cast<int>(std::min<qsizetype>(run, 1000));
    const bool fromText = !InSkippedTail();
    int year = 0;
    if (!ReadDigits(digits, digits, rsYear, FOptions.today.year(), &year))
        return false;
    if (digits == 2 && fromText) {
        // The century that brings the year within 50 years of today, the earlier of two.
        const int earliest = FOptions.today.year() - 50;
        year = earliest + ((year - earliest) % 100 + 100) % 100;
    }
    FParts.year = year;
    return true;
}

bool TAttempt::ReadMonth(qsizetype run)
{
    if (run <= 2)
        return ReadDigits(static_cast<int>(run), 2, rsMonth, FOptions.today.month(), &FParts.month);
    if (run > 4)
        return true;
    const QStringList& names = run == 3 ? FOptions.shortMonthNames : FOptions.longMonthNames;
    int longest = 3;
    for (const QString& name : names)
        longest = std::max(longest, static_cast<int>(name.size()));
    QString letters;
    if (!ReadLetters(3, run == 3 ? longest : std::max(15, longest), rsMonth, &letters))
        return false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(letters, Qt::CaseInsensitive) == 0) {
            FParts.month = static_cast<int>(i % 12) + 1;
            return true;
        }
    }
    return Fail(rsInvalidValue, {LoadResString(rsMonth)});
}

bool TAttempt::Compose(bool negative, double* value)
{
    const TFormatType kind = FormatTypeOf(FOptions.format);
    const std::optional<double> time =
        EncodeTime(FParts.hour, FParts.minute, FParts.second, FParts.millisecond);
    if (kind != TFormatType::fmt_Date && !time)
        return Fail(rsInvalidTime, {});
    const double sign = negative ? -1 : 1;
    if (kind == TFormatType::fmt_Time) {
        *value = sign * *time;
        return true;
    }
    if (kind == TFormatType::fmt_DeltaTime) {
        *value = sign * (FDays + *time);
        return true;
    }
    // A date reads a sign but does not apply it.
    const std::optional<double> date = EncodeDate(FParts.year, FParts.month, FParts.day);
    if (!date)
        return Fail(rsInvalidDate, {});
    *value = kind == TFormatType::fmt_Date ? *date : ComposeDateTime(*date, *time);
    return true;
}

} // namespace

TDateTimeReading TextToValue(const QString& text, const TDateTimeReadOptions& options)
{
    TDateTimeReading reading;
    reading.text = Collapsed(text);
    if (reading.text.isEmpty() && options.emptyEnabled) {
        reading.outcome = TDateTimeReading::TOutcome::Empty;
        return reading;
    }
    // Attempts that leave out more fields than the format has all read alike.
    const int mostSkipped = std::min(std::max(options.shortInputSkeepArgs, 0), FieldCount(options.format));
    std::vector<std::pair<int, bool>> attempts = {{0, false}}; // (skip, short input)
    if (options.shortInputEnable) {
        for (int skip = mostSkipped; skip >= 0; --skip)
            attempts.emplace_back(skip, true);
    }
    for (const auto& [skip, shortInput] : attempts) {
        TAttempt attempt(reading.text, options, skip, shortInput);
        double value = 0;
        if (attempt.Read(&value)) {
            reading.outcome = TDateTimeReading::TOutcome::Value;
            reading.value = value;
            return reading;
        }
        reading.message = attempt.Message();
        reading.messageId = attempt.MessageId();
    }
    reading.outcome = TDateTimeReading::TOutcome::Failed;
    return reading;
}
