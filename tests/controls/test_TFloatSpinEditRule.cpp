// The float spin edit bound to a record member, as integer and as double.

#include "binding/TLayerOfComps.h"
#include "controls/TFloatSpinEdit.h"
#include "json/JsonValue.h"

#include <QtTest>

// The layer reads and writes a bound field by member name. Both tests use a real field in a plain
// window that is never shown, so no focus change corrects the text.
class TestFloatSpinEditRule : public QObject
{
    Q_OBJECT

private slots:
    void savesByValueType_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("varType");
        QTest::addColumn<QString>("saved");
        // The field allows two decimals, so the rounding comes from saving as integer: 2.5 goes to
        // the even 2 and 3.5 to 4. The same 2.5 saved as double stays whole.
        QTest::newRow("integer, 2.5 to even") << "2.5" << int(vt_Integer) << "2";
        QTest::newRow("integer, 3.5 to even") << "3.5" << int(vt_Integer) << "4";
        QTest::newRow("double keeps fraction") << "2.5" << int(vt_Double) << "2.5";
    }

    void savesByValueType()
    {
        QFETCH(QString, typed);
        QFETCH(int, varType);
        QFETCH(QString, saved);
        QWidget window;
        auto* edit = new TFloatSpinEdit(&window);
        edit->SetPrecision(-2);
        edit->SetMaxValue(100);
        TLayerOfComps layer(QStringLiteral("Records"));
        layer.AddComp(QStringLiteral("Value"), edit, TJsonCompVarType(varType), JsonValue());
        edit->setText(typed);
        QCOMPARE(layer.GetCompInfo().member(QStringLiteral("Value")).toJsonText(), saved);
    }

    void loadsThroughValue()
    {
        QWidget window;
        auto* edit = new TFloatSpinEdit(&window);
        edit->SetMaxValue(50000);
        // Must come before AddComp(), because the value held at that moment becomes the default.
        edit->SetValue(5000);
        TLayerOfComps layer(QStringLiteral("Records"));
        layer.AddComp(QStringLiteral("BitRate"), edit, vt_Integer, JsonValue());
        JsonValue record = JsonValue::makeObject();
        record.setMember(QStringLiteral("BitRate"), JsonValue::makeInt(2400));
        layer.SetCompInfo(record);
        QCOMPARE(edit->value(), 2400.0);
        // An empty record has no BitRate member, so the field goes back to its default instead of
        // keeping 2400.
        layer.SetCompInfo(JsonValue());
        QCOMPARE(edit->value(), 5000.0); // the default is what the field held when bound
    }
};

QTEST_MAIN(TestFloatSpinEditRule)
#include "test_TFloatSpinEditRule.moc"
