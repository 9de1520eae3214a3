// The date-time edit bound to record members as text and as value: what is loaded is collected
// unchanged, and loading the collected record again changes nothing.
#include "binding/TLayerOfComps.h"
#include "controls/TDateTimeEdit.h"
#include "platform/DateTimeValue.h"
#include "tests/JsonTestKit.h"
#include "tests/RecordingPrompts.h"

#include <QtTest>

// Binds date-time edits to named members of a record, loads a JSON record into them and compares
// what is collected again. A text binding carries the displayed string and a double binding the
// day number. Fields are set up before they are bound, since the value held at that moment becomes
// the default for a missing member. Collecting reads any pending text first, and a stored value
// that cannot be held ends in a recorded message.
class TestDateTimeEditRule : public QObject
{
    Q_OBJECT

private slots:
    void loadCollectLoad()
    {
        RecordingPrompts prompts;
        // Owns the edits and is declared before the layers, so the layers that refer to the edits
        // are destroyed first.
        QWidget window;
        auto* start = new TDateTimeEdit(&window);
        auto* when = new TDateTimeEdit(&window);
        auto* length = new TDateTimeEdit(&window);
        length->SetNegativeEnable(true);
        length->SetFormat(QStringLiteral("q hh:nn"));
        // Has to come before AddComp: this value is what the last part of the test expects back
        // when the member is missing.
        when->SetValue(2.25);
        TLayerOfComps common(QStringLiteral("Common"));
        TLayerOfComps* records = common.AddLayer(QStringLiteral("Records"));
        records->AddComp(QStringLiteral("Start"), start, vt_String);
        records->AddComp(QStringLiteral("When"), when, vt_Double);
        records->AddComp(QStringLiteral("Length"), length, vt_Double);

        // The milliseconds give a long binary fraction, so any rounding on the way through the
        // field would show in the comparison of texts below.
        const double christmas = *EncodeDate(2024, 12, 25) + *EncodeTime(13, 5, 0, 999);
        JsonValue record = J(R"({"Start": "25/12/2020 13:05:00,000", "When": 0, "Length": -1.5})");
        // Replaces the 0 in the literal with the exact double, without passing it through decimal
        // text.
        record.setMember(QStringLiteral("When"), JsonValue::makeDouble(christmas));
        records->SetCompInfo(record);
        QCOMPARE(start->value(), *EncodeDate(2020, 12, 25) + *EncodeTime(13, 5, 0, 0));
        QCOMPARE(when->text(), QStringLiteral("25/12/2024 13:05:00,999"));
        QCOMPARE(length->text(), QStringLiteral("-1 12:00"));

        const JsonValue collected = records->GetCompInfo();
        // Comparing the JSON texts checks names, types and every digit of all three members in one
        // step.
        QCOMPARE(collected.toJsonText(), record.toJsonText());
        records->SetCompInfo(collected);
        QCOMPARE(records->GetCompInfo().toJsonText(), record.toJsonText());

        // A missing member loads what the field held when it was bound.
        records->SetCompInfo(JsonValue());
        QCOMPARE(start->text(), QStringLiteral("30/12/1899 00:00:00,000"));
        QCOMPARE(when->value(), 2.25);
        QVERIFY(prompts.asked.isEmpty());
    }

    // A stored value outside the years 1 to 9999 is answered like an unreadable stored text: the
    // message, and the field keeps its last valid value; nothing is thrown out of the load.
    void valueTheFieldCannotHoldIsReported_data()
    {
        // Each row lies beyond the range the field can hold, two of them by a single day: the day
        // after 31/12/9999 and the day before 01/01/0001.
        QTest::addColumn<double>("stored");
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("-1e300") << -1e300;
        QTest::newRow("year 10000") << *EncodeDate(9999, 12, 31) + 1;
        QTest::newRow("year 0") << *EncodeDate(1, 1, 1) - 1;
    }

    void valueTheFieldCannotHoldIsReported()
    {
        QFETCH(double, stored);
        RecordingPrompts prompts;
        QWidget window;
        auto* when = new TDateTimeEdit(&window);
        // Day 2 after 30/12/1899 plus a quarter of a day, so the field shows 01/01/1900 06:00 when
        // it falls back.
        when->SetValue(2.25);
        TLayerOfComps layer(QStringLiteral("Records"));
        layer.AddComp(QStringLiteral("When"), when, vt_Double);
        JsonValue record = JsonValue::makeObject();
        record.setMember(QStringLiteral("When"), JsonValue::makeDouble(stored));
        layer.SetCompInfo(record);
        // The message quotes the number as JSON writes it, so the expected text uses the same
        // conversion. Comparing the whole list also proves there was exactly one message.
        QCOMPARE(
            prompts.texts(),
            QStringList{u'"' + JsonValue::makeDouble(stored).toJsonText() +
                        QStringLiteral("\" is not valid. Invalid date. Will use the previous valid value.")});
        QCOMPARE(prompts.asked[0].kind, IUserPrompts::TKind::Error);
        QCOMPARE(when->value(), 2.25);
        QCOMPARE(when->text(), QStringLiteral("01/01/1900 06:00:00,000"));
        // Collecting now gives the value that was kept, not the one that was refused.
        QCOMPARE(layer.GetCompInfo().member(QStringLiteral("When")).asDouble(), 2.25);
    }

    // Collecting counts as asking for the value, so pending text is read and then written back in
    // full, here with the omitted milliseconds as ",000".
    void typedTextIsCollected()
    {
        RecordingPrompts prompts;
        QWidget window;
        auto* start = new TDateTimeEdit(&window);
        TLayerOfComps layer(QStringLiteral("Records"));
        layer.AddComp(QStringLiteral("Start"), start, vt_String);
        // Unlike SetText, setText only puts the characters in the field.
        start->setText(QStringLiteral("25/12/2020 13:05:00")); // typed, not yet read
        QCOMPARE(layer.GetCompInfo().member(QStringLiteral("Start")).asString(),
                 QStringLiteral("25/12/2020 13:05:00,000"));
        QVERIFY(prompts.asked.isEmpty());
    }
};

// The edits are widgets, so an application object is created before the tests run.
QTEST_MAIN(TestDateTimeEditRule)
#include "test_TDateTimeEditRule.moc"
