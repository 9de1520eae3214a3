// The layer tree: object structure, loading with paths and defaults, collecting, refused bindings.
#include "binding/EBindingError.h"
#include "binding/EConvertError.h"
#include "binding/TJsonComp.h"
#include "binding/TLayerOfComps.h"
#include "tests/JsonTestKit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Binds widgets to members of a JSON object through a tree of layers, then checks what loading,
// collecting and failed bindings do to the widgets and to the tree. A root TLayerOfComps takes
// components from AddComp() and nested layers from AddLayer(); SetCompInfo() carries a record into
// the controls and GetCompInfo() reads the controls back into a record. Each layer has a Current
// and a Default object, and many checks turn on whether two values are the same node or merely
// equal. Every test builds its own tree and controls, so none depends on another having run.
class TestBinding : public QObject
{
    Q_OBJECT

private slots:
    void subLayerObjectIsShared();
    void defaultValIsKeptAndCopied();
    void defaultIsTheControlsValueAtBinding();
    void setCompInfoTakesMemberDefaultOrNull_data();
    void setCompInfoTakesMemberDefaultOrNull();
    void subLayerReadsAndWritesNestedMember();
    void collectOnSubLayerShowsThroughRoot();
    void getCompInfoReturnsCopy();
    void failingSaveLeavesGetCompInfo();
    void kindWithoutRulesIsRefused();
    void ignoredValueTypeNeedsDefault();
    void explicitRulesReplaceKindRules();
};

void TestBinding::subLayerObjectIsShared()
{
    TLayerOfComps root(QStringLiteral("Common"));
    TLayerOfComps* sub = root.AddLayer(QStringLiteral("Records"));
    QCOMPARE(root.Count(), 1);
    QCOMPARE(sub->Parent(), &root);
    // isSameNode() tests identity, not equal content: the sub-layer's objects are the very nodes
    // hanging in the parent's, so a change made through one is visible through the other.
    QVERIFY(root.Current().member(QStringLiteral("Records")).isSameNode(sub->Current()));
    QVERIFY(root.Default().member(QStringLiteral("Records")).isSameNode(sub->Default()));
    // Current and Default have to be separate objects, or loading a record would overwrite the
    // defaults.
    QVERIFY(!sub->Current().isSameNode(sub->Default()));
}

void TestBinding::defaultValIsKeptAndCopied()
{
    TLayerOfComps root(QStringLiteral("Common"));
    QLineEdit edit;
    edit.setText(QStringLiteral("shown"));
    const JsonValue defaultVal = JsonValue::makeString(QStringLiteral("given"));
    TJsonComp* comp = root.AddComp(QStringLiteral("Name"), &edit, vt_String, defaultVal);

    QVERIFY(comp->Default().isSameNode(defaultVal));
    // The default passed in is kept as the same node, while Current starts as a copy of it: equal
    // in content, but free to change without touching the default.
    QVERIFY(!comp->Current().isSameNode(defaultVal));
    QVERIFY(comp->Current().deepEquals(defaultVal));
    QVERIFY(root.Default().member(QStringLiteral("Name")).isSameNode(comp->Default()));
    QVERIFY(root.Current().member(QStringLiteral("Name")).isSameNode(comp->Current()));
    QCOMPARE(edit.text(), QStringLiteral("shown")); // binding does not change the control
}

void TestBinding::defaultIsTheControlsValueAtBinding()
{
    TLayerOfComps root(QStringLiteral("Common"));
    QLineEdit edit;
    edit.setText(QStringLiteral("initial"));
    TJsonComp* comp = root.AddComp(QStringLiteral("Name"), &edit, vt_String);

    // With no default passed, the control's content at the time of AddComp() becomes the default,
    // so the text has to be set before binding.
    QCOMPARE(comp->Default().asString(), QStringLiteral("initial"));
    QVERIFY(root.Default().member(QStringLiteral("Name")).isSameNode(comp->Default()));
    QVERIFY(!root.Current().hasMember(QStringLiteral("Name"))); // until the first collect

    edit.setText(QStringLiteral("typed"));
    QCOMPARE(root.GetCompInfo().member(QStringLiteral("Name")).asString(), QStringLiteral("typed"));
    // Collecting updates the current value only; the default stays at the text seen when binding.
    QCOMPARE(comp->Default().asString(), QStringLiteral("initial"));
}

void TestBinding::setCompInfoTakesMemberDefaultOrNull_data()
{
    QTest::addColumn<QString>("record"); // empty: no record at all
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checked");

    QTest::newRow("no record") << QString() << "initial" << true;
    QTest::newRow("empty record") << "{}"
                                  << "initial" << true;
    QTest::newRow("one member missing") << R"({"Name":"x"})"
                                        << "x" << true;
    // A member present with null counts as given, so the defaults are not used: the edit shows the
    // word "null" and the box is cleared.
    QTest::newRow("null is a value") << R"({"Name":null,"Flag":null})"
                                     << "null" << false;
    // A string does not clear the box even when it reads "false", whereas the integer 0 in the
    // next row does.
    QTest::newRow("string false checks") << R"({"Name":"","Flag":"false"})"
                                         << "" << true;
    QTest::newRow("integer 0 unchecks") << R"({"Name":5,"Flag":0})"
                                        << "5" << false;
    // An array has no members to offer, so both controls fall back to their defaults as with an
    // empty record.
    QTest::newRow("not an object") << "[1,2]"
                                   << "initial" << true;
}

void TestBinding::setCompInfoTakesMemberDefaultOrNull()
{
    QFETCH(QString, record);
    QFETCH(QString, text);
    QFETCH(bool, checked);

    // Declared before root, so the layers are destroyed while the window and the controls it owns
    // still exist.
    QWidget window;
    auto* edit = new QLineEdit(QStringLiteral("initial"), &window);
    auto* box = new QCheckBox(&window);
    // Checked before binding, which makes true the default that rows without "Flag" expect.
    box->setChecked(true);
    TLayerOfComps root(QStringLiteral("Common"));
    root.AddComp(QStringLiteral("Name"), edit, vt_String);
    root.AddComp(QStringLiteral("Flag"), box, vt_String);
    // Both controls are moved away from the expected result after binding. A row expecting
    // "initial" therefore proves that the default was written back, and the box has to flip in
    // every row.
    edit->setText(QStringLiteral("changed"));
    box->setChecked(!checked);

    const JsonValue given = record.isEmpty() ? JsonValue() : JsonValue::parse(record);
    // Copied before loading, to show at the end that SetCompInfo() leaves the caller's record
    // unchanged.
    const JsonValue before = given.deepCopy();
    root.SetCompInfo(given);

    QCOMPARE(edit->text(), text);
    QCOMPARE(box->isChecked(), checked);
    QVERIFY(given.deepEquals(before));
}

void TestBinding::subLayerReadsAndWritesNestedMember()
{
    QWidget window;
    auto* top = new QLineEdit(&window);
    auto* nested = new QLineEdit(&window);
    TLayerOfComps root(QStringLiteral("Common"));
    root.AddComp(QStringLiteral("Field"), top, vt_String);
    // The same member name is used at two depths; each component must reach only the "Field" of
    // its own layer.
    root.AddLayer(QStringLiteral("Sub"))->AddComp(QStringLiteral("Field"), nested, vt_String);

    const JsonValue record = J(R"({"Field":"top","Sub":{"Field":"inner"}})");
    root.SetCompInfo(record);
    QCOMPARE(top->text(), QStringLiteral("top"));
    QCOMPARE(nested->text(), QStringLiteral("inner"));

    // Only the nested control is edited, so the collected record must keep "top" and change just
    // the inner value to "edited".
    nested->setText(QStringLiteral("edited"));
    const JsonValue collected = root.GetCompInfo();
    QVERIFY2(collected.deepEquals(J(R"({"Field":"top","Sub":{"Field":"edited"}})")),
             qPrintable(collected.toJsonText()));
}

void TestBinding::collectOnSubLayerShowsThroughRoot()
{
    QWidget window;
    auto* edit = new QLineEdit(QStringLiteral("a"), &window);
    TLayerOfComps root(QStringLiteral("Common"));
    TLayerOfComps* records = root.AddLayer(QStringLiteral("Records"));
    records->AddComp(QStringLiteral("Name"), edit, vt_String);

    // Loading and collecting on the sub-layer work on its own object, without its name.
    records->SetCompInfo(J(R"({"Name":"b"})"));
    QCOMPARE(edit->text(), QStringLiteral("b"));
    QVERIFY(records->GetCompInfo().deepEquals(J(R"({"Name":"b"})")));
    // Nothing is collected on the root here. The value is visible because the sub-layer's object
    // is a node of the root's, reached by the dotted path.
    QCOMPARE(root.Current().at(QStringLiteral("Records.Name")).asString(), QStringLiteral("b"));
}

void TestBinding::getCompInfoReturnsCopy()
{
    QWidget window;
    auto* edit = new QLineEdit(QStringLiteral("a"), &window);
    TLayerOfComps root(QStringLiteral("Common"));
    root.AddLayer(QStringLiteral("Sub"))->AddComp(QStringLiteral("Name"), edit, vt_String);

    JsonValue first = root.GetCompInfo();
    // Changes a nested member as well as adding one at the top: a copy of the outer object alone
    // would let "x" through into the tree.
    first.at(QStringLiteral("Sub"))
        .setMember(QStringLiteral("Name"), JsonValue::makeString(QStringLiteral("x")));
    first.setMember(QStringLiteral("Extra"), JsonValue::makeInt(1));
    // Collects again from the untouched control, so neither "x" nor "Extra" may appear.
    QVERIFY(root.GetCompInfo().deepEquals(J(R"({"Sub":{"Name":"a"}})")));
}

void TestBinding::failingSaveLeavesGetCompInfo()
{
    QWidget window;
    auto* text = new QLineEdit(QStringLiteral("kept"), &window);
    auto* number = new QLineEdit(QStringLiteral("12"), &window);
    TLayerOfComps root(QStringLiteral("Common"));
    // "Text" is bound ahead of "Number", so the failing collect below involves a valid component
    // as well as the bad one.
    root.AddComp(QStringLiteral("Text"), text, vt_String);
    root.AddComp(QStringLiteral("Number"), number, vt_Integer);

    number->setText(QStringLiteral("12a"));
    try {
        root.GetCompInfo();
        // Reached only if GetCompInfo() did not throw.
        QFAIL("a text that is no integer was collected");
    } catch (const EConvertError& error) {
        // The error carries the whole text that could not be converted, not just the offending
        // "a".
        QCOMPARE(error.Text(), QStringLiteral("12a"));
    }
    // A failed collect must not alter the controls, so the user's input is still there to correct.
    QCOMPARE(text->text(), QStringLiteral("kept"));
    QCOMPARE(number->text(), QStringLiteral("12a"));

    // After the correction the same tree collects normally, and the number arrives as the integer
    // -7, not as a string.
    number->setText(QStringLiteral("-7"));
    QVERIFY(root.GetCompInfo().deepEquals(J(R"({"Text":"kept","Number":-7})")));
}

void TestBinding::kindWithoutRulesIsRefused()
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("caption"), &window);
    TLayerOfComps root(QStringLiteral("Common"));
    // A QLabel has no rules for loading or saving, and passing a default, as in the next call,
    // does not help. This differs from an ignored value type, which a default makes acceptable.
    QVERIFY_THROWS_EXCEPTION(EBindingError, root.AddComp(QStringLiteral("Label"), label, vt_String));
    QVERIFY_THROWS_EXCEPTION(EBindingError,
                             root.AddComp(QStringLiteral("Label"), label, vt_String, JsonValue::makeNull()));
    QVERIFY_THROWS_EXCEPTION(EBindingError, root.AddComp(QStringLiteral("Nothing"), nullptr, vt_String));
    // A refused binding must leave no trace: no component counted and no member added to the
    // defaults.
    QCOMPARE(root.Count(), 0);
    QVERIFY(!root.Default().hasMember(QStringLiteral("Label")));
}

void TestBinding::ignoredValueTypeNeedsDefault()
{
    QWidget window;
    auto* edit = new QLineEdit(QStringLiteral("1.5"), &window);
    TLayerOfComps root(QStringLiteral("Common"));
    // The line edit is accepted for strings and integers elsewhere, but for vt_Double its value is
    // not read, so there is nothing to take a default from.
    QVERIFY_THROWS_EXCEPTION(EBindingError, root.AddComp(QStringLiteral("Ratio"), edit, vt_Double));
    QCOMPARE(root.Count(), 0);

    // With a default the member is carried through unchanged, and the control is left alone.
    root.AddComp(QStringLiteral("Ratio"), edit, vt_Double, JsonValue::makeDouble(2.5));
    // The loaded 7 comes back from the collect, neither the default 2.5 nor the "1.5" still shown
    // in the control.
    root.SetCompInfo(J(R"({"Ratio":7})"));
    QCOMPARE(edit->text(), QStringLiteral("1.5"));
    QVERIFY(root.GetCompInfo().deepEquals(J(R"({"Ratio":7})")));
}

void TestBinding::explicitRulesReplaceKindRules()
{
    QWidget window;
    auto* edit = new QLineEdit(QStringLiteral("abc"), &window);
    TLayerOfComps root(QStringLiteral("Common"));
    // Stores the text's length instead of the text.
    TJsonComp::Create(
        &root, QStringLiteral("Length"), edit, vt_String, {},
        [](TJsonComp& comp) {
            // Load rule: turns the stored number into that many "x" characters.
            static_cast<QLineEdit*>(comp.Component())->setText(QString(comp.Current().asInt(), u'x'));
        },
        [](TJsonComp& comp) {
            // Save rule: puts the length of the text into the component's current value.
            comp.SetCurrent(JsonValue::makeInt(static_cast<QLineEdit*>(comp.Component())->text().size()));
        });
    // The result of Create() is not kept; the component has been added to the layer passed as its
    // first argument.
    QCOMPARE(root.Count(), 1);
    // No default was given, so it comes from the custom save rule run on "abc", which yields 3.
    // The kind's own rule would have given the string "abc".
    QVERIFY(root.Default().member(QStringLiteral("Length")).deepEquals(JsonValue::makeInt(3)));
    root.SetCompInfo(J(R"({"Length":5})"));
    QCOMPARE(edit->text(), QStringLiteral("xxxxx"));
}

QTEST_MAIN(TestBinding)
#include "test_binding.moc"
