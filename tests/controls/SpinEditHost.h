#pragma once

#include "controls/TFloatSpinEdit.h"
#include "tests/RecordingPrompts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

// How a test sets up the field.
enum class Setup
{
    AsConstructed, // no limits, two decimals, two digits
    BitRate,       // the video bit rate of the options window
    TwoDecimals,   // limits -10 and 10, two decimals, four digits
    WholeNumbers,  // no limits, Precision 0
    Hundreds,      // no limits, Precision 2
    LowerLimit,    // limits 0.333 and 10, two decimals
    Lengths,       // units mm and m, default unit m
    EditorDisabled,
    ReadOnly,
};
Q_DECLARE_METATYPE(Setup)

inline void Configure(TFloatSpinEdit& edit, Setup setup)
{
    switch (setup) {
    case Setup::AsConstructed:
        break;
    case Setup::BitRate: {
        // The settings stored with the options window's form, applied in the order a form sets them.
        const std::pair<const char*, QVariant> settings[] = {
            {"DefValue", 5000.0},  {"Increment", 100.0}, {"Precision", 0},  {"Digits", 5},
            {"MaxValue", 50000.0}, {"MinValue", 1000.0}, {"value", 5000.0}, {"UnitValue", 5000.0},
            {"CurrentUnit", -1},   {"DefaultUnit", -1},
        };
        for (const auto& [name, value] : settings)
            QVERIFY2(edit.setProperty(name, value), name);
        break;
    }
    case Setup::TwoDecimals:
        edit.SetMinValue(-10);
        edit.SetMaxValue(10);
        edit.SetDigits(4);
        break;
    case Setup::WholeNumbers:
        edit.SetPrecision(0);
        break;
    case Setup::Hundreds:
        edit.SetPrecision(2);
        break;
    case Setup::LowerLimit:
        edit.SetMinValue(0.333);
        edit.SetMaxValue(10);
        break;
    case Setup::Lengths:
        edit.SetUnites(QStringLiteral("mm|1000|1|m|1|1"));
        edit.SetDefaultUnit(1);
        break;
    case Setup::EditorDisabled:
        edit.SetEditorEnabled(false);
        break;
    case Setup::ReadOnly:
        edit.setReadOnly(true);
        break;
    }
}

// A shown, active window holding the field and a plain edit to move the focus to; the field's beeps
// are counted by the prompts.
class SpinEditHost : public QWidget
{
public:
    SpinEditHost() : edit(new TFloatSpinEdit(this)), other(new QLineEdit(this))
    {
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(edit);
        layout->addWidget(other);
    }

    bool Activate()
    {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
    void Leave() { other->setFocus(Qt::TabFocusReason); }

    RecordingPrompts prompts;
    TFloatSpinEdit* edit;
    QLineEdit* other;
};
