#pragma once

#include "controls/TFormatType.h"
#include "platform/ResStrings.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// What the date-time edit reads a text with; the clock's date comes in here, so reading never
// looks at the real clock itself.
struct TDateTimeReadOptions
{
    QString format = QStringLiteral("dd/mm/yyyy hh:nn:ss,zzz");
    bool emptyEnabled = false;
    bool negativeEnable = false;
    bool shortInputEnable = true;
    int shortInputSkeepArgs = 1; // trailing fields short input may leave out; negative counts as 0
    // Today: the default of a left-out year, month or day, and the centre of two-digit years.
    QDate today;
    // Names a typed month is compared with, without regard to case: sets of twelve, January first
    // (DateTimeFormat.h gives those of a locale).
    QStringList shortMonthNames;
    QStringList longMonthNames;
};

// The outcome of reading a text.
struct TDateTimeReading
{
    enum class TOutcome
    {
        Value,  // `value` was read
        Empty,  // a blank text with empty values allowed
        Failed, // the text cannot be read: `message` says why
    };
    TOutcome outcome = TOutcome::Failed;
    double value = 0;
    // The text as it was read: trimmed, runs of blanks made one.
    QString text;
    // The failure's own message, and the string-table entry it came from; a literal for which the
    // text has no character left fails with an empty message and no entry.
    QString message;
    std::optional<ResStringId> messageId;
};

// Reads a text as the date-time edit does: from its right end backwards against the format, first
// in full, then (short input) leaving out up to shortInputSkeepArgs trailing fields, which take
// their defaults, down to none. The outcome of the last attempt is the result. Never throws.
TDateTimeReading TextToValue(const QString& text, const TDateTimeReadOptions& options);
