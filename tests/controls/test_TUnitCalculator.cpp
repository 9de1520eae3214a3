/*
 * Checks a list of units that is read from and written to one text of name|multiplier|divisor
 * groups and converts numbers by a unit's index. ToBase multiplies by the divisor and divides by
 * the multiplier; FromBase does the reverse. Parsing and conversion run from data tables, and a
 * third test covers lookup by name and replacing the list. Each test makes its own calculator, so
 * nothing carries over between cases.
 */
#include "controls/TUnitCalculator.h"

#include <QTest>

class TestUnitCalculator : public QObject
{
    Q_OBJECT
private slots:
    void unitsText_data();
    void unitsText();
    void conversions_data();
    void conversions();
    void namesAndReplacing();
};

void TestUnitCalculator::unitsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("normalised");

    QTest::newRow("two units") << "mm|1000|1|m|1|1" << 2 << "mm|1000|1|m|1|1";
    QTest::newRow("seventh field ignored") << "mm|1000|1|m|1|1|km" << 2 << "mm|1000|1|m|1|1";
    QTest::newRow("trailing bar") << "mm|1000|1|" << 1 << "mm|1000|1";
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("empty name kept") << "|1|1" << 1 << "|1|1";
    QTest::newRow("names not trimmed") << " m |1|1" << 1 << " m |1|1";
    QTest::newRow("signs normalised") << "a|+5|-2" << 1 << "a|5|-2";
    // A bad group is dropped with all three of its fields, and reading goes on at the next group.
    // Letters, an empty field, a leading space, hexadecimal, a fraction and a number too large for
    // 32 bits all fail, so only "g" is left.
    QTest::newRow("bad groups skipped")
        << "a|x|1|b|1||c| 1|1|d|0x10|1|e|1.5|1|f|99999999999|1|g|2|3" << 1 << "g|2|3";
    QTest::newRow("zero factors kept") << "z|0|1|w|1|0" << 2 << "z|0|1|w|1|0";
}

void TestUnitCalculator::unitsText()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, normalised);

    TUnitCalculator units;
    // Must be gone afterwards: SetUnitsText replaces the list.
    units.AddUnit(QStringLiteral("old"), 1, 1);
    units.SetUnitsText(text);
    QCOMPARE(units.Count(), count);
    QCOMPARE(units.UnitsText(), normalised);

    // Parsing appends; the normalised text reads back to the same list.
    units.ParseUnits(normalised);
    QCOMPARE(units.Count(), 2 * count);
    TUnitCalculator again;
    again.SetUnitsText(normalised);
    QCOMPARE(again.UnitsText(), normalised);
}

void TestUnitCalculator::conversions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("toBase");
    QTest::addColumn<double>("fromBase");

    // Units: 0 mm (1000/1), 1 m (1/1), 2 in (100/254), 3 no multiplier (0/1), 4 no divisor (1/0).
    QTest::newRow("mm") << 0 << 250.0 << 0.25 << 250000.0;
    QTest::newRow("m") << 1 << 250.0 << 250.0 << 250.0;
    // To base: 10 * 254 / 100 = 25.4.
    QTest::newRow("in") << 2 << 10.0 << 25.4 << 10.0 * 100 / 254;
    QTest::newRow("no unit") << -1 << 7.5 << 7.5 << 7.5;
    // The list has indexes 0 to 4, so 5 is the first one outside; such an index returns the number
    // unchanged.
    QTest::newRow("past the end") << 5 << 7.5 << 7.5 << 7.5;
    QTest::newRow("below -1") << -2 << 7.5 << 7.5 << 7.5;
    QTest::newRow("multiplier 0 converts nothing") << 3 << 7.5 << 7.5 << 7.5;
    QTest::newRow("divisor 0 converts nothing") << 4 << 7.5 << 7.5 << 7.5;
}

void TestUnitCalculator::conversions()
{
    QFETCH(int, index);
    QFETCH(double, x);
    QFETCH(double, toBase);
    QFETCH(double, fromBase);

    TUnitCalculator units;
    units.SetUnitsText(QStringLiteral("mm|1000|1|m|1|1|in|100|254|z|0|1|w|1|0"));
    // QCOMPARE compares doubles with a small relative tolerance, so rounding in the last digits
    // does not matter.
    QCOMPARE(units.ToBase(index, x), toBase);
    QCOMPARE(units.FromBase(index, x), fromBase);
}

void TestUnitCalculator::namesAndReplacing()
{
    TUnitCalculator units;
    units.SetUnitsText(QStringLiteral("mm|1000|1|m|1|1|mm|1|1"));
    QCOMPARE(units.IndexOf(QStringLiteral("mm")), 0); // the first of equal names
    QCOMPARE(units.IndexOf(QStringLiteral("m")), 1);
    // Lookup is exact: neither case nor a trailing space is forgiven.
    QCOMPARE(units.IndexOf(QStringLiteral("MM")), -1);
    QCOMPARE(units.IndexOf(QStringLiteral("m ")), -1);
    QCOMPARE(units.UnitName(1), QStringLiteral("m"));
    QCOMPARE(units.UnitName(-1), QString());
    QCOMPARE(units.UnitName(3), QString());

    units.SetUnitsText(QStringLiteral("km|1|1000"));
    QCOMPARE(units.Count(), 1);
    QCOMPARE(units.IndexOf(QStringLiteral("mm")), -1);
    units.Clear();
    QCOMPARE(units.Count(), 0);
    QCOMPARE(units.UnitsText(), QString());
}

QTEST_APPLESS_MAIN(TestUnitCalculator)
#include "test_TUnitCalculator.moc"
