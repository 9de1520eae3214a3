/*
 * Keeps a number and its text in step. Typing only raises FTextWasChangedByKeyboard; ApplyText
 * does the reading later, when a key, a focus or mouse event or a getter asks for it. A value set
 * by code is normalised and may throw, while one from the user goes through SetValueByUser, which
 * turns the exception into a message. Both end in SetValueInternal, which writes the text, stores
 * the value and emits OnChange. FSettingText tells the field's own writes from typing, and
 * FApplying stops a reading from starting inside another.
 */
#include "controls/TDateTimeEdit.h"

#include "controls/DateTimeFormat.h"
#include "controls/EDateTimeError.h"
#include "controls/TDateTimeEditRule.h"
#include "controls/TDateTimeReader.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>

// Value, text and reading. The calendar window: TDateTimeEditCalendar.cpp.

TDateTimeEdit::TDateTimeEdit(QWidget* parent) : TCustomBtnEdit(parent)
{
    RegisterDateTimeEditRule();
    // textChanged also fires for setText, so the flag is what separates typing from the field's
    // own writes.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!FSettingText)
            FTextWasChangedByKeyboard = true;
    });
    SetFormat(QStringLiteral("dd/mm/yyyy hh:nn:ss,zzz"));
}

TDateTimeEdit::~TDateTimeEdit()
{
    // The pointer is null when no window is open, and deleting null does nothing.
    delete FdForm; // owned by the field, but a window of its own
}

double TDateTimeEdit::value()
{
    if (FTextWasChangedByKeyboard)
        ApplyText();
    return FValue;
}

void TDateTimeEdit::SetValue(double x)
{
    SetValueInternal(false, NormalizeValue(x));
}

QString TDateTimeEdit::Text()
{
    if (FTextWasChangedByKeyboard)
        ApplyText();
    return text();
}

void TDateTimeEdit::SetText(const QString& t)
{
    {
        const QScopedValueRollback settingText(FSettingText, true);
        setText(t);
    }
    // Called directly, because the guarded setText does not mark the text as typed.
    ApplyText();
}

void TDateTimeEdit::SetFormat(const QString& f)
{
    FFormat = f;
    FFormatType = FormatTypeOf(f);
    // Uses FValue, not value(): typed text not yet read is replaced, not read by the new format.
    // The format is already stored at this point and stays so if the value is refused.
    SetValue(FValue);
}

void TDateTimeEdit::SetIsEmptyValue(bool b)
{
    if (b && FEmptyEnabled)
        SetValueInternal(true, 0);
    else
        FIsEmptyValue = false;
}

QString TDateTimeEdit::ValueToStr(double value) const
{
    return DateTimeToText(value, FFormat, FNegativeEnable, QLocale::system());
}

double TDateTimeEdit::StrToValue(const QString& st)
{
    // Zero comes from two places: the fallback after a failed reading, and value_or for an empty
    // text, which shows no message.
    return TextToValue(st, 0).value_or(0);
}

double TDateTimeEdit::NormalizeValue(double x) const
{
    const std::optional<double> normalized = NormalizeDateTime(x, FFormat, FNegativeEnable);
    if (!normalized)
        throw EDateTimeError(LoadResString(rsInvalidDate));
    return *normalized;
}

TDateTimeReadOptions TDateTimeEdit::ReadOptions() const
{
    TDateTimeReadOptions options;
    options.format = FFormat;
    options.emptyEnabled = FEmptyEnabled;
    options.negativeEnable = FNegativeEnable;
    options.shortInputEnable = FShortInputEnable;
    options.shortInputSkeepArgs = FShortInputSkeepArgs;
    options.today = Today();
    options.shortMonthNames = ReadableShortMonthNames(locale());
    options.longMonthNames = ReadableLongMonthNames(locale());
    return options;
}

void TDateTimeEdit::SetValueInternal(bool empty, double value)
{
    {
        const QScopedValueRollback settingText(FSettingText, true);
        setText(empty ? QString() : ValueToStr(value));
    }
    // Taken back from the field, since QLineEdit may alter or cut what it is given, for example at
    // its maximum length.
    FShownText = text();
    // The text shows the value now, whatever was typed before.
    FTextWasChangedByKeyboard = false;
    // Compared before the members are overwritten; afterwards there would be no difference left to
    // find.
    const bool changed = value != FValue || empty != FIsEmptyValue;
    FValue = value;
    FPrevValue = value;
    FIsEmptyValue = empty;
    // Emitted last, so that a handler asking for the value or the text gets the new state and
    // starts no reading.
    if (changed)
        emit OnChange(QPrivateSignal());
}

void TDateTimeEdit::ApplyText()
{
    // A message shown while reading may move the mouse or the focus away: that reads nothing more.
    if (FApplying)
        return;
    const QScopedValueRollback applying(FApplying, true);
    // Cleared before reading, so that value() called while a message is showing returns the stored
    // value.
    FTextWasChangedByKeyboard = false;
    const TDateTimeReading reading = ::TextToValue(text(), ReadOptions());
    switch (reading.outcome) {
    case TDateTimeReading::TOutcome::Value:
        // A text can be read and still give a value that normalising refuses, so this path needs
        // the catching version.
        SetValueByUser(reading.value, reading.text);
        break;
    case TDateTimeReading::TOutcome::Empty:
        SetIsEmptyValue(true);
        break;
    case TDateTimeReading::TOutcome::Failed:
        ShowReadError(reading.text, reading.message);
        // Writes the last value without normalising it again, so this step cannot throw
        // EDateTimeError.
        SetValueInternal(false, FPrevValue);
        break;
    }
}

std::optional<double> TDateTimeEdit::TextToValue(const QString& text, double fallback)
{
    // The leading :: picks the free function; the member of the same name would hide it.
    const TDateTimeReading reading = ::TextToValue(text, ReadOptions());
    switch (reading.outcome) {
    case TDateTimeReading::TOutcome::Value:
        return reading.value;
    case TDateTimeReading::TOutcome::Empty:
        return std::nullopt;
    case TDateTimeReading::TOutcome::Failed:
        break;
    }
    ShowReadError(reading.text, reading.message);
    return fallback;
}

void TDateTimeEdit::SetValueByUser(double x, const QString& text)
{
    try {
        // Normalising comes before any change to the field, so a throw leaves value and text as
        // they were.
        SetValue(x);
    } catch (const EDateTimeError& error) {
        ShowReadError(text, error.Message());
        // The last valid value as it was shown, even where the format no longer holds it.
        SetValueInternal(false, FPrevValue);
    }
}

void TDateTimeEdit::ShowReadError(const QString& text, const QString& message)
{
    IUserPrompts::Current().ShowMessage(nullptr, IUserPrompts::TKind::Error, LoadResString(rsDateError),
                                        FormatText(LoadResString(rsNotValidUsePrevious), {text, message}));
}

void TDateTimeEdit::ButtonClick()
{
    // Emits OnBtnClick first, so listeners run before the calendar opens.
    TCustomBtnEdit::ButtonClick();
    OpenCalendar();
}

void TDateTimeEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Reads even a text that was not edited, unlike leaving the field. The base class is
        // skipped, so returnPressed is not emitted, and the accepted event does not reach a parent
        // dialog's default button.
        ApplyText();
        event->accept();
        return;
    case Qt::Key_Escape:
        // The format may have changed since this value was stored, so it is normalised again, and
        // a refusal ends as a message.
        SetValueByUser(FPrevValue, text());
        event->accept();
        return;
    default:
        TCustomBtnEdit::keyPressEvent(event);
    }
}

// Reads the text when it is not the one the value wrote: a text the value wrote may not hold it
// whole (a two-digit year reads back in this century), and reading it would move the value.
void TDateTimeEdit::ApplyEditedText()
{
    if (text() != FShownText)
        ApplyText();
}

void TDateTimeEdit::focusOutEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        ApplyEditedText();
    TCustomBtnEdit::focusOutEvent(event);
}

void TDateTimeEdit::leaveEvent(QEvent* event)
{
    // Also read before the signal, so a listener sees the value of what was typed.
    ApplyEditedText();
    emit OnMouseLeave(QPrivateSignal());
    TCustomBtnEdit::leaveEvent(event);
}
