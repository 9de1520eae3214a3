// The record reference editor on a real store: its display, the picker in list and tree mode,
// choosing and clearing, read-only and enabled states, drops from a record-editing frame, and its
// binding rule. The picker is shown without an event loop of its own, so the tests drive it directly.

#include "RecordStoreKit.h"
#include "TreeText.h"

#include "tests/RecordingPrompts.h"

#include "binding/TLayerOfComps.h"
#include "recordui/TJFrame.h"
#include "recordui/TJFrameDragData.h"
#include "recordui/TRefEdit.h"

#include <QDropEvent>
#include <QListWidget>
#include <QPushButton>

namespace {

const char* Names = R"({"r1": "One", "r2": "Two", "r3": "Three"})";
// r1 lies at the root, r2 and r3 inside folder F. Pointing at r3 therefore shows whether the
// picker opens the folder of the referenced record.
const char* Tree = R"([{"_ID": "r1"}, {"_ID": "f", "text": "F", "child": [{"_ID": "r2"}, {"_ID": "r3"}]}])";

// A picker that is done is deleted later, through a posted event. As no event loop runs between
// the steps of a test, those events have to be delivered by hand; nullptr means for any receiver.
void DeletePicker()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestTRefEdit : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function, and around each row of one with
    // data, so a row starts with a new store, form and editor.
    void init();
    void cleanup();

    void display_data();
    void display();
    void buttonsSitSquareAtTheRightEnd();
    void oneCollectionOpensOnItsTree();
    void referenceIntoTheSecondOpensItsTree();
    void emptyReferenceOpensOnTheList();
    void refusedCollectionIsLeftOut();
    void choosingARecord();
    void foldersAreNotChosen();
    void clearEmptiesTheReference();
    void enterAndDoubleClickChooseTheHighlightedEntry_data();
    void enterAndDoubleClickChooseTheHighlightedEntry();
    void folderSelectChoosesAndShowsFolders();
    void readOnlyAndEnabled();
    void dragFromAFrame_data();
    void dragFromAFrame();
    void bindingRoundTrip();

private:
    TCollectionData things() const { return m_kit->Data(); }
    // The second collection. Its records are in "Others" and its tree is the record "Others" in
    // "Trees", both filled by init(). Tests register it only when they need two choices.
    TCollectionData others() const
    {
        return m_kit->store->SC(QStringLiteral("Others"), QStringLiteral("Trees"), QStringLiteral("Others"));
    }

    std::unique_ptr<RecordStoreKit> m_kit;
    std::unique_ptr<RecordingPrompts> m_prompts;
    std::unique_ptr<QWidget> m_form;
    // Not owned: the form is its parent and deletes it. The pointer is valid from init() until
    // cleanup() resets the form.
    TRefEdit* m_edit = nullptr;
    // Counts the OnChange calls, so a test can tell both a missing notification and a doubled one.
    int m_changes = 0;
};

void TestTRefEdit::init()
{
    m_kit = std::make_unique<RecordStoreKit>();
    m_kit->Fill(J(Names), J(Tree));
    TDbCollectionItem* others = m_kit->store->CollectionByName(QStringLiteral("Others"));
    others->NewRecord(QStringLiteral("o1"), J(R"({"Name": "Other one"})"));
    others->NewRecord(QStringLiteral("o2"), J(R"({"Name": "Other two"})"));
    // The tree refers to the two records created just above; with both present, loading it has
    // nothing to ask about.
    m_kit->Trees()->NewRecord(QStringLiteral("Others"), J(R"([{"_ID": "o1"}, {"_ID": "o2"}])"));
    m_prompts = std::make_unique<RecordingPrompts>();
    m_form = std::make_unique<QWidget>();
    m_form->resize(600, 500);
    m_edit = new TRefEdit(m_form.get());
    // The names of the button, the picker and its tree are built from this one: RefBtn, RefdForm
    // and RefdFormTreeView.
    m_edit->setObjectName(QStringLiteral("Ref"));
    m_edit->setGeometry(10, 10, 240, 24);
    m_changes = 0;
    m_edit->OnChange = [this](TRefEdit*) { ++m_changes; };
}

void TestTRefEdit::cleanup()
{
    // The editor goes first, while the store behind its collections is still there. Then come
    // pickers waiting for deletion, and last the prompts and the store.
    m_form.reset();
    DeletePicker();
    // Applies to all tests of the class: none of them may cause a question, and one that does
    // fails here.
    QVERIFY(m_prompts->asked.isEmpty());
    m_prompts.reset();
    m_kit.reset();
}

void TestTRefEdit::display_data()
{
    QTest::addColumn<bool>("enableEmpty");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("text"); // empty: the empty state

    QTest::newRow("empty reference") << false << ""
                                     << ""
                                     << "";
    QTest::newRow("empty reference, empty allowed") << true << ""
                                                    << ""
                                                    << "";
    QTest::newRow("a record") << false << "r2"
                              << "Things"
                              << "Two";
    // The reference is not empty but has no record behind it, so it is displayed exactly like an
    // empty one.
    QTest::newRow("a record that does not exist") << false << "gone"
                                                  << "Things"
                                                  << "";
    // Record o1 does exist in the store. It is not shown because display() registers only Things
    // with the editor.
    QTest::newRow("a collection that is not registered") << false << "o1"
                                                         << "Others"
                                                         << "";
}

void TestTRefEdit::display()
{
    QFETCH(bool, enableEmpty);
    QFETCH(QString, id);
    QFETCH(QString, collection);
    QFETCH(QString, text);
    m_edit->AddCollData(things());
    m_edit->SetEnableEmpty(enableEmpty);
    // A valid reference is set first, so that a row ending in the empty state has to clear the
    // text, alignment and button left from "One".
    m_edit->SetRecordID({QStringLiteral("r1"), QStringLiteral("Things")});
    m_edit->SetRecordID({id, collection});
    // One notification for each SetRecordID call, also when the new reference is empty or leads
    // nowhere.
    QCOMPARE(m_changes, 2);
    // The identifier is kept even if no record is found for it; only the display falls back to the
    // empty state.
    QCOMPARE(m_edit->RecordID()._ID, id);
    QCOMPARE(m_edit->RecordID().Collection, collection);
    QCOMPARE(m_edit->text(), text);
    const bool empty = text.isEmpty();
    // The mask drops the vertical part of the alignment, which would otherwise make the comparison
    // fail.
    QCOMPARE(m_edit->alignment() & Qt::AlignHorizontal_Mask, empty ? Qt::AlignHCenter : Qt::AlignLeft);
    QCOMPARE(m_edit->BtnOpen()->isHidden(), empty);
    const QColor base = m_edit->palette().color(QPalette::Base);
    // Red follows the empty display, not the empty identifier: a reference to a missing record is
    // red too, unless empty is allowed.
    QCOMPARE(base == QColor(Qt::red), empty && !enableEmpty);
    QVERIFY(m_edit->isReadOnly());
}

void TestTRefEdit::buttonsSitSquareAtTheRightEnd()
{
    m_edit->AddCollData(things());
    m_edit->SetRecordID({QStringLiteral("r1"), QStringLiteral("Things")});
    // A hidden widget gets its resize event only when it is shown. With the form visible the
    // buttons are placed at once.
    m_form->show();
    m_edit->resize(200, 26);
    const QRect dots = m_edit->Button()->geometry();
    const QRect open = m_edit->BtnOpen()->geometry();
    // A height of 26 less one pixel above and below gives squares of 24. The right button starts
    // at 200 - 24 - 1 = 175 and the left one at 200 - 48 - 2 = 150, leaving one pixel between them
    // and one at the edge.
    QCOMPARE(dots, QRect(200 - 24 - 1, 1, 24, 24));
    QCOMPARE(open, QRect(200 - 48 - 2, 1, 24, 24));
    QCOMPARE(m_edit->Button()->text(), QStringLiteral("..."));
    QCOMPARE(m_edit->BtnOpen()->text(), QStringLiteral("O"));
    // Clicking the button must not take the keyboard focus away from the editor.
    QCOMPARE(m_edit->Button()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_edit->Button()->objectName(), QStringLiteral("RefBtn"));
}

void TestTRefEdit::oneCollectionOpensOnItsTree()
{
    m_edit->AddCollData(things());
    m_edit->SetTreeCaption(QStringLiteral("Pick a thing"));
    m_edit->SetRecordID({QStringLiteral("r3"), QStringLiteral("Things")});
    m_form->show();
    m_edit->ShowPicker();
    QWidget* picker = m_edit->Picker();
    QVERIFY(picker);
    QCOMPARE(picker->objectName(), QStringLiteral("RefdForm"));
    QCOMPARE(picker->windowTitle(), QStringLiteral("Pick a thing"));
    QCOMPARE(picker->size(), QSize(400, 400));
    QVERIFY(picker->isModal());
    QVERIFY(m_edit->ListBox()->isHidden());
    QVERIFY(!m_edit->TreeView()->isHidden());
    // Asks whether the button would be visible if the picker were, which does not depend on the
    // picker being on screen. With one collection there is no list to go back to, so Back is not
    // offered.
    QVERIFY(!m_edit->BtnBack()->isVisibleTo(picker));
    QVERIFY(m_edit->BtnSelect()->isVisibleTo(picker));
    // A null pointer, not a hidden button: Clear is made only when an empty reference is allowed.
    QVERIFY(!m_edit->BtnClear());
    QCOMPARE(m_edit->BtnSelect()->text(), QStringLiteral("Select"));
    QCOMPARE(m_edit->PanelButtons()->height(), 40);
    QCOMPARE(m_edit->TreeView()->objectName(), QStringLiteral("RefdFormTreeView"));
    // The referenced record's node is selected, its folder opened.
    QCOMPARE(TreeText(*m_edit->TreeView()), QStringLiteral("One F+(Two Three)"));
    QCOMPARE(m_edit->TreeView()->currentItem()->text(0), QStringLiteral("Three"));
    QVERIFY(!m_edit->TreeView()->currentItem()->icon(0).isNull());
    // A second "..." brings back the same picker.
    m_edit->ShowPicker();
    QCOMPARE(m_edit->Picker(), picker);
}

void TestTRefEdit::referenceIntoTheSecondOpensItsTree()
{
    m_edit->AddCollData(things());
    m_edit->AddCollData(others());
    // The reference names the second collection, so the picker skips the list and opens that tree,
    // not the one registered first.
    m_edit->SetRecordID({QStringLiteral("o2"), QStringLiteral("Others")});
    m_edit->ShowPicker();
    QVERIFY(m_edit->ListBox()->isHidden());
    QCOMPARE(TreeText(*m_edit->TreeView()), QStringLiteral("Other one Other two"));
    QCOMPARE(m_edit->TreeView()->currentItem()->text(0), QStringLiteral("Other two"));
    QVERIFY(m_edit->BtnBack()->isVisibleTo(m_edit->Picker()));
    QCOMPARE(m_edit->BtnBack()->text(), QStringLiteral("<< Back"));

    m_edit->BtnBack()->click();
    QVERIFY(!m_edit->ListBox()->isHidden());
    QVERIFY(m_edit->TreeView()->isHidden());
    QVERIFY(!m_edit->BtnBack()->isVisibleTo(m_edit->Picker()));
    QCOMPARE(m_edit->ListBox()->count(), 2);
    // Going back leaves the collection just shown highlighted in the list.
    QCOMPARE(m_edit->ListBox()->currentItem()->text(), QStringLiteral("Others"));
}

void TestTRefEdit::emptyReferenceOpensOnTheList()
{
    m_edit->AddCollData(things());
    m_edit->AddCollData(others());
    m_edit->ShowPicker();
    QVERIFY(!m_edit->ListBox()->isHidden());
    QVERIFY(m_edit->TreeView()->isHidden());
    QVERIFY(m_edit->ListBox()->selectedItems().isEmpty());
    // With no entry highlighted, Select must do nothing: the list stays, the picker stays open and
    // the reference is not touched.
    m_edit->BtnSelect()->click();
    QVERIFY(!m_edit->ListBox()->isHidden());
    QVERIFY(m_edit->TreeView()->isHidden());
    QVERIFY(m_edit->Picker());
    QCOMPARE(m_changes, 0);

    m_edit->ListBox()->setCurrentRow(0);
    m_edit->BtnSelect()->click();
    // F carries no "+" here: without a reference into it there is no reason to open the folder.
    QCOMPARE(TreeText(*m_edit->TreeView()), QStringLiteral("One F(Two Three)"));
}

void TestTRefEdit::refusedCollectionIsLeftOut()
{
    m_edit->AddCollData(things());
    m_edit->AddCollData(others());
    QStringList offered;
    m_edit->OnAddCollData = [&](TRefEdit*, const TCollectionData& data, bool& canAdd) {
        offered << data.Records->Name();
        // The answer goes back through the reference parameter. Things is refused and Others
        // accepted.
        canAdd = data.Records->Name() != QStringLiteral("Things");
    };
    m_edit->ShowPicker();
    // The handler is asked about both collections in the order of registration, the refused one
    // included.
    QCOMPARE(offered, (QStringList{QStringLiteral("Things"), QStringLiteral("Others")}));
    QCOMPARE(m_edit->ListBox()->count(), 1);
    QCOMPARE(m_edit->ListBox()->item(0)->text(), QStringLiteral("Others"));
    // Row 0 of the list is Others, although Things was registered first. A list row must therefore
    // not be used as an index into the registered collections, or the wrong tree would open.
    m_edit->ListBox()->setCurrentRow(0);
    m_edit->BtnSelect()->click();
    QCOMPARE(TreeText(*m_edit->TreeView()), QStringLiteral("Other one Other two"));
    m_edit->TreeView()->setCurrentItem(m_edit->TreeView()->topLevelItem(0));
    m_edit->BtnSelect()->click();
    QCOMPARE(m_edit->RecordID()._ID, QStringLiteral("o1"));
    QCOMPARE(m_edit->RecordID().Collection, QStringLiteral("Others"));
}

void TestTRefEdit::choosingARecord()
{
    m_edit->AddCollData(things());
    m_edit->ShowPicker();
    // A QPointer becomes null when its widget is destroyed, so the checks below can tell a hidden
    // picker from a deleted one.
    QPointer<QWidget> picker = m_edit->Picker();
    m_edit->TreeView()->setCurrentItem(NodeByText(*m_edit->TreeView(), QStringLiteral("Two")));
    m_edit->BtnSelect()->click();
    QCOMPARE(m_edit->RecordID()._ID, QStringLiteral("r2"));
    QCOMPARE(m_edit->RecordID().Collection, QStringLiteral("Things"));
    QCOMPARE(m_edit->text(), QStringLiteral("Two"));
    QCOMPARE(m_changes, 1);
    // Hidden at once but deleted later. The click comes from a button inside the picker, and
    // destroying that button while its signal is still being handled would be unsafe.
    QVERIFY(!picker->isVisible());
    DeletePicker();
    QVERIFY(!picker);
    QVERIFY(!m_edit->Picker());
}

void TestTRefEdit::foldersAreNotChosen()
{
    m_edit->AddCollData(things());
    m_edit->ShowPicker();
    m_edit->TreeView()->setCurrentItem(NodeByText(*m_edit->TreeView(), QStringLiteral("F")));
    // Both ways of choosing are tried on a folder, the Select handler and a double click. Neither
    // may change the reference or close the picker.
    m_edit->SelectRecordClick();
    emit m_edit->TreeView()->itemDoubleClicked(m_edit->TreeView()->currentItem(), 0);
    QCOMPARE(m_changes, 0);
    QVERIFY(m_edit->Picker());
}

void TestTRefEdit::clearEmptiesTheReference()
{
    m_edit->AddCollData(things());
    m_edit->SetEnableEmpty(true);
    m_edit->SetRecordID({QStringLiteral("r1"), QStringLiteral("Things")});
    m_edit->ShowPicker();
    QVERIFY(m_edit->BtnClear());
    QCOMPARE(m_edit->BtnClear()->text(), QStringLiteral("Clear"));
    // The layout gives the buttons their final places only when the picker is shown, so this comes
    // before the positions are read.
    m_edit->Picker()->show();
    // Left to right: Select, Clear, with 16 pixels after the last.
    const int selectX = m_edit->BtnSelect()->mapTo(m_edit->Picker(), QPoint()).x();
    const QPoint clearAt = m_edit->BtnClear()->mapTo(m_edit->Picker(), QPoint());
    QVERIFY(selectX < clearAt.x());
    // The picker is 400 wide, so the right edge of Clear has to be at 384.
    QCOMPARE(clearAt.x() + m_edit->BtnClear()->width(), 400 - 16);
    m_edit->BtnClear()->click();
    QCOMPARE(m_edit->RecordID()._ID, QString());
    QCOMPARE(m_edit->text(), QString());
    // One change from setting r1 and one from clearing it.
    QCOMPARE(m_changes, 2);
    QVERIFY(!m_edit->Picker() || !m_edit->Picker()->isVisible());
}

void TestTRefEdit::enterAndDoubleClickChooseTheHighlightedEntry_data()
{
    QTest::addColumn<bool>("enableEmpty");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("Enter") << false << false;
    QTest::newRow("Enter, EnableEmpty") << true << false;
    QTest::newRow("double click, EnableEmpty") << true << true;
}

// The list and then the tree: arrowing to an entry and choosing it as a keyboard or mouse user does.
void TestTRefEdit::enterAndDoubleClickChooseTheHighlightedEntry()
{
    QFETCH(bool, enableEmpty);
    QFETCH(bool, doubleClick);
    m_edit->AddCollData(things());
    m_edit->AddCollData(others());
    m_edit->SetEnableEmpty(enableEmpty);
    m_form->show();
    m_edit->ShowPicker();
    QWidget* picker = m_edit->Picker();
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    // Enter in a dialog presses the default button. With EnableEmpty there is also a Clear button,
    // and if that were the default, Enter would empty the reference instead of choosing.
    for (QPushButton* button : picker->findChildren<QPushButton*>())
        QCOMPARE(button->isDefault(), button == m_edit->BtnSelect());
    // Nothing is current at first, so the first Down reaches the first entry and the second Down
    // the next: Others in the list, o2 in the tree.
    const auto choose = [&](QAbstractItemView* view) {
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        const QPoint at = view->visualRect(view->currentIndex()).center();
        if (doubleClick) {
            // A user's double click begins with an ordinary click, so that is sent first; alone it
            // must not choose anything.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at); // the double click's own event
        } else {
            QTest::keyClick(view, Qt::Key_Return);
        }
    };
    choose(m_edit->ListBox());
    QVERIFY(m_edit->ListBox()->isHidden());
    QCOMPARE(TreeText(*m_edit->TreeView()), QStringLiteral("Other one Other two"));
    // Choosing a collection only moves on to its tree. One key press or double click must not run
    // through both stages.
    QCOMPARE(m_changes, 0);
    choose(m_edit->TreeView());
    QCOMPARE(m_edit->RecordID()._ID, QStringLiteral("o2"));
    QCOMPARE(m_edit->RecordID().Collection, QStringLiteral("Others"));
    QCOMPARE(m_changes, 1);
}

void TestTRefEdit::folderSelectChoosesAndShowsFolders()
{
    m_edit->AddCollData(things());
    // Set before the picker opens, because the tree then leaves out the records and F appears
    // without Two and Three.
    m_edit->SetFolderSelect(true);
    m_edit->ShowPicker();
    QCOMPARE(TreeText(*m_edit->TreeView()), QStringLiteral("F()"));
    m_edit->TreeView()->setCurrentItem(m_edit->TreeView()->topLevelItem(0));
    m_edit->BtnSelect()->click();
    QCOMPARE(m_edit->RecordID()._ID, QStringLiteral("f"));
    QCOMPARE(m_edit->text(), QStringLiteral("F"));
    // A folder is no record to open, so the open button stays hidden although the text is not
    // empty. For a record, as display() checks, it would be visible.
    QVERIFY(m_edit->BtnOpen()->isHidden());
}

void TestTRefEdit::readOnlyAndEnabled()
{
    QVERIFY(!m_edit->Button()->isEnabled()); // nothing registered to pick from
    // With nothing registered, the call returns without making a picker.
    m_edit->ShowPicker();
    QVERIFY(!m_edit->Picker());
    m_edit->AddCollData(things());
    QVERIFY(m_edit->Button()->isEnabled());

    m_edit->SetReadOnly(true);
    QVERIFY(!m_edit->Button()->isEnabled());
    // Read-only stops the choice of another record, but the present one can still be opened.
    QVERIFY(m_edit->BtnOpen()->isEnabled());
    // Enabling does not override read-only. The "..." button needs a registered collection, an
    // enabled editor and read-only off, and the steps here vary these one at a time.
    m_edit->SetEnabled(true);
    QVERIFY(!m_edit->Button()->isEnabled());
    m_edit->SetReadOnly(false);
    QVERIFY(m_edit->Button()->isEnabled());
    m_edit->SetEnabled(false);
    QVERIFY(!m_edit->Button()->isEnabled());
    QVERIFY(!m_edit->Enabled());
    m_edit->SetVisible(false);
    QVERIFY(!m_edit->Visible());
    // isHidden() tells about the button itself, so it must follow the editor.
    QVERIFY(m_edit->Button()->isHidden());
}

void TestTRefEdit::dragFromAFrame_data()
{
    QTest::addColumn<QString>("frameCollection");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("registered") << "Things" << true;
    QTest::newRow("not registered") << "Others" << false;
}

void TestTRefEdit::dragFromAFrame()
{
    QFETCH(QString, frameCollection);
    QFETCH(bool, accepted);
    m_edit->AddCollData(things());
    TJFrame frame;
    // In the second row the frame shows a collection that is in the store but not registered with
    // the editor.
    frame.SetCollectionsData(frameCollection == QStringLiteral("Things") ? things() : others());
    frame.LoadTree();
    QObject* seenSource = nullptr;
    // Only records the source. The bool parameter is left alone, so accepting or refusing remains
    // the editor's own decision.
    m_edit->OnDragOver = [&](TRefEdit*, QObject* source, const QPoint&, bool&) { seenSource = source; };

    // Refers to the frame, so it is declared after it and destroyed before it.
    TJFrameDragData data(&frame);
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_edit, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // The handler gets the frame's tree as the source, not the frame, and is called for the
    // refused drag as well.
    QCOMPARE(seenSource, frame.RecTree());

    QMimeData foreign;
    // Plain text that happens to be a valid identifier is not enough: a drag without a frame
    // behind it is refused.
    foreign.setText(QStringLiteral("r1"));
    QDragEnterEvent other(QPoint(5, 5), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_edit, &other);
    QVERIFY(!other.isAccepted());

    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent in both rows, even after the drag was refused on entering. The drop has to check the
    // collection again by itself, or the second row would take over a record from Others.
    QCoreApplication::sendEvent(m_edit, &drop);
    QCOMPARE(m_edit->RecordID()._ID, accepted ? frame.GetCurrentID() : QString());
    QCOMPARE(m_edit->text(), accepted ? QStringLiteral("One") : QString());
    QCOMPARE(m_changes, accepted ? 1 : 0);
}

void TestTRefEdit::bindingRoundTrip()
{
    m_edit->AddCollData(things());
    TLayerOfComps layer(QStringLiteral("Record"));
    layer.AddComp(QStringLiteral("Ref"), m_edit, vt_String);
    // The default of a reference is an object with both members present and empty, not an empty
    // string, even though the component is added as vt_String.
    QVERIFY(layer.Default().member(QStringLiteral("Ref")).deepEquals(J(R"({"_ID": "", "_CL": ""})")));

    layer.SetCompInfo(J(R"({"Ref": {"_ID": "r2", "_CL": "Things"}})"));
    QCOMPARE(m_edit->text(), QStringLiteral("Two"));
    // Loading through the layer takes the same path as any other change and notifies once.
    QCOMPARE(m_changes, 1);
    QVERIFY(layer.GetCompInfo().deepEquals(J(R"({"Ref": {"_ID": "r2", "_CL": "Things"}})")));

    layer.SetCompInfo(J(R"({"Ref": {"_ID": 7}})"));
    // The number 7 becomes the string "7". The missing _CL becomes empty and does not keep
    // "Things" from the value before.
    QVERIFY(layer.GetCompInfo().deepEquals(J(R"({"Ref": {"_ID": "7", "_CL": ""}})")));
    // A value with no entry for the component resets it to the default, so "7" must not survive.
    layer.SetCompInfo({});
    QVERIFY(layer.GetCompInfo().deepEquals(J(R"({"Ref": {"_ID": "", "_CL": ""}})")));
}

QTEST_MAIN(TestTRefEdit)
#include "test_TRefEdit.moc"
