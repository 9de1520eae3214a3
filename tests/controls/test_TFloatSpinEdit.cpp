/*
 * Checks how the float spin edit turns a double into text and text back into a double. SetValue()
 * rounds and clamps before it writes the text, whereas setText() followed by value() only reads
 * the number and its unit. Configure() prepares a field for the chosen Setup, and each test or
 * data row works on a field of its own, so nothing carries over between them. QtTest calls a
 * function ending in _data first and then runs its partner once per row. The last test follows one
 * field through focus, typing, leaving and stepping.
 */
#include "SpinEditHost.h"

#include <QSignalSpy>
#include <QTest>

// Values, rounding, limits and units of the float spin edit; typing and the other input: see
// test_TFloatSpinEditInput.cpp.
class TestFloatSpinEdit : public QObject
{
    Q_OBJECT
private slots:
    void asConstructed();
    void setValue_data();
    void setValue();
    void reading_data();
    void reading();
    void switchingUnits();
    void unitListReplaced();
    void zeroFactorUnits();
    void decimalSeparatorFollowsLocale();
    void bitRateField();
};

// Pins the defaults that the AsConstructed rows build on: a precision of -2 means two decimals,
// and a unit index of -1 means no unit.
void TestFloatSpinEdit::asConstructed()
{
    TFloatSpinEdit edit;
    QCOMPARE(edit.text(), QStringLiteral("0"));
    QCOMPARE(edit.value(), 0.0);
    QCOMPARE(edit.Precision(), -2);
    QCOMPARE(edit.Digits(), 2);
    QCOMPARE(edit.Increment(), 1.0);
    QCOMPARE(edit.CurrentUnit(), -1);
    QCOMPARE(edit.DefaultUnit(), -1);
    QVERIFY(edit.EditorEnabled());
    QVERIFY(edit.ButtonsVisible());
    QVERIFY(edit.AutoSelect());
    QVERIFY(edit.Button());
}

// The clamped number and the text are separate columns because the text can hide a difference: in
// the lower limit row the value is 0.333 while the text says 0.33.
void TestFloatSpinEdit::setValue_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("clamped");
    QTest::addColumn<QString>("text");

    // A tie goes to the even neighbour, so 2.5 becomes 2 but 3.5 becomes 4. Rounding ties away
    // from zero would turn 2.5 into 3.
    QTest::newRow("2.5 ties down to even") << Setup::WholeNumbers << 2.5 << 2.0 << "2";
    QTest::newRow("3.5 ties up to even") << Setup::WholeNumbers << 3.5 << 4.0 << "4";
    QTest::newRow("-2.5 ties to even") << Setup::WholeNumbers << -2.5 << -2.0 << "-2";
    QTest::newRow("999.5") << Setup::WholeNumbers << 999.5 << 1000.0 << "1000";
    QTest::newRow("998.5") << Setup::WholeNumbers << 998.5 << 998.0 << "998";
    // 0.125 has an exact binary form, so this is a real tie: 12.5 hundredths go to the even 12.
    QTest::newRow("two decimals, tie") << Setup::AsConstructed << 0.125 << 0.12 << "0.12";
    QTest::newRow("two decimals") << Setup::AsConstructed << 1.0 / 3 << 0.33 << "0.33";
    // -0.0 compares equal to 0.0, so it is the text that shows whether a sign was left over.
    QTest::newRow("no negative zero") << Setup::AsConstructed << -0.001 << 0.0 << "0";
    QTest::newRow("no limits") << Setup::AsConstructed << -1e6 << -1e6 << "-1000000";
    QTest::newRow("large in exponent form") << Setup::AsConstructed << 1e20 << 1e20 << "1e+20";
    // Rounding also works left of the decimal point: 250 is 2.5 hundreds and goes to 2, 350 is 3.5
    // hundreds and goes to 4.
    QTest::newRow("hundreds, tie down") << Setup::Hundreds << 250.0 << 200.0 << "200";
    QTest::newRow("hundreds, tie up") << Setup::Hundreds << 350.0 << 400.0 << "400";
    // The result is the limit itself, not the limit rounded. Rounding 0.333 to 0.33 would put the
    // value below its own minimum.
    QTest::newRow("lower limit kept exactly") << Setup::LowerLimit << 0.1 << 0.333 << "0.33";
    QTest::newRow("upper limit") << Setup::LowerLimit << 11.0 << 10.0 << "10";
    QTest::newRow("inside the limits") << Setup::LowerLimit << 5.5551 << 5.56 << "5.56";
    QTest::newRow("bit rate above") << Setup::BitRate << 70000.0 << 50000.0 << "50000";
    QTest::newRow("bit rate below") << Setup::BitRate << 12.5 << 1000.0 << "1000";
    QTest::newRow("bit rate rounded") << Setup::BitRate << 2400.5 << 2400.0 << "2400";
    QTest::newRow("in the unit shown") << Setup::Lengths << 0.125 << 0.12 << "0.12 m";
}

void TestFloatSpinEdit::setValue()
{
    QFETCH(Setup, setup);
    QFETCH(double, x);
    QFETCH(double, clamped);
    QFETCH(QString, text);

    TFloatSpinEdit edit;
    Configure(edit, setup);
    QCOMPARE(edit.ClampValue(x), clamped);
    edit.SetValue(x);
    QCOMPARE(edit.text(), text);
}

// The unit column is the index expected after reading: 0 for mm, 1 for m, -1 for none. A number in
// mm is divided by 1000, so 250 mm reads as 0.25.
void TestFloatSpinEdit::reading_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("unit");

    // The lengths start with mm shown, default unit m, default value 7.
    QTest::newRow("mm") << Setup::Lengths << "250 mm" << 0.25 << 0;
    QTest::newRow("no blank before the unit") << Setup::Lengths << "250mm" << 0.25 << 0;
    // A number without a known unit counts in the default unit, not in the mm shown before, so 250
    // stays 250 and the unit moves to 1.
    QTest::newRow("bare number in the default unit") << Setup::Lengths << "250" << 250.0 << 1;
    QTest::newRow("unknown unit gives the default") << Setup::Lengths << "250 km" << 250.0 << 1;
    QTest::newRow("names are case-sensitive") << Setup::Lengths << "250 MM" << 250.0 << 1;
    QTest::newRow("blanks around") << Setup::Lengths << "  1.5 m  " << 1.5 << 1;
    QTest::newRow("exponent form") << Setup::Lengths << "1e3 mm" << 1.0 << 0;
    QTest::newRow("negative") << Setup::Lengths << "-2 mm" << -0.002 << 0;
    // Without a valid number the value falls back to 7 and the unit stays 0, even where the text
    // names m, as in the next row.
    QTest::newRow("no number keeps the unit") << Setup::Lengths << "mm" << 7.0 << 0;
    QTest::newRow("not a number keeps the unit") << Setup::Lengths << "1.2.3 m" << 7.0 << 0;
    QTest::newRow("empty") << Setup::Lengths << "" << 7.0 << 0;
    QTest::newRow("comma is no separator here") << Setup::Lengths << "1,5 m" << 7.0 << 0;
    QTest::newRow("not clamped on reading") << Setup::BitRate << "70000" << 70000.0 << -1;
    QTest::newRow("not rounded on reading") << Setup::BitRate << "1234.5" << 1234.5 << -1;
    QTest::newRow("plus sign") << Setup::BitRate << "+2000" << 2000.0 << -1;
}

void TestFloatSpinEdit::reading()
{
    QFETCH(Setup, setup);
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(int, unit);

    TFloatSpinEdit edit;
    Configure(edit, setup);
    // Configure() leaves m shown. Starting from mm makes sure that a row expecting unit 1 passes
    // only if the reading changed the unit.
    edit.SetCurrentUnit(0);
    if (setup == Setup::Lengths)
        edit.SetDefValue(7);
    // The text is set last, since choosing a unit rewrites it.
    edit.setText(text);
    QCOMPARE(edit.value(), value);
    QCOMPARE(edit.CurrentUnit(), unit);
    QCOMPARE(edit.text(), text); // reading leaves the text alone
}

// Follows one field step by step, each block building on the unit and text left by the one before.
// value() does not depend on the unit shown, while UnitValue() is the number in that unit.
void TestFloatSpinEdit::switchingUnits()
{
    TFloatSpinEdit edit;
    Configure(edit, Setup::Lengths);
    QCOMPARE(edit.CurrentUnit(), 1); // the default unit became the one shown
    QCOMPARE(edit.text(), QStringLiteral("0 m"));

    edit.setText(QStringLiteral("250 mm"));
    QCOMPARE(edit.value(), 0.25);
    edit.SetCurrentUnit(1);
    QCOMPARE(edit.text(), QStringLiteral("0.25 m"));
    QCOMPARE(edit.UnitValue(), 0.25);

    edit.SetCurrentUnit(0);
    QCOMPARE(edit.text(), QStringLiteral("250 mm"));
    QCOMPARE(edit.UnitValue(), 250.0);
    // The number counts in the unit shown, so 1500 in mm is stored as 1.5.
    edit.SetUnitValue(1500);
    QCOMPARE(edit.value(), 1.5);
    QCOMPARE(edit.property("UnitValue").toDouble(), 1500.0);

    // Both indexes lie outside a list of two units and must leave unit and text as they were.
    edit.SetCurrentUnit(2); // no such unit
    edit.SetCurrentUnit(-2);
    QCOMPARE(edit.CurrentUnit(), 0);
    QCOMPARE(edit.text(), QStringLiteral("1500 mm"));

    // A unit name ending in a digit cannot be told from the number.
    edit.SetDefValue(7);
    edit.SetUnites(QStringLiteral("m2|1|1"));
    // A successful reading would give 5, so the 7 below proves the fall back to the default value.
    edit.setText(QStringLiteral("5 m2"));
    QCOMPARE(edit.value(), 7.0);
}

void TestFloatSpinEdit::unitListReplaced()
{
    TFloatSpinEdit edit;
    Configure(edit, Setup::Lengths);
    // A unit takes three parts, a name and two numbers. The plus sign is dropped when the list is
    // given back, x|y|z goes because y and z are no numbers, and km because its numbers are
    // absent.
    edit.SetUnites(QStringLiteral("mm|+1000|1|x|y|z|m|1|1|km"));
    QCOMPARE(edit.unites(), QStringLiteral("mm|1000|1|m|1|1"));
    edit.setText(QStringLiteral("3 m"));

    // The value survives under the new list; the unit shown does not exist any more.
    edit.SetUnites(QStringLiteral("mm|1000|1"));
    // m had index 1, which a list of one unit no longer has. The default index is still reported
    // as 1, although it now points past the end.
    QCOMPARE(edit.CurrentUnit(), -1);
    QCOMPARE(edit.DefaultUnit(), 1);
    QCOMPARE(edit.text(), QStringLiteral("3"));

    // The default unit left beyond the list counts as none.
    edit.setText(QStringLiteral("7"));
    QCOMPARE(edit.value(), 7.0);
    QCOMPARE(edit.CurrentUnit(), -1);
    // A unit named in the text works without a usable default: 7 / 1000 gives 0.007.
    edit.setText(QStringLiteral("7 mm"));
    QCOMPARE(edit.value(), 0.007);
    QCOMPARE(edit.CurrentUnit(), 0);
}

// A zero in either number of a unit must leave the value unconverted: 5 shows as 5 and reads back
// as 5, with no division by zero and no collapse to 0.
void TestFloatSpinEdit::zeroFactorUnits()
{
    TFloatSpinEdit edit;
    edit.SetUnites(QStringLiteral("nomult|0|1|nodiv|1|0"));
    QCOMPARE(edit.UnitList().Count(), 2);
    for (int unit : {0, 1}) {
        edit.SetCurrentUnit(unit);
        edit.SetValue(5);
        const QString expected = QStringLiteral("5 ") + edit.UnitList().UnitName(unit);
        QCOMPARE(edit.text(), expected);
        QCOMPARE(edit.value(), 5.0);
        QCOMPARE(edit.UnitValue(), 5.0);
    }
}

void TestFloatSpinEdit::decimalSeparatorFollowsLocale()
{
    TFloatSpinEdit edit;
    edit.setLocale(QLocale(QLocale::German, QLocale::Germany));
    edit.SetValue(1.5);
    QCOMPARE(edit.text(), QStringLiteral("1,5"));
    edit.SetValue(1234567);
    QCOMPARE(edit.text(), QStringLiteral("1234567")); // never a thousands separator
    edit.setText(QStringLiteral("2,25"));
    QCOMPARE(edit.value(), 2.25);
    // The point is no decimal separator in German, so the reading falls back to the default of 0.
    // Below, 1.000 likewise gives neither 1 nor 1000.
    edit.setText(QStringLiteral("2.25"));
    QCOMPARE(edit.value(), 0.0);
    edit.setText(QStringLiteral("1.000"));
    QCOMPARE(edit.value(), 0.0);

    edit.setText(QStringLiteral("3"));
    // Either key enters the locale's separator. setText() leaves the caret at the end, so it lands
    // behind the digit.
    QTest::keyClick(&edit, '.');
    QCOMPARE(edit.text(), QStringLiteral("3,"));
    edit.setText(QStringLiteral("4"));
    QTest::keyClick(&edit, ',');
    QCOMPARE(edit.text(), QStringLiteral("4,"));
}

void TestFloatSpinEdit::bitRateField()
{
    SpinEditHost host;
    TFloatSpinEdit* edit = host.edit;
    Configure(*edit, Setup::BitRate);
    QVERIFY(host.Activate());
    QCOMPARE(edit->text(), QStringLiteral("5000"));
    QCOMPARE(edit->property("value").toDouble(), 5000.0);
    QCOMPARE(edit->property("MinValue").toDouble(), 1000.0);
    QCOMPARE(edit->property("MaxValue").toDouble(), 50000.0);

    edit->setFocus(Qt::TabFocusReason);
    QVERIFY(edit->hasFocus());
    // The selection lets the first key replace the old text. Selected digits still count towards
    // the limit of five, which 5000 with its four digits leaves room for.
    QCOMPARE(edit->selectedText(), QStringLiteral("5000"));
    QTest::keyClicks(edit, QStringLiteral("70000"));
    QCOMPARE(edit->text(), QStringLiteral("70000"));
    QCOMPARE(edit->value(), 70000.0); // reading does not clamp
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(host.other->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("50000"));

    edit->setFocus(Qt::TabFocusReason);
    // Entering by Tab selected the whole text again, so one key empties the field.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString());
    host.Leave();
    QCOMPARE(edit->text(), QStringLiteral("5000"));

    edit->setFocus(Qt::TabFocusReason);
    // The spy starts after the focus change, so it counts the step alone: 5000 to 5100 must arrive
    // as one change, without an intermediate text.
    QSignalSpy changes(edit, &QLineEdit::textChanged);
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("5100"));
    QCOMPARE(changes.count(), 1);

    host.prompts.beeps = 0;
    // With the caret at the start, the minus is refused because of the positive limits and not
    // because of its position.
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QStringLiteral(".,-"));
    QCOMPARE(host.prompts.beeps, 3);
    QCOMPARE(edit->text(), QStringLiteral("5100"));
}

QTEST_MAIN(TestFloatSpinEdit)
#include "test_TFloatSpinEdit.moc"
