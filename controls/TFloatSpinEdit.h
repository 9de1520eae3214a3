#pragma once

#include "controls/TUnitCalculator.h"

#include <QLineEdit>

class TSpinButton;

// A one-line numeric entry field with up/down arrow buttons at its right edge. The value is held
// in base units; the text shows it in the current unit, followed by a blank and the unit's name.
// The text is the truth: reading `value` reads the text (without clamping or rounding), and so
// may change the current unit; setting a value, and leaving the field, clamp, round and rewrite
// the text. Typed characters are filtered so that only a number within the digit limits and the
// limits' sign can be typed; refused characters beep. Pasted text is not filtered (so a unit can
// be pasted) and is read when the field is left. With EditorEnabled off, or read-only, no paste or
// cut changes the text, whichever way it comes (keys, menus, the edit's paste() and cut() slots).
class TFloatSpinEdit final : public QLineEdit
{
    Q_OBJECT
    // In the order a form sets them, so that the limits are in place before the value.
    Q_PROPERTY(bool ButtonsVisible READ ButtonsVisible WRITE SetButtonsVisible)
    Q_PROPERTY(double DefValue READ DefValue WRITE SetDefValue)
    Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE SetEditorEnabled)
    Q_PROPERTY(double Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
    Q_PROPERTY(QString unites READ unites WRITE SetUnites)
    Q_PROPERTY(int Digits READ Digits WRITE SetDigits)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(double value READ value WRITE SetValue)
    Q_PROPERTY(double UnitValue READ UnitValue WRITE SetUnitValue)
    Q_PROPERTY(int CurrentUnit READ CurrentUnit WRITE SetCurrentUnit)
    Q_PROPERTY(int DefaultUnit READ DefaultUnit WRITE SetDefaultUnit)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)

public:
    explicit TFloatSpinEdit(QWidget* parent = nullptr);
    ~TFloatSpinEdit() override;

    // The value in base units, read from the text; FDefValue when the text holds no number.
    double value();
    // Clamps and rounds x, keeps it as the value and writes it into the text.
    void SetValue(double x);

    // The value in the unit shown.
    double UnitValue();
    void SetUnitValue(double x);

    double DefValue() const { return FDefValue; }
    void SetDefValue(double x) { FDefValue = x; }
    // Equal limits mean no limits. Setting a limit does not touch the text.
    double MinValue() const { return FMinValue; }
    void SetMinValue(double x) { FMinValue = x; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double x) { FMaxValue = x; }
    // Step of the arrow keys and buttons, in the unit shown.
    double Increment() const { return FIncrement; }
    void SetIncrement(double x) { FIncrement = x; }
    // Values are rounded to multiples of 10^Precision: -2 keeps two decimals.
    int Precision() const { return FPrecision; }
    void SetPrecision(int p);
    // Most characters typed without a decimal separator (a sign not counted).
    int Digits() const { return FDigits; }
    void SetDigits(int n) { FDigits = n; }
    // Whether Backspace, paste and cut are allowed.
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool b) { FEditorEnabled = b; }
    bool ButtonsVisible() const { return FButtonsVisible; }
    void SetButtonsVisible(bool b);
    // Whether entering the field by keyboard or code selects the whole text.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool b) { FAutoSelect = b; }

    // The unit list as units text (see TUnitCalculator), as last normalised.
    QString unites() const { return Funites; }
    void SetUnites(const QString& text);
    // Index of the unit shown, -1 for none. Values outside -1..Count-1 are ignored.
    int CurrentUnit() const { return FCurrentUnit; }
    void SetCurrentUnit(int u);
    // Unit assumed for a number typed without a known unit, -1 for none. Values outside
    // -1..Count-1 are ignored; a default unit left beyond a shortened list counts as none.
    int DefaultUnit() const { return FDefaultUnit; }
    void SetDefaultUnit(int u);
    const TUnitCalculator& UnitList() const { return FUnitList; }

    TSpinButton* Button() const { return FButton; }

    // x rounded so that it shows in the current unit as a multiple of 10^Precision (ties to even),
    // or the limit it passes, unrounded.
    double ClampValue(double x) const;
    // Reads value and current unit from `t`: a number, then optionally a unit name. A bare number
    // or an unknown name is read in the default unit; no number gives FDefValue and keeps the unit.
    void ParseText(const QString& t);

    virtual void StepUp();
    virtual void StepDown();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The audible answer to a refused key.
    static void Beep();
    QChar DecimalSeparator() const;
    int EffectiveDefaultUnit() const;
    bool CanPasteOrCut() const;
    // Whether the text may become `input`: always from the user's own input and from setText;
    // from an edit outside them (a paste or cut called by the program) only where CanPasteOrCut.
    bool ChangeAllowed(const QString& input) const;
    // Selection start, or the cursor when nothing is selected.
    int CaretPosition() const;
    // Applies the digit rules; may first clear a leading zero. True when the digit may be typed.
    bool AcceptDigit(QChar digit);
    void TypeCharacter(QKeyEvent* event, QChar c);
    void FitEditRect();
    void PlaceButtons();
    int MinimumHeight() const;

    double FDefValue = 0;
    double FMinValue = 0;
    double FMaxValue = 0;
    double FIncrement = 1;
    TSpinButton* FButton = nullptr; // child of the field
    bool FEditorEnabled = true;
    QString Funites;
    int FCurrentUnit = -1;
    int FPrecision = -2;
    double FValue = 0; // base units; refreshed whenever the text is read
    int FDefaultUnit = -1;
    int FDigits = 2;
    TUnitCalculator FUnitList;
    bool FButtonsVisible = true;
    bool FAutoSelect = true;
    int FUserInput = 0; // depth of the input events being handled
    QString FShownText; // the text as last changed
};
