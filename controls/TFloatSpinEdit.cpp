#include "controls/TFloatSpinEdit.h"

#include "controls/FloatText.h"
#include "controls/TFloatSpinEditRule.h"
#include "controls/TSpinButton.h"
#include "platform/IUserPrompts.h"

#include <QLocale>
#include <QValidator>

#include <functional>

namespace {

// Refuses the changes the field does not allow by giving back the text as it was; the line edit
// puts that text back before anyone sees the change (it cannot undo the edit of a read-only field).
class TChangeGuard final : public QValidator
{
public:
    TChangeGuard(std::function<QString(const QString&)> allowed, QObject* parent)
        : QValidator(parent), FAllowed(std::move(allowed))
    {
    }
    State validate(QString& input, int&) const override
    {
        input = FAllowed(input);
        return Acceptable;
    }

private:
    std::function<QString(const QString&)> FAllowed;
};

} // namespace

// Value, units and properties. Input handling and layout: TFloatSpinEditEvents.cpp.

TFloatSpinEdit::TFloatSpinEdit(QWidget* parent) : QLineEdit(parent), FButton(new TSpinButton(this))
{
    RegisterFloatSpinEditRule();
    connect(FButton, &TSpinButton::upClicked, this, &TFloatSpinEdit::StepUp);
    connect(FButton, &TSpinButton::downClicked, this, &TFloatSpinEdit::StepDown);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { FShownText = t; });
    setValidator(new TChangeGuard(
        [this](const QString& input) { return ChangeAllowed(input) ? input : FShownText; }, this));
    setText(QStringLiteral("0"));
    setMinimumHeight(MinimumHeight());
    FitEditRect();
    PlaceButtons();
}

TFloatSpinEdit::~TFloatSpinEdit() = default;

double TFloatSpinEdit::value()
{
    ParseText(text());
    return FValue;
}

void TFloatSpinEdit::SetValue(double x)
{
    FValue = ClampValue(x);
    const double shown = RoundToPowerOfTen(FUnitList.FromBase(FCurrentUnit, FValue), FPrecision);
    QString t = FloatToText(shown, DecimalSeparator());
    if (FCurrentUnit != -1)
        t += u' ' + FUnitList.UnitName(FCurrentUnit);
    setText(t);
}

double TFloatSpinEdit::UnitValue()
{
    ParseText(text());
    return FUnitList.FromBase(FCurrentUnit, FValue);
}

void TFloatSpinEdit::SetUnitValue(double x)
{
    SetValue(FUnitList.ToBase(FCurrentUnit, x));
}

void TFloatSpinEdit::SetPrecision(int p)
{
    if (p == FPrecision)
        return;
    FPrecision = p;
    SetValue(FValue);
}

void TFloatSpinEdit::SetButtonsVisible(bool b)
{
    FButtonsVisible = b;
    // A child shows only while its parent does, so this follows the field's own visibility.
    FButton->setVisible(b);
}

void TFloatSpinEdit::SetUnites(const QString& text)
{
    ParseText(this->text()); // under the old units
    FUnitList.SetUnitsText(text);
    Funites = FUnitList.UnitsText();
    if (FCurrentUnit >= FUnitList.Count())
        FCurrentUnit = -1;
    SetValue(FValue);
}

void TFloatSpinEdit::SetCurrentUnit(int u)
{
    if (u < -1 || u >= FUnitList.Count())
        return;
    ParseText(text());
    if (u == FCurrentUnit)
        return;
    FCurrentUnit = u;
    SetValue(FValue);
}

void TFloatSpinEdit::SetDefaultUnit(int u)
{
    if (u < -1 || u >= FUnitList.Count())
        return;
    ParseText(text());
    FDefaultUnit = u;
    if (FCurrentUnit == -1)
        FCurrentUnit = u;
    SetValue(FValue);
}

double TFloatSpinEdit::ClampValue(double x) const
{
    // Rounded as the number shown: metres shown in millimetres keep their millimetres, so that a
    // step or a typed value in a smaller unit is not rounded away in the base unit.
    const double shown = RoundToPowerOfTen(FUnitList.FromBase(FCurrentUnit, x), FPrecision);
    const double r = FUnitList.ToBase(FCurrentUnit, shown);
    if (FMaxValue == FMinValue)
        return r;
    // The limits themselves are kept exactly, even when they are no multiple of the precision.
    if (x < FMinValue)
        return FMinValue;
    if (x > FMaxValue)
        return FMaxValue;
    return r;
}

void TFloatSpinEdit::ParseText(const QString& t)
{
    FValue = FDefValue;
    const QChar separator = DecimalSeparator();
    const auto isNumberCharacter = [separator](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == separator;
    };
    qsizetype end = t.size();
    while (end > 0 && !isNumberCharacter(t[end - 1]))
        --end;
    if (end == 0)
        return;
    // The number part runs to its last number character, so exponent letters stay in it.
    double number = 0;
    if (!TextToFloat(t.left(end), separator, &number))
        return;
    FCurrentUnit = FUnitList.IndexOf(t.mid(end).trimmed());
    if (FCurrentUnit == -1)
        FCurrentUnit = EffectiveDefaultUnit();
    FValue = FUnitList.ToBase(FCurrentUnit, number);
}

void TFloatSpinEdit::StepUp()
{
    if (isReadOnly()) {
        Beep();
        return;
    }
    SetUnitValue(UnitValue() + FIncrement);
}

void TFloatSpinEdit::StepDown()
{
    if (isReadOnly()) {
        Beep();
        return;
    }
    SetUnitValue(UnitValue() - FIncrement);
}

void TFloatSpinEdit::Beep()
{
    IUserPrompts::Current().Beep();
}

QChar TFloatSpinEdit::DecimalSeparator() const
{
    // Every locale Qt knows has a one-character separator; a longer one falls back to the point.
    const QString separator = locale().decimalPoint();
    return separator.size() == 1 ? separator.front() : QChar(u'.');
}

int TFloatSpinEdit::EffectiveDefaultUnit() const
{
    return FDefaultUnit < FUnitList.Count() ? FDefaultUnit : -1;
}
