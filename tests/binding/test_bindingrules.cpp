// The load and save rules of the standard control kinds, and the rule table's test order.
#include "binding/EBindingError.h"
#include "binding/EConvertError.h"
#include "binding/TJsonComp.h"
#include "binding/TLayerOfComps.h"
#include "binding/TTreeViewOData.h"
#include "controls/TRadioGroup.h"
#include "tests/JsonTestKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

// QTest passes data columns through Qt's meta-type system, so the enum must be known there before
// addColumn and QFETCH use it. The macro specializes a Qt template and so has to stay outside the
// namespaces.
Q_DECLARE_METATYPE(TJsonCompVarType)

namespace {

// Loads `value` into the single control bound as "V" and collects it again.
struct OneControl
{
    // Must stay above comp, whose initializer already calls AddComp on this layer.
    TLayerOfComps layer{QStringLiteral("Test")};
    // The binding that AddComp returned, kept to reach its Default(); this struct does not delete
    // it.
    TJsonComp* comp = nullptr;

    OneControl(QWidget* control, TJsonCompVarType type)
        : comp(layer.AddComp(QStringLiteral("V"), control, type))
    {
    }

    // The text is parsed as JSON and wrapped as {"V": value}, so the load passes through the layer
    // as a whole record does. A string therefore needs its own quotes: 5 loads a number, "5" in
    // quotes a string.
    void load(const QString& json)
    {
        JsonValue record = JsonValue::makeObject();
        record.setMember(QStringLiteral("V"), J(json));
        layer.SetCompInfo(record);
    }

    // Runs the control's save rule afresh, so it reflects edits made since the load; an exception
    // from that rule, such as EConvertError, reaches the caller.
    JsonValue collect() { return layer.GetCompInfo().member(QStringLiteral("V")); }
};

// A control kind that the library above the binding would add: an edit that holds a number.
// It stands in for the record library's own edits, which this layer cannot see.
class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    // Kept apart from the edit's text, so a test can tell whether the number rule or the plain
    // edit rule handled the control.
    double number = 0;
};

} // namespace

// Each test makes its own control and binding. A slot with a _data partner runs once per row of
// that partner, whose column names and types must match the QFETCH calls.
class TestBindingRules : public QObject
{
    Q_OBJECT

private slots:
    void textEditLoad_data();
    void textEditLoad();
    void textEditIntegerSave_data();
    void textEditIntegerSave();
    void checkBoxLoad_data();
    void checkBoxLoad();
    void comboBox_data();
    void comboBox();
    void comboBoxUnlistedIndexGivesWayToAPick();
    void comboBoxChangeEventOncePerLoad();
    void radioGroup_data();
    void radioGroup();
    void speedButton();
    void stringGrid_data();
    void stringGrid();
    void stringGridCells();
    void checkListBox();
    void form();
    void treeFolderWithoutChildren();
    void treeValue_data();
    void treeValue();
    void treeLoadBlocksChangeEvents();
    void treeNodeData();
    void registeredKindIsTestedFirst();
    void ruleOfWrongKindIsRefused();
};

// The text column serves twice: it is what the edit must show after the load and, read as a
// string, what must be collected from it.
void TestBindingRules::textEditLoad_data()
{
    QTest::addColumn<TJsonCompVarType>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("text: string") << vt_String << R"("abc")"
                                  << "abc";
    QTest::newRow("text: integer") << vt_String << "5"
                                   << "5";
    QTest::newRow("text: double") << vt_String << "2.5"
                                  << "2.5";
    QTest::newRow("text: boolean") << vt_String << "false"
                                   << "false";
    // A JSON null counts as a value here: a text binding shows the word null, not the "0" the edit
    // started with.
    QTest::newRow("text: null") << vt_String << "null"
                                << "null";
    QTest::newRow("text: object") << vt_String << R"({"a":[1,"b"]})"
                                  << R"({"a":[1,"b"]})";
    QTest::newRow("text: non-ASCII") << vt_String << R"("Привет ✓")"
                                     << "Привет ✓";
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where rounding half up
    // would give 3 for the first.
    QTest::newRow("integer: 2.5 to even") << vt_Integer << "2.5"
                                          << "2";
    QTest::newRow("integer: 3.5 to even") << vt_Integer << "3.5"
                                          << "4";
    QTest::newRow("integer: -2.5 to even") << vt_Integer << "-2.5"
                                           << "-2";
    QTest::newRow("integer: decimal string") << vt_Integer << R"("42")"
                                             << "42";
    // Loading is lenient, so a string that is no number gives 0 without an exception. Saving is
    // strict: the same kind of text in the edit throws.
    QTest::newRow("integer: other string") << vt_Integer << R"("4x")"
                                           << "0";
    QTest::newRow("integer: true") << vt_Integer << "true"
                                   << "1";
    QTest::newRow("integer: null") << vt_Integer << "null"
                                   << "0";
}

void TestBindingRules::textEditLoad()
{
    QFETCH(TJsonCompVarType, type);
    QFETCH(QString, value);
    QFETCH(QString, text);

    // The edit starts with a text that an integer binding can convert; an empty one could not be
    // saved as a number.
    QLineEdit edit(QStringLiteral("0"));
    OneControl bound(&edit, type);
    bound.load(value);
    QCOMPARE(edit.text(), text);
    // What the edit shows is what it stores.
    const JsonValue saved = bound.collect();
    // The binding's type decides what is saved, not the type that was loaded: the number 5 loaded
    // into a text binding comes back as the string "5".
    QCOMPARE(saved.type(), type == vt_String ? JsonType::String : JsonType::Integer);
    QCOMPARE(saved.asString(), text);
}

void TestBindingRules::textEditIntegerSave_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<qint64>("value");

    QTest::newRow("positive") << "12" << true << qint64(12);
    QTest::newRow("negative") << "-3" << true << qint64(-3);
    // Beyond the 32-bit limit of 2147483647, so the value has to stay 64 bits wide all the way
    // from the text to asInt().
    QTest::newRow("large") << "9000000000" << true << qint64(9000000000);
    QTest::newRow("trailing letters") << "12a" << false << qint64(0);
    // Saving does not round: 2.5 is refused here, although loading the number 2.5 into the same
    // kind of binding shows 2.
    QTest::newRow("decimal fraction") << "2.5" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("hexadecimal") << "0x10" << false << qint64(0);
}

void TestBindingRules::textEditIntegerSave()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(qint64, value);

    QLineEdit edit(QStringLiteral("0"));
    OneControl bound(&edit, vt_Integer);
    // Set only after binding, so that a text that does not convert meets the save rule in
    // collect() and not while the binding is being made.
    edit.setText(text);
    if (!converts) {
        QVERIFY_THROWS_EXCEPTION(EConvertError, bound.collect());
        return;
    }
    const JsonValue saved = bound.collect();
    QVERIFY(saved.isInt());
    QCOMPARE(saved.asInt(), value);
}

void TestBindingRules::checkBoxLoad_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("checked");

    // A string counts as true when it is not empty, whatever it says, so even "false" checks the
    // box.
    QTest::newRow("string false") << R"("false")" << true;
    QTest::newRow("empty string") << R"("")" << false;
    QTest::newRow("integer 0") << "0" << false;
    QTest::newRow("integer 2") << "2" << true;
    QTest::newRow("double 0.5") << "0.5" << true;
    QTest::newRow("null") << "null" << false;
    // Objects and arrays count as true even when empty; null, 0, false and the empty string are
    // what clears the box.
    QTest::newRow("empty object") << "{}" << true;
    QTest::newRow("empty array") << "[]" << true;
    QTest::newRow("false") << "false" << false;
}

void TestBindingRules::checkBoxLoad()
{
    QFETCH(QString, value);
    QFETCH(bool, checked);

    QCheckBox box;
    // Starting from the opposite state means the load has to change the box to pass.
    box.setChecked(!checked);
    OneControl bound(&box, vt_String);
    bound.load(value);
    QCOMPARE(box.isChecked(), checked);
    // The save is a JSON boolean whatever was loaded, so an integer 2 comes back as true.
    QVERIFY(bound.collect().deepEquals(JsonValue::makeBool(checked)));
}

void TestBindingRules::comboBox_data()
{
    QTest::addColumn<TJsonCompVarType>("type");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("saved");

    const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QTest::newRow("text: match") << vt_String << abc << R"("B")" << 1 << R"("B")";
    // A text the list lacks selects item 0 and is not remembered: "Z" is saved back as "A". An
    // integer binding behaves differently and keeps its unlisted index.
    QTest::newRow("text: no match shows item 0") << vt_String << abc << R"("Z")" << 0 << R"("A")";
    QTest::newRow("text: case matters") << vt_String << abc << R"("c")" << 0 << R"("A")";
    QTest::newRow("text: first of equal items")
        << vt_String << QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("y")} << R"("y")"
        << 1 << R"("y")";
    QTest::newRow("text: number as text")
        << vt_String << QStringList{QStringLiteral("16:9"), QStringLiteral("4")} << "4" << 1 << R"("4")";
    // With no item 0 to fall back on, the index stays -1 and the saved text is empty.
    QTest::newRow("text: empty list") << vt_String << QStringList{} << R"("A")" << -1 << R"("")";
    QTest::newRow("none type goes by text") << vt_None << abc << R"("C")" << 2 << R"("C")";
    QTest::newRow("integer: index") << vt_Integer << abc << "2" << 2 << "2";
    // An index the list lacks shows none and is saved back as it was, not as -1.
    QTest::newRow("integer: outside shows none, saved unchanged") << vt_Integer << abc << "5" << -1 << "5";
    QTest::newRow("integer: -1 shows none") << vt_Integer << abc << "-1" << -1 << "-1";
    // Too large for an int, so the kept value must not pass through the combo's index; cut to 32
    // bits, 9000000000 would become 410065408 and be saved as that.
    QTest::newRow("integer: huge shows none, saved unchanged")
        << vt_Integer << abc << "9000000000" << -1 << "9000000000";
    QTest::newRow("integer: outside an empty list") << vt_Integer << QStringList{} << "1" << -1 << "1";
    QTest::newRow("integer: from string") << vt_Integer << abc << R"("1")" << 1 << "1";
}

void TestBindingRules::comboBox()
{
    QFETCH(TJsonCompVarType, type);
    QFETCH(QStringList, items);
    QFETCH(QString, value);
    QFETCH(int, index);
    QFETCH(QString, saved);

    QComboBox combo;
    combo.addItems(items);
    // Starting on the last item makes a fallback to item 0 a real change: with A, B and C the
    // index has to go from 2 to 0.
    combo.setCurrentIndex(items.isEmpty() ? -1 : items.size() - 1);
    OneControl bound(&combo, type);
    bound.load(value);
    QCOMPARE(combo.currentIndex(), index);
    QVERIFY2(bound.collect().deepEquals(J(saved)), qPrintable(bound.collect().toJsonText()));
}

// Once the user picks an item, the pick is saved; a later load in the list forgets the unlisted index.
void TestBindingRules::comboBoxUnlistedIndexGivesWayToAPick()
{
    QComboBox combo;
    combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
    OneControl bound(&combo, vt_Integer);
    bound.load(QStringLiteral("7"));
    combo.setCurrentIndex(1);
    // The list has two items, so 7 selected none and was only remembered. Picking item 1 must
    // replace it in the saved value.
    QVERIFY(bound.collect().deepEquals(JsonValue::makeInt(1)));
    bound.load(QStringLiteral("7"));
    bound.load(QStringLiteral("0"));
    // Clearing the selection by hand gives the same index -1 that an unlisted value shows. Saving
    // -1 and not 7 proves that the load of 0 dropped the remembered index.
    combo.setCurrentIndex(-1);
    QVERIFY(bound.collect().deepEquals(JsonValue::makeInt(-1)));
}

void TestBindingRules::comboBoxChangeEventOncePerLoad()
{
    QComboBox combo;
    combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
    OneControl bound(&combo, vt_Integer);
    // The spy is attached after binding, so it counts only what the loads emit. takeFirst()
    // empties it again, which is why each later count starts from zero.
    QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);

    bound.load(QStringLiteral("1"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.takeFirst().at(0).toInt(), 1);
    // QComboBox emits nothing when set to the index it already has, so the load rule must see to
    // this signal itself, and still emit just one when the index does change.
    bound.load(QStringLiteral("1")); // unchanged selection still reports
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.takeFirst().at(0).toInt(), 1);

    {
        // Blocking by the caller must hold during a load: the index moves to 0 but no change is
        // reported. The braces end the block before the checks.
        const QSignalBlocker handlerRemoved(&combo);
        bound.load(QStringLiteral("0"));
    }
    QCOMPARE(changes.count(), 0);
    QCOMPARE(combo.currentIndex(), 0);
}

void TestBindingRules::radioGroup_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("index");

    QTest::newRow("index") << "2" << 2;
    QTest::newRow("first") << "0" << 0;
    QTest::newRow("none") << "-1" << -1;
    // Three items have indexes 0 to 2, so 3 selects none. Unlike the combo box, the group does not
    // remember it and saves -1.
    QTest::newRow("outside") << "3" << -1;
    QTest::newRow("double to even") << "0.5" << 0;
    QTest::newRow("string") << R"("1")" << 1;
}

void TestBindingRules::radioGroup()
{
    QFETCH(QString, value);
    QFETCH(int, index);

    TRadioGroup group;
    group.setItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    group.setItemIndex(1);
    OneControl bound(&group, vt_Integer);
    // Read before any load, so the default has to come from the index set just before binding.
    QCOMPARE(bound.comp->Default().asInt(), 1);
    bound.load(value);
    QCOMPARE(group.itemIndex(), index);
    QVERIFY(bound.collect().deepEquals(JsonValue::makeInt(index)));
}

void TestBindingRules::speedButton()
{
    QToolButton button;
    // Qt ignores setChecked() on a button that is not checkable, so without this line the load
    // below could not press it.
    button.setCheckable(true);
    OneControl bound(&button, vt_String);
    QVERIFY(bound.comp->Default().deepEquals(JsonValue::makeBool(false)));
    bound.load(QStringLiteral(R"("yes")"));
    QVERIFY(button.isChecked());
    QVERIFY(bound.collect().deepEquals(JsonValue::makeBool(true)));
    bound.load(QStringLiteral("0"));
    QVERIFY(!button.isChecked());
}

void TestBindingRules::stringGrid_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("saved");

    QTest::newRow("values keep their types") << R"([[12,"a b"],[true,null],[[1],{"k":"v"}]])"
                                             << R"([[12,"a b"],[true,null],[[1],{"k":"v"}]])";
    QTest::newRow("non-ASCII string") << R"([["Привет","\"q\""]])"
                                      << R"([["Привет","\"q\""]])";
    // The column count belongs to the grid, not to the data: with two columns a row of one value
    // is filled with an empty cell, and a row of three loses its last value.
    QTest::newRow("short row fills empty cells") << R"([[1]])"
                                                 << R"([[1,""]])";
    QTest::newRow("long row is cut") << R"([[1,2,3]])"
                                     << R"([[1,2]])";
    // At least one row remains even when the value holds none, and it is saved as empty strings;
    // an empty array therefore does not come back as one.
    QTest::newRow("empty array keeps one row") << "[]"
                                               << R"([["",""]])";
    QTest::newRow("not an array") << "7"
                                  << R"([["",""]])";
}

void TestBindingRules::stringGrid()
{
    QFETCH(QString, value);
    QFETCH(QString, saved);

    // Four rows to begin with, more than the values hold, so a load must also remove surplus rows.
    QTableWidget grid(4, 2);
    OneControl bound(&grid, vt_String);
    bound.load(value);
    const JsonValue collected = bound.collect();
    QVERIFY2(collected.deepEquals(J(saved)), qPrintable(collected.toJsonText()));
    QCOMPARE(grid.columnCount(), 2);
}

void TestBindingRules::stringGridCells()
{
    QTableWidget grid(1, 3);
    grid.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Note")});
    OneControl bound(&grid, vt_String);
    bound.load(QStringLiteral(R"([["Привет",12,null],["x"]])"));
    QCOMPARE(grid.rowCount(), 2);
    // Cells hold JSON text, so a string shows its quotes. That keeps the string "12" apart from
    // the number 12 when the grid is saved.
    QCOMPARE(grid.item(0, 0)->text(), QStringLiteral("\"Привет\""));
    QCOMPARE(grid.item(0, 1)->text(), QStringLiteral("12"));
    QCOMPARE(grid.item(0, 2)->text(), QStringLiteral("null"));
    // A cell the row did not supply is left empty, while a null that was supplied shows as the
    // word null.
    QCOMPARE(grid.item(1, 1)->text(), QString());
    QCOMPARE(grid.horizontalHeaderItem(0)->text(), QStringLiteral("Name"));

    // A typed text that is no JSON is kept as a string.
    grid.item(1, 0)->setText(QStringLiteral("plain words"));
    // The cell text is parsed as JSON, which allows spaces around a value, so this is saved as the
    // number 3.5 and not as a string.
    grid.item(1, 1)->setText(QStringLiteral(" 3.5 "));
    grid.item(1, 2)->setText(QStringLiteral("\"quoted\""));
    QVERIFY(bound.collect().item(1).deepEquals(J(R"(["plain words",3.5,"quoted"])")));
}

void TestBindingRules::checkListBox()
{
    QListWidget list;
    list.addItem(QStringLiteral("old"));
    OneControl bound(&list, vt_String);
    // An item that was never given a check state is saved as unchecked.
    QVERIFY(bound.comp->Default().deepEquals(J(R"([["old",false]])")));

    bound.load(QStringLiteral(R"([["a",true],["b",false],["c","yes"],["d",0]])"));
    QCOMPARE(list.count(), 4);
    QCOMPARE(list.item(0)->text(), QStringLiteral("a"));
    QCOMPARE(list.item(0)->checkState(), Qt::Checked);
    QCOMPARE(list.item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(list.item(2)->checkState(), Qt::Checked);
    QVERIFY(list.item(3)->flags() & Qt::ItemIsUserCheckable);

    list.item(1)->setCheckState(Qt::Checked);
    // The state is saved as a boolean whatever type was loaded: "yes" comes back as true and 0 as
    // false. Item b shows that a change made after the load is collected.
    QVERIFY(bound.collect().deepEquals(J(R"([["a",true],["b",true],["c",true],["d",false]])")));
    bound.load(QStringLiteral("[]"));
    // An empty array really empties the list, whereas the grid keeps one row.
    QCOMPARE(list.count(), 0);
}

void TestBindingRules::form()
{
    QWidget window;
    window.setGeometry(40, 30, 300, 200);
    OneControl bound(&window, vt_None);
    const JsonValue initial = bound.comp->Default();
    QCOMPARE(initial.member(QStringLiteral("Width")).asInt(), 300);
    QCOMPARE(initial.member(QStringLiteral("Height")).asInt(), 200);
    QCOMPARE(initial.member(QStringLiteral("Left")).asInt(), window.x());
    QCOMPARE(initial.member(QStringLiteral("Top")).asInt(), window.y());

    bound.load(QStringLiteral(R"({"Width":420})"));
    // A member missing from the record leaves that side of the window as it is now, so the height
    // stays 200.
    QCOMPARE(window.size(), QSize(420, 200));
    bound.load(QStringLiteral(R"({"Height":"150","Top":5,"Left":7})"));
    // The string "150" is converted to a number. The width stays at the 420 of the previous load
    // and does not return to the default of 300.
    QCOMPARE(window.size(), QSize(420, 150));
    QCOMPARE(window.pos(), QPoint(7, 5));
    QVERIFY(bound.collect().deepEquals(J(R"({"Width":420,"Height":150,"Top":5,"Left":7})")));
}

void TestBindingRules::treeFolderWithoutChildren()
{
    QTreeWidget tree;
    auto* folder = new QTreeWidgetItem(&tree, {QStringLiteral("Folder")});
    SetTreeViewOData(folder, J(R"({"IsFolder":true,"_ID":"f1"})"));
    OneControl bound(&tree, vt_String);
    // A folder without children is saved with an empty "child" array because of its IsFolder mark.
    // The mark itself is not written, while other node data such as _ID stands beside the text.
    QVERIFY2(bound.collect().deepEquals(J(R"([{"text":"Folder","_ID":"f1","child":[]}])")),
             qPrintable(bound.collect().toJsonText()));

    bound.load(QStringLiteral(R"([{"text":"Folder","_ID":"f1","child":[]}])"));
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* loaded = tree.topLevelItem(0);
    QCOMPARE(loaded->text(0), QStringLiteral("Folder"));
    QCOMPARE(loaded->childCount(), 0);
    // Loading reverses this: the presence of "child" sets IsFolder, and neither "text" nor "child"
    // stays in the node data.
    QVERIFY(GetTreeViewOData(loaded).deepEquals(J(R"({"_ID":"f1","IsFolder":true})")));
}

void TestBindingRules::treeValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("saved");

    const QString nested = QStringLiteral(
        R"([{"text":"Root","_ID":"r","child":[{"text":"Leaf","n":1},{"text":"Sub","child":[{"text":"Deep"}]}]},)"
        R"({"text":"Second"}])");
    // Leaf, Deep and Second have no "child" member and must not gain one, since an empty array
    // would turn them into folders.
    QTest::newRow("nested, in order") << nested << nested;
    QTest::newRow("empty tree") << "[]"
                                << "[]";
    QTest::newRow("not an array") << R"({"text":"x"})"
                                  << "[]";
    // The presence of "child" makes the folder, not its type, so null is saved back as an empty
    // array.
    QTest::newRow("child that is no array still makes a folder") << R"([{"text":"F","child":null}])"
                                                                 << R"([{"text":"F","child":[]}])";
    QTest::newRow("missing text") << R"([{"_ID":"a"}])"
                                  << R"([{"text":"","_ID":"a"}])";
}

void TestBindingRules::treeValue()
{
    QFETCH(QString, value);
    QFETCH(QString, saved);

    QTreeWidget tree;
    OneControl bound(&tree, vt_String);
    QVERIFY(bound.comp->Default().deepEquals(J(QStringLiteral("[]"))));
    bound.load(value);
    const JsonValue collected = bound.collect();
    QVERIFY2(collected.deepEquals(J(saved)), qPrintable(collected.toJsonText()));
}

void TestBindingRules::treeLoadBlocksChangeEvents()
{
    QTreeWidget tree;
    auto* first = new QTreeWidgetItem(&tree, {QStringLiteral("a")});
    // With a current item set, replacing the tree's contents would normally emit
    // currentItemChanged, so a count of zero shows that the load held the signals back.
    tree.setCurrentItem(first);
    OneControl bound(&tree, vt_String);
    QSignalSpy changes(&tree, &QTreeWidget::currentItemChanged);
    QSignalSpy selection(&tree, &QTreeWidget::itemSelectionChanged);

    bound.load(QStringLiteral(R"([{"text":"b"}])"));
    QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("b"));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(selection.count(), 0);
    QVERIFY(!tree.signalsBlocked());

    // Signals must work again after the load; one ordinary selection has to arrive as exactly one
    // change.
    tree.setCurrentItem(tree.topLevelItem(0));
    QCOMPARE(changes.count(), 1);
}

void TestBindingRules::treeNodeData()
{
    QTreeWidgetItem node;
    QVERIFY(GetTreeViewOData(nullptr).isNone());
    QVERIFY(GetTreeViewOData(&node).isNone());
    QVERIFY(!HasTreeViewOData(&node));

    JsonValue data = JsonValue::makeObject();
    SetTreeViewOData(&node, data);
    data.setMember(QStringLiteral("later"), JsonValue::makeInt(1)); // held by reference
    // The node holds the same JSON object as the local variable, not a copy, so a member added
    // after SetTreeViewOData shows up through the node too.
    QVERIFY(GetTreeViewOData(&node).isSameNode(data));
    QCOMPARE(GetTreeViewOData(&node).member(QStringLiteral("later")).asInt(), 1);
    SetTreeViewOData(nullptr, data); // no node: nothing happens
}

void TestBindingRules::registeredKindIsTestedFirst()
{
    // A NumberEdit is also a QLineEdit, so the standard edit rule would accept it as well; the
    // registered rule takes effect only if it is tested earlier. Its test matches NumberEdit
    // alone, so plain edits keep their own rule.
    TJsonCompRules::Register(
        TJsonCompKind::FloatSpinEdit,
        [](const QWidget* control) { return qobject_cast<const NumberEdit*>(control) != nullptr; },
        [](TJsonComp& comp) {
            // The static_cast relies on the test above having accepted the control. Loading reads
            // the value from Current(), and saving puts it back with SetCurrent().
            static_cast<NumberEdit*>(comp.Component())->number = comp.Current().asDouble();
        },
        [](TJsonComp& comp) {
            comp.SetCurrent(JsonValue::makeDouble(static_cast<NumberEdit*>(comp.Component())->number));
        });

    NumberEdit number(QStringLiteral("text"));
    number.number = 1.25;
    QLineEdit plain(QStringLiteral("text"));
    OneControl boundNumber(&number, vt_Double);
    OneControl boundPlain(&plain, vt_String);
    // The default is produced by the save rule: 1.25 can only come from the number field, since
    // the edit's text is "text".
    QVERIFY(boundNumber.comp->Default().deepEquals(JsonValue::makeDouble(1.25)));
    QVERIFY(boundPlain.comp->Default().deepEquals(JsonValue::makeString(QStringLiteral("text"))));
    boundNumber.load(QStringLiteral("7.5"));
    QCOMPARE(number.number, 7.5);
    // The untouched text shows that the plain edit rule did not run as well.
    QCOMPARE(number.text(), QStringLiteral("text"));
}

void TestBindingRules::ruleOfWrongKindIsRefused()
{
    QCheckBox box;
    TLayerOfComps layer(QStringLiteral("Test"));
    // A check box is given the load and save rules of an edit. Create must throw, and the layer
    // must not be left holding the rejected binding, hence the count of 0.
    QVERIFY_THROWS_EXCEPTION(EBindingError,
                             TJsonComp::Create(&layer, QStringLiteral("V"), &box, vt_String, {},
                                               &TJsonComp::CustomEditLoad, &TJsonComp::CustomEditSave));
    QCOMPARE(layer.Count(), 0);
}

QTEST_MAIN(TestBindingRules)
#include "test_bindingrules.moc"
