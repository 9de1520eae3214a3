// The record tree on a real store: loading and saving tree records under the counter, questions
// about missing records, inserting, moving and dropping nodes.

#include "RecordStoreKit.h"
#include "TreeText.h"

#include "tests/RecordingPrompts.h"

#include "binding/TTreeViewOData.h"
#include "recordui/TRecTree.h"

#include <QFile>

namespace {

using TButton = IUserPrompts::TButton;

// A tree without identifiers shaped as `shape` says, with its "+" folders expanded.
void Build(TRecTree& tree, const QString& shape)
{
    QStringList expanded;
    // Must come before Load. These shapes give nodes a caption but no _ID, and with identifiers
    // off a record keeps the text of its own tree entry instead of having its name looked up in a
    // store.
    tree.SetNeedIDs(false);
    // The second argument is the silent flag, so building a tree raises no question. No
    // collections data is set here: the tree works from the record alone, which keeps the move and
    // drop tests free of a store.
    tree.Load(TreeRecordOf(shape, &expanded), true);
    // Folders can be expanded only once Load has made their nodes. They are found again by
    // caption, so a name marked "+" should occur once in the shape.
    for (const QString& name : expanded)
        NodeByText(tree, name)->setExpanded(true);
}

// Qt keeps the current item and the selection apart, so both are asked for. An empty string means
// that there is no current item or that it is not selected; comparing with a node's name therefore
// catches a move that keeps one and loses the other.
QString Selected(const TRecTree& tree)
{
    const QTreeWidgetItem* node = tree.currentItem();
    return node && node->isSelected() ? node->text(0) : QString();
}

// Identifiers of the stored records with the names shown for them: a node with _ID r1 reads "One".
// Identifiers outside this set, such as "gone1", stand for missing records in the tests below.
const char* Names = R"({"r1": "One", "r2": "Two", "r3": "Three", "r4": "Four"})";

} // namespace

// The class has no fields. Each test function makes its own tree, and its own store where it needs
// one, so neither tests nor data rows depend on what ran before them.
class TestTRecTree : public QObject
{
    Q_OBJECT

private slots:
    void noStoredTreeLoadsEmptyAndWritesNothing();
    // Qt Test pairs functions by name: X_data fills a table, and X then runs once for each row.
    // Renaming one without the other breaks the pair without a compile error.
    void loadThenSaveKeepsTheStoredTree_data();
    void loadThenSaveKeepsTheStoredTree();
    void missingRecords_data();
    void missingRecords();
    void showItemsOffShowsFoldersOnly();
    void insert_data();
    void insert();
    void deleteSelectedTakesTheSubtree();
    void moves_data();
    void moves();
    void drops_data();
    void drops();
    void dropAtAPoint();
    void saveAfterASecondWriterIsRefused();
};

void TestTRecTree::noStoredTreeLoadsEmptyAndWritesNothing()
{
    // Declared before the tree so that it is destroyed after it: locals go in reverse order, and
    // the tree holds collections data that came from this kit.
    RecordStoreKit kit;
    RecordingPrompts prompts;
    TRecTree tree;
    tree.SetCollectionsData(kit.Data());
    tree.Load();
    QCOMPARE(tree.topLevelItemCount(), 0);
    QVERIFY(!tree.Changed());
    // Has to be checked before SaveTree below, which does write. Loading a tree that is not stored
    // yet must leave no file behind.
    QVERIFY(!QFile::exists(kit.file));
    // An empty tree is an empty array rather than a null value, and the first save stores that
    // same array.
    QVERIFY(tree.TreeToRecord().deepEquals(J("[]")));
    QVERIFY(prompts.asked.isEmpty());

    // The first save creates the tree record.
    QVERIFY(tree.SaveTree());
    QVERIFY(kit.Open()
                ->CollectionByName(QStringLiteral("Trees"))
                ->GetRecord(QStringLiteral("Things"))
                .deepEquals(J("[]")));
}

void TestTRecTree::loadThenSaveKeepsTheStoredTree_data()
{
    QTest::addColumn<bool>("needIds");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("saved"); // empty: the stored tree itself
    QTest::addColumn<QString>("shape");

    // Stored records carry only their _ID, while the shape shows "One" and "Two" from the store.
    // As the saved tree must equal the stored one, those captions must not be written back into
    // it.
    QTest::newRow("nested folders, empty ones included")
        << true
        << R"([{"_ID": "f1", "text": "F", "child": [{"_ID": "r1"}, {"_ID": "g", "text": "G", "child": []}]},
               {"_ID": "r2"}, {"_ID": "e", "text": "Empty", "child": []}])"
        << ""
        << "F(One G()) Two Empty()";
    // A single node without a caption gives the same empty shape as a tree with no nodes. The
    // comparison after saving tells them apart: a lost node would be saved as [] instead of the
    // one entry.
    QTest::newRow("a record without a name shows no caption") << true << R"([{"_ID": "nameless"}])"
                                                              << ""
                                                              << "";
    // The "child" member alone makes an entry a folder. Saving adds an empty "text" to the folder
    // but gives the record no _ID, so {} stays {}. The shape "()" is a captionless folder around a
    // captionless record.
    QTest::newRow("a folder without text, a record without _ID")
        << true << R"([{"_ID": "f", "child": [{}]}])"
        << R"([{"_ID": "f", "text": "", "child": [{}]}])"
        << "()";
    QTest::newRow("without identifiers records keep their text")
        << false << R"([{"text": "F", "child": [{"text": "a"}]}, {"text": "b"}])"
        << ""
        << "F(a) b";
}

void TestTRecTree::loadThenSaveKeepsTheStoredTree()
{
    QFETCH(bool, needIds);
    QFETCH(QString, stored);
    QFETCH(QString, saved);
    QFETCH(QString, shape);
    RecordStoreKit kit;
    RecordingPrompts prompts;
    kit.Fill(J(Names));
    // Holds a colour but no name. The record exists, so loading has nothing to ask about, yet
    // there is no caption to show for it.
    kit.Things()->NewRecord(QStringLiteral("nameless"), J(R"({"Colour": "red"})"));
    // The second fill names no further records; it is there to put the row's tree into the store.
    kit.Fill(J("{}"), J(stored));

    TRecTree tree;
    tree.SetNeedIDs(needIds);
    tree.SetCollectionsData(kit.Data());
    tree.Load();
    QCOMPARE(TreeText(tree), shape);
    // Holds for the {} entry too: with identifiers needed, a record entry that has none is loaded
    // without a question.
    QVERIFY(prompts.asked.isEmpty());
    QVERIFY(tree.SaveTree());
    // An empty "saved" column stands for an unchanged round trip, so only the row in which saving
    // adds something spells out its result.
    const JsonValue expected = J(saved.isEmpty() ? stored : saved);
    QVERIFY2(kit.StoredTree().deepEquals(expected), kit.StoredTree().toJsonText().toUtf8());
    QVERIFY(kit.Open()
                ->CollectionByName(QStringLiteral("Trees"))
                ->GetRecord(QStringLiteral("Things"))
                .deepEquals(expected));
}

void TestTRecTree::missingRecords_data()
{
    QTest::addColumn<bool>("passedIn"); // the caller hands the tree record in
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QList<TButton>>("answers");
    QTest::addColumn<QString>("askedIds"); // identifiers asked about, in order
    QTest::addColumn<QString>("kept");     // the stored tree afterwards
    QTest::addColumn<int>("counter");

    // missingRecords() repeats this text as its starting tree. Change both together, because the
    // rows that expect an untouched store compare against this copy.
    const QString original = QString::fromUtf8(
        R"([{"_ID": "f", "text": "F", "child": [{"_ID": "gone1"}, {"_ID": "r1"}, {"_ID": "g", "text": "G", "child": [{"_ID": "gone2"}]}]}, {"_ID": "gone1"}])");
    // Questions follow the tree from top to bottom, going into folders on the way: gone1 in F,
    // gone2 in G, then gone1 at the root. The repeated identifier is asked about again, since each
    // question concerns one reference.
    QTest::newRow("No keeps the store as it was")
        << false << false << QList<TButton>{TButton::No, TButton::No, TButton::No} << "gone1 gone2 gone1"
        << original << 0;
    // The answers go to gone1 in F, gone2 in G and gone1 at the root, in that order. Both gone1
    // entries go and gone2 stays. The counter rises from 0 to 1, so two removals make one write.
    QTest::newRow("Yes removes them at every depth")
        << false << false << QList<TButton>{TButton::Yes, TButton::No, TButton::Yes} << "gone1 gone2 gone1"
        << R"([{"_ID": "f", "text": "F", "child": [{"_ID": "r1"}, {"_ID": "g", "text": "G", "child": [{"_ID": "gone2"}]}]}])"
        << 1;
    QTest::newRow("silent asks and writes nothing")
        << false << true << QList<TButton>{} << "" << original << 0;
    // The questions are still asked and all answered Yes, but the tree came from the caller, so
    // the stored tree and its counter stay as they were.
    QTest::newRow("a passed-in tree is never written")
        << true << false << QList<TButton>{TButton::Yes, TButton::Yes, TButton::Yes} << "gone1 gone2 gone1"
        << original << 0;
}

void TestTRecTree::missingRecords()
{
    QFETCH(bool, passedIn);
    QFETCH(bool, silent);
    QFETCH(QList<TButton>, answers);
    QFETCH(QString, askedIds);
    // Without SkipEmptyParts an empty column would split into one empty string, and the silent row
    // would expect one question instead of none.
    const QStringList asked = askedIds.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QFETCH(QString, kept);
    QFETCH(int, counter);
    const JsonValue original = J(
        R"([{"_ID": "f", "text": "F", "child": [{"_ID": "gone1"}, {"_ID": "r1"}, {"_ID": "g", "text": "G", "child": [{"_ID": "gone2"}]}]}, {"_ID": "gone1"}])");
    RecordStoreKit kit;
    // The store and the passed-in tree get separate copies. Were they one JSON value, removing an
    // entry from one would show in the other and the comparison with the stored tree would prove
    // nothing.
    kit.Fill(J(Names), original.deepCopy());
    RecordingPrompts prompts;
    prompts.answers = answers;

    TRecTree tree;
    tree.SetCollectionsData(kit.Data());
    // An empty JsonValue makes Load read the tree from the store. Only in that case may a Yes
    // change what is stored.
    tree.Load(passedIn ? original.deepCopy() : JsonValue(), silent);

    // The same for all rows: missing records are left out of the shown tree whatever the answer.
    // The answer decides only whether the reference stays in the store.
    QCOMPARE(TreeText(tree), QStringLiteral("F(One G())"));
    // Compared first because a failing QCOMPARE leaves the function, which keeps the indexing in
    // the loop within range.
    QCOMPARE(prompts.asked.size(), asked.size());
    for (int i = 0; i < asked.size(); ++i) {
        QCOMPARE(prompts.asked[i].caption, QStringLiteral("Warning"));
        QCOMPARE(prompts.asked[i].text,
                 QStringLiteral("Object {\"_id\": %1} not found! Remove reference?").arg(asked[i]));
        QCOMPARE(prompts.asked[i].buttons, TButton::Yes | TButton::No);
    }
    QVERIFY2(kit.StoredTree().deepEquals(J(kept)), kit.StoredTree().toJsonText().toUtf8());
    QCOMPARE(kit.TreeCounter(), counter);
    // Also false in the row that removed references: Load has written that removal itself, so
    // nothing is left for the user to save.
    QCOMPARE(tree.Changed(), false);
}

void TestTRecTree::showItemsOffShowsFoldersOnly()
{
    RecordStoreKit kit;
    kit.Fill(J(Names),
             J(R"([{"_ID": "f", "text": "F", "child": [{"_ID": "gone"}, {"_ID": "r1"}]}, {"_ID": "r2"}])"));
    RecordingPrompts prompts;
    TRecTree tree;
    // Set before Load, which decides while building the nodes. Records are passed over without
    // being looked up, so "gone" raises no question and its reference stays stored.
    tree.SetShowItems(false);
    tree.SetCollectionsData(kit.Data());
    tree.Load();
    QCOMPARE(TreeText(tree), QStringLiteral("F()"));
    QVERIFY(prompts.asked.isEmpty());
    QCOMPARE(kit.TreeCounter(), 0);
}

void TestTRecTree::insert_data()
{
    QTest::addColumn<QString>("select"); // the selected node; empty: none
    // Carried as an int because a test column needs a type known to Qt's meta-type system;
    // insert() casts it back.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("shape");

    const int folder = int(TobjType::objFolder);
    const int subFolder = int(TobjType::objSubFolder);
    const int record = int(TobjType::objRecord);
    // A folder joins the level of the selected node but at its end: with F selected it lands after
    // b, not directly after F.
    QTest::newRow("folder beside a selected folder, last in its level")
        << "F" << folder << "F(a) b New folder()";
    QTest::newRow("sub-folder inside a selected folder") << "F" << subFolder << "F(a New folder()) b";
    // A record cannot hold children, so the sub-folder goes into the folder around it. With F
    // selected the result is the same.
    QTest::newRow("sub-folder beside a selected record") << "a" << subFolder << "F(a New folder()) b";
    QTest::newRow("record inside a selected folder") << "F" << record << "F(a New record) b";
    QTest::newRow("record beside a selected record") << "b" << record << "F(a) b New record";
    // Without a selection all three types go to the end of the root.
    QTest::newRow("folder with nothing selected") << "" << folder << "F(a) b New folder()";
    QTest::newRow("sub-folder with nothing selected") << "" << subFolder << "F(a) b New folder()";
    QTest::newRow("record with nothing selected") << "" << record << "F(a) b New record";
}

void TestTRecTree::insert()
{
    QFETCH(QString, select);
    QFETCH(int, type);
    QFETCH(QString, shape);
    TRecTree tree;
    Build(tree, QStringLiteral("F(a) b"));
    if (!select.isEmpty())
        tree.setCurrentItem(NodeByText(tree, select));
    const JsonValue data = J(R"({"_ID": "new"})");
    QTreeWidgetItem* node = tree.InsertFolderOrRecord(TobjType(type), data);
    // The "+" marks are removed because a row does not say whether inserting opens the parent
    // folder.
    QCOMPARE(TreeText(tree).remove(QLatin1Char('+')), shape);
    QCOMPARE(tree.currentItem(), node);
    // The node must hold the very JSON value passed in, not an equal copy, so changes made through
    // either are seen by both.
    QVERIFY(GetTreeViewOData(node).isSameNode(data));
    // The value passed in has no IsFolder member. Its presence afterwards is what marks folders
    // and sub-folders; a record must not get one.
    QCOMPARE(GetTreeViewOData(node).hasMember(QStringLiteral("IsFolder")),
             TobjType(type) != TobjType::objRecord);
}

void TestTRecTree::deleteSelectedTakesTheSubtree()
{
    TRecTree tree;
    Build(tree, QStringLiteral("F(a G(b)) c"));
    // Nothing is selected yet, so this call must leave the tree alone.
    tree.DelSelected();
    QCOMPARE(TreeText(tree), QStringLiteral("F(a G(b)) c"));
    tree.setCurrentItem(NodeByText(tree, QStringLiteral("G")));
    tree.DelSelected();
    QCOMPARE(TreeText(tree), QStringLiteral("F(a) c"));
}

void TestTRecTree::moves_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("after");

    // Not symmetric with the next row: moving the first root up reports true although nothing
    // moves, while moving the last root down reports false.
    QTest::newRow("first root up stays first") << "a b"
                                               << "a" << true << true << "a b";
    QTest::newRow("last root down") << "a b"
                                    << "b" << false << false << "a b";
    QTest::newRow("up past a sibling") << "a b c"
                                       << "c" << true << true << "a c b";
    QTest::newRow("up to first place") << "a b"
                                       << "b" << true << true << "b a";
    QTest::newRow("down past a sibling") << "a b c"
                                         << "a" << false << true << "b a c";
    QTest::newRow("down as last sibling") << "a b"
                                          << "a" << false << true << "b a";
    // The last child leaves its folder and lands directly behind it, one level up. The next row is
    // the mirror case: the first child lands directly before the folder.
    QTest::newRow("down out of an expanded folder") << "F+(a b) c"
                                                    << "b" << false << true << "F+(a) b c";
    QTest::newRow("up out of an expanded folder") << "c F+(a b)"
                                                  << "a" << true << true << "c a F+(b)";
    // An open folder next to the node is entered from the near side: moving down makes the node
    // its first child, moving up, as in the next row, its last.
    QTest::newRow("down into an expanded folder") << "a F+(b) c"
                                                  << "a" << false << true << "F+(a b) c";
    QTest::newRow("up into an expanded folder") << "F+(a) b"
                                                << "b" << true << true << "F+(a b)";
    // A collapsed folder counts as a single step, so a passes it and F keeps b as its only child.
    QTest::newRow("down past a collapsed folder") << "a F(b) c"
                                                  << "a" << false << true << "F(b) a c";
    QTest::newRow("last of a folder at the end goes to the root's end") << "a F+(b)"
                                                                        << "b" << false << true << "a F+() b";
    // The missing "+" in the result is part of the check: F is closed by the move and stays
    // closed.
    QTest::newRow("an expanded folder collapses to move") << "F+(a) b"
                                                          << "F" << false << true << "b F(a)";
    // Leaves two levels in one step. The node below a on screen is b at the root, so a goes before
    // b there and not behind G inside F.
    QTest::newRow("a nested folder's last item goes before the next visible node")
        << "F+(G+(a)) b"
        << "a" << false << true << "F+(G+()) a b";
}

void TestTRecTree::moves()
{
    QFETCH(QString, before);
    QFETCH(QString, node);
    QFETCH(bool, up);
    QFETCH(bool, result);
    QFETCH(QString, after);
    TRecTree tree;
    Build(tree, before);
    QTreeWidgetItem* moved = NodeByText(tree, node);
    // Makes the node current so that the check of Selected() below means something: taking an item
    // out of a QTreeWidget and putting it back does not by itself restore its selection.
    tree.setCurrentItem(moved);
    QCOMPARE(up ? tree.MoveNodeUp(moved) : tree.MoveNodeDown(moved), result);
    QCOMPARE(TreeText(tree), after);
    QCOMPARE(Selected(tree), node);
    QVERIFY(!tree.MoveNodeUp(nullptr));
    QVERIFY(!tree.MoveNodeDown(nullptr));
}

void TestTRecTree::drops_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target"); // empty: below every node
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("selected");

    // Going before the target would change nothing here, as a already stands before b. The drop
    // therefore exchanges the neighbours.
    QTest::newRow("record onto the record below swaps them") << "a b c"
                                                             << "a"
                                                             << "b" << true << "b a c"
                                                             << "a";
    // From "a b c", a is placed before c, which gives "b a c". The result equals the row above but
    // is reached by another rule.
    QTest::newRow("record onto a later record goes before it") << "a b c"
                                                               << "a"
                                                               << "c" << true << "b a c"
                                                               << "a";
    QTest::newRow("record onto a folder goes first inside") << "a F(b)"
                                                            << "a"
                                                            << "F" << true << "F(a b)"
                                                            << "a";
    QTest::newRow("folder onto a folder goes first inside") << "F(a) G(b)"
                                                            << "G"
                                                            << "F" << true << "F(G(b) a)"
                                                            << "G";
    // Unlike a dropped record, a folder does not land beside the target. It goes to the front of
    // the target's level, before a, although it was dropped on b.
    QTest::newRow("folder onto a record goes first in its level") << "F(a b) G()"
                                                                  << "G"
                                                                  << "b" << true << "F(G() a b)"
                                                                  << "G";
    QTest::newRow("record onto itself") << "a b"
                                        << "a"
                                        << "a" << false << "a b"
                                        << "a";
    QTest::newRow("folder onto itself") << "F(a) b"
                                        << "F"
                                        << "F" << false << "F(a) b"
                                        << "F";
    // Refused because the folder would become its own descendant and its branch would lose its
    // connection to the root. A record inside the folder, as in the row after this, is refused for
    // the same reason.
    QTest::newRow("folder into its own subtree") << "F(G(a)) b"
                                                 << "F"
                                                 << "G" << false << "F(G(a)) b"
                                                 << "F";
    QTest::newRow("folder onto a record inside it") << "F(a) b"
                                                    << "F"
                                                    << "a" << false << "F(a) b"
                                                    << "F";
    // With no target the node leaves its folder for the end of the root; F stays behind empty.
    // When the node is already last there, the next row expects false.
    QTest::newRow("nowhere: to the root's end") << "F(a) b"
                                                << "a"
                                                << "" << true << "F() b a"
                                                << "a";
    QTest::newRow("nowhere, already last at the root") << "a b"
                                                       << "b"
                                                       << "" << false << "a b"
                                                       << "b";
}

void TestTRecTree::drops()
{
    QFETCH(QString, before);
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(bool, result);
    QFETCH(QString, after);
    QFETCH(QString, selected);
    TRecTree tree;
    Build(tree, before);
    tree.setCurrentItem(NodeByText(tree, dragged));
    QCOMPARE(tree.DropOn(target.isEmpty() ? nullptr : NodeByText(tree, target)), result);
    QCOMPARE(TreeText(tree), after);
    // The dragged node stays selected in each row, whether the drop succeeded or was refused.
    QCOMPARE(Selected(tree), selected);
}

void TestTRecTree::dropAtAPoint()
{
    TRecTree tree;
    Build(tree, QStringLiteral("a b c"));
    tree.resize(200, 200);
    tree.show();
    // The item rectangles used below are dependable only once the window is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.setCurrentItem(NodeByText(tree, QStringLiteral("c")));
    const QPoint onA = tree.visualItemRect(NodeByText(tree, QStringLiteral("a"))).center();
    // Dropping c on the earlier node a puts it before a. It has to stay the current node, because
    // the second drop moves it again.
    QVERIFY(tree.DragDrop(&tree, &tree, onA.x(), onA.y()));
    QCOMPARE(TreeText(tree), QStringLiteral("c a b"));
    QVERIFY(tree.DragDrop(&tree, &tree, 100, 190)); // below every node
    QCOMPARE(TreeText(tree), QStringLiteral("a b c"));
}

void TestTRecTree::saveAfterASecondWriterIsRefused()
{
    RecordStoreKit kit;
    kit.Fill(J(Names), J(R"([{"_ID": "r1"}, {"_ID": "r2"}])"));
    RecordingPrompts prompts;
    TRecTree first;
    TRecTree second;
    // Both trees load before either saves, so they start from the same stored state and the same
    // counter.
    for (TRecTree* tree : {&first, &second}) {
        tree->SetCollectionsData(kit.Data());
        tree->Load();
    }
    first.setCurrentItem(first.topLevelItem(1));
    first.MoveNodeUp(first.topLevelItem(1));
    QVERIFY(first.SaveTree());
    QVERIFY(!first.Changed());

    second.setCurrentItem(second.topLevelItem(0));
    second.DelSelected();
    // This tree's load is older than the first tree's save, so its save is refused. The store
    // keeps the first writer's order, and this tree keeps both its edit and its changed flag, so
    // the user's work is not lost.
    QVERIFY(!second.SaveTree());
    QVERIFY(second.Changed());
    QVERIFY(kit.StoredTree().deepEquals(J(R"([{"_ID": "r2"}, {"_ID": "r1"}])")));
    QCOMPARE(TreeText(second), QStringLiteral("Two"));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file;
// without it the program would not link.
QTEST_MAIN(TestTRecTree)
#include "test_TRecTree.moc"
