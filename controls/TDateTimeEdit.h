#pragma once

#include "controls/TCustomBtnEdit.h"
#include "controls/TFormatType.h"

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;
struct TDateTimeReadOptions;

// A field holding a date, a time, both, or a duration, as a date-time double
// (platform/DateTimeValue.h). It shows the value through its format (DateTimeFormat.h) and reads
// typed text back through the same format, tolerantly: trailing fields may be left out and take
// defaults from today (short input). Text that cannot be read is answered with a message and the
// last valid value. The button opens a calendar to pick a date from.
//
// The text is read when Enter is pressed, when the field loses the focus, when the mouse leaves it,
// when the value or the text is asked for after typing, and when `Text` is set. Escape returns to
// the last valid value.
class TDateTimeEdit final : public TCustomBtnEdit
{
    Q_OBJECT
    // In the order a form sets them: the format and the options before the value.
    Q_PROPERTY(QString Format READ Format WRITE SetFormat)
    Q_PROPERTY(bool EmptyEnabled READ EmptyEnabled WRITE SetEmptyEnabled)
    Q_PROPERTY(bool NegativeEnable READ NegativeEnable WRITE SetNegativeEnable)
    Q_PROPERTY(int ShortInputSkeepArgs READ ShortInputSkeepArgs WRITE SetShortInputSkeepArgs)
    Q_PROPERTY(bool ShortInputEnable READ ShortInputEnable WRITE SetShortInputEnable)
    Q_PROPERTY(double value READ value WRITE SetValue)
    Q_PROPERTY(double ValueAsDouble READ ValueAsDouble WRITE SetValueAsDouble)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool IsEmptyValue READ IsEmptyValue WRITE SetIsEmptyValue)

public:
    // Today's date as the field sees it: the defaults of short input and the calendar's start.
    using TClock = std::function<QDate()>;

    explicit TDateTimeEdit(QWidget* parent = nullptr);
    ~TDateTimeEdit() override;

    // The value, read from the text first when it was typed into.
    double value();
    // Normalises x by the format (NormalizeValue) and shows it. Throws EDateTimeError when x is no
    // value the format can hold.
    void SetValue(double x);
    // SetValue for a value from outside the field (a stored record): one the format cannot hold is
    // answered as a text that cannot be read is, with the message naming `shownAs`, and the field
    // keeps its last valid value. Nothing is thrown.
    void SetStoredValue(double x, const QString& shownAs) { SetValueByUser(x, shownAs); }
    double ValueAsDouble() { return value(); }
    void SetValueAsDouble(double x) { SetValue(x); }

    // The field's text, read into the value first when it was typed into.
    QString Text();
    // Puts t into the field and reads it.
    void SetText(const QString& t);

    // Setting a format shows the value again, normalised by it (and may throw as SetValue does).
    const QString& Format() const { return FFormat; }
    void SetFormat(const QString& f);
    TFormatType FormatType() const { return FFormatType; }

    // Whether the field is empty. Setting true empties it (value 0) only when EmptyEnabled is on;
    // setting false only clears the flag.
    bool IsEmptyValue() const { return FIsEmptyValue; }
    void SetIsEmptyValue(bool b);
    bool EmptyEnabled() const { return FEmptyEnabled; }
    void SetEmptyEnabled(bool b) { FEmptyEnabled = b; }
    bool NegativeEnable() const { return FNegativeEnable; }
    void SetNegativeEnable(bool b) { FNegativeEnable = b; }
    // How many trailing fields short input may leave out; negative numbers count as 0.
    int ShortInputSkeepArgs() const { return FShortInputSkeepArgs; }
    void SetShortInputSkeepArgs(int k) { FShortInputSkeepArgs = std::max(k, 0); }
    bool ShortInputEnable() const { return FShortInputEnable; }
    void SetShortInputEnable(bool b) { FShortInputEnable = b; }

    void SetClock(TClock clock) { FClock = std::move(clock); }
    QDate Today() const { return FClock(); }

    // The display text of a value.
    QString ValueToStr(double value) const;
    // The value of a text as the field would read it (0 to fall back on, also for a blank text
    // with EmptyEnabled); a text that cannot be read is answered with the message.
    double StrToValue(const QString& st);
    // x with what the format does not show cleared; throws EDateTimeError when that leaves no valid
    // value (a date format without "y").
    double NormalizeValue(double x) const;
    // What reading a text goes by: the format, the options, today and the locale's month names.
    TDateTimeReadOptions ReadOptions() const;

    // Opens the calendar window, or brings it back when it is open. It is modal and centred over
    // the field's window; a double click on a date takes it and closes the window.
    void OpenCalendar();
    // The open calendar window, or null.
    QDialog* CalendarWindow() const { return FdForm; }

    void ButtonClick() override;

signals:
    // The value or the emptiness changed.
    void OnChange(QPrivateSignal);
    void OnMouseLeave(QPrivateSignal);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Shows the value (or nothing when empty) and keeps it as the last valid value; emits OnChange
    // when the value or the emptiness changed.
    void SetValueInternal(bool empty, double value);
    // Reads the field's text into the value.
    void ApplyText();
    void ApplyEditedText();
    // The value of a text, none for an empty one; a text that cannot be read shows the message
    // and gives `fallback`.
    std::optional<double> TextToValue(const QString& text, double fallback);
    // SetValue for what the user did: a value the format cannot hold ends as the message, with the
    // last valid value back.
    void SetValueByUser(double x, const QString& text);
    void ShowReadError(const QString& text, const QString& message);
    // The calendar window's parts (TDateTimeEditCalendar.cpp).
    void StepCalendarMonth(int months);
    void ShowCalendarTitle(int year, int month);
    void PickCalendarDate(QDate date);

    bool FTextWasChangedByKeyboard = false;
    QString FShownText; // the text as the value last wrote it
    QLabel* FPanel = nullptr;
    QPushButton* FBtnPrev = nullptr;
    QPushButton* FBtnNext = nullptr;
    QCalendarWidget* FCalendar = nullptr;
    QPointer<QDialog> FdForm; // freed when closed
    double FPrevValue = 0;
    double FValue = 0;
    QString FFormat;
    bool FIsEmptyValue = false;
    bool FEmptyEnabled = false;
    bool FNegativeEnable = false;
    TFormatType FFormatType = TFormatType::fmt_Time;
    int FShortInputSkeepArgs = 1;
    bool FShortInputEnable = true;
    TClock FClock = [] { return QDate::currentDate(); };
    bool FSettingText = false; // the field changes its own text: not typing
    bool FApplying = false;    // the text is being read (a message may be showing)
};
