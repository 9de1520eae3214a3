// A window with one control of each standard kind, bound in a layer with a sub-layer: what is loaded
// is collected unchanged, and loading the collected value again changes nothing.
#include "binding/TLayerOfComps.h"
#include "binding/TTreeViewOData.h"
#include "controls/TRadioGroup.h"
#include "tests/JsonTestKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The window's controls, set to their initial values and then bound, as a window does it.
struct EditWindow
{
    // Members initialize in the order they stand, so the window must come first: it is the parent
    // of the controls below and deletes them. The layer stands after it and is therefore destroyed
    // while the controls still exist.
    QWidget window;
    QLineEdit* name = new QLineEdit(QStringLiteral("initial"), &window);
    QLineEdit* count = new QLineEdit(QStringLiteral("3"), &window);
    QCheckBox* enabled = new QCheckBox(&window);
    TRadioGroup* mode = new TRadioGroup(&window);
    QComboBox* aspect = new QComboBox(&window);
    QComboBox* rotate = new QComboBox(&window);
    QToolButton* pinned = new QToolButton(&window);
    QTableWidget* grid = new QTableWidget(1, 2, &window);
    QListWidget* parts = new QListWidget(&window);
    QTreeWidget* tree = new QTreeWidget(&window);

    TLayerOfComps common{QStringLiteral("Common")};
    TLayerOfComps* records = nullptr;

    EditWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{name, count, enabled, mode, aspect, rotate, pinned,
                                                          grid, parts, tree})
            layout->addWidget(w);
        window.setGeometry(20, 30, 500, 600);
        mode->setItems({QStringLiteral("fast"), QStringLiteral("slow")});
        mode->setItemIndex(0);
        aspect->addItems({QStringLiteral("16:9"), QStringLiteral("4:3")});
        rotate->addItems({QStringLiteral("Disable"), QStringLiteral("90"), QStringLiteral("180")});
        pinned->setCheckable(true);

        // Binding comes after the setup above because a control's state at this point becomes its
        // default, which a load without a value restores.
        common.AddComp(QStringLiteral("Window"), &window, vt_None);
        common.AddComp(QStringLiteral("Items"), grid, vt_String);
        common.AddComp(QStringLiteral("Parts"), parts, vt_String);
        common.AddComp(QStringLiteral("Tree"), tree, vt_String);
        records = common.AddLayer(QStringLiteral("Records"));
        records->AddComp(QStringLiteral("Name"), name, vt_String);
        records->AddComp(QStringLiteral("Count"), count, vt_Integer);
        records->AddComp(QStringLiteral("Enabled"), enabled, vt_String);
        records->AddComp(QStringLiteral("Mode"), mode, vt_Integer);
        // Bound as text, so "4:3" is looked up among the items and gives index 1; Rotate below is
        // bound as an integer, so its 2 is the index itself and shows "180".
        records->AddComp(QStringLiteral("AspectRatio"), aspect, vt_String);
        records->AddComp(QStringLiteral("Rotate"), rotate, vt_Integer);
        records->AddComp(QStringLiteral("Pinned"), pinned, vt_String);
    }
};

// Each value differs from the initial one, for example width 640 against 500 and mode 1 against 0,
// so a load that did nothing would fail the comparison. The raw string keeps JSON's own escapes:
// the name is C:\video\ü once parsed.
const char* const Stored = R"({
    "Window": {"Width": 640, "Height": 480, "Top": 12, "Left": 34},
    "Items": [[1, "one"], [2.5, null], [true, {"k": [1, 2]}]],
    "Parts": [["video", true], ["audio", false], ["Субтитры", true]],
    "Tree": [{"text": "Presets", "_ID": "p", "child": [
                {"text": "Empty folder", "_ID": "e", "child": []},
                {"text": "HD", "_ID": "hd", "rate": 5000}]},
             {"text": "Loose"}],
    "Records": {"Name": "C:\\video\\ü", "Count": -12, "Enabled": true, "Mode": 1,
                "AspectRatio": "4:3", "Rotate": 2, "Pinned": true}
})";

} // namespace

// Each test builds its own EditWindow, so no loaded value carries over from one to the other.
class TestBindingRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void loadCollectLoadIsStable();
    void defaultsAreTheInitialValues();
};

void TestBindingRoundTrip::loadCollectLoadIsStable()
{
    EditWindow w;
    const JsonValue stored = J(Stored);

    w.common.SetCompInfo(stored);
    const JsonValue first = w.common.GetCompInfo();
    QVERIFY2(first.deepEquals(stored), first.toJsonText().toUtf8());
    // The sub-layer's record is nested under its name in the parent's, and must equal what the
    // sub-layer collects by itself.
    QVERIFY(first.member(QStringLiteral("Records")).deepEquals(w.records->GetCompInfo()));

    w.common.SetCompInfo(first);
    const JsonValue second = w.common.GetCompInfo();
    QVERIFY2(second.deepEquals(first), second.toJsonText().toUtf8());
    QCOMPARE(w.window.size(), QSize(640, 480));
    QCOMPARE(w.rotate->currentIndex(), 2);
    QCOMPARE(w.tree->topLevelItem(0)->child(0)->childCount(), 0);
    // With no child items, a folder looks like a leaf; the IsFolder mark in its node data is what
    // brings "child": [] back when the tree is collected.
    QVERIFY(GetTreeViewOData(w.tree->topLevelItem(0)->child(0)).member(QStringLiteral("IsFolder")).asBool());
}

void TestBindingRoundTrip::defaultsAreTheInitialValues()
{
    EditWindow w;
    const JsonValue initial = w.common.GetCompInfo();
    w.common.SetCompInfo(J(Stored));
    // The stored record first moves the controls away from their defaults; the empty JsonValue
    // then holds no value for them, so each must fall back to its default.
    w.common.SetCompInfo(JsonValue());
    QVERIFY2(w.common.GetCompInfo().deepEquals(initial), w.common.GetCompInfo().toJsonText().toUtf8());
    QCOMPARE(w.name->text(), QStringLiteral("initial"));
    QCOMPARE(w.aspect->currentText(), QStringLiteral("16:9"));
}

// The macro supplies a main() with the application object that widgets need. The .moc file is
// included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestBindingRoundTrip)
#include "test_bindingroundtrip.moc"
