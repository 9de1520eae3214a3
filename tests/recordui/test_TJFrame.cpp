// The record-editing frame on a real store: following the tree's selection, the save question and
// its answers, the conflict message, the folder page, the commands, and the store's window lookup
// finding the frame.

#include "RecordStoreKit.h"
#include "TreeText.h"

#include "tests/RecordingPrompts.h"

#include "app/TChildForm.h"
#include "app/TFormMain.h"
#include "binding/TLayerOfComps.h"
#include "binding/TTreeViewOData.h"
#include "recordui/TJFrame.h"
#include "recordui/TRecTree.h"
#include "recordui/TRefEdit.h"

#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QStandardPaths>

namespace {

using TButton = IUserPrompts::TButton;

// Captions by identifier, not whole records: Fill turns "r1": "One" into the record {"Name":
// "One"} stored under r1.
const char* Names = R"({"r1": "One", "r2": "Two", "r3": "Three"})";
// The entries of r1, r2 and r3 carry no "text", so the captions One, Two and Three come from the
// records' names, while the folder brings its own. The folder is entry 2 of the top level, which
// is where the tests look it up in the stored tree.
const char* Tree = R"([{"_ID": "r1"}, {"_ID": "r2"}, {"_ID": "f", "text": "F", "child": [{"_ID": "r3"}]}])";
// Compared whole, line break included. It contains the word "tree", by which
// refusedTreeSaveShowsTheStoredTree picks it out from the other prompts.
const QString TreeRefused = QStringLiteral("The tree can not be saved because it has been changed by another "
                                           "user\nThe tree is shown again as it is stored.");

} // namespace

// A collection's editing window: a frame with one bound field, "Colour".
class TFormThings final : public TChildForm
{
    Q_OBJECT

public:
    // The order matters: the first record is already on show when the constructor ends, so the
    // colour field has to be bound before LoadTree, or "red" would have no control to go to. The
    // title set here is the part before the dash in "Things - One".
    explicit TFormThings(const TCollectionData& data, QWidget* parent = nullptr) : TChildForm(parent)
    {
        setWindowTitle(QStringLiteral("Things"));
        frame = new TJFrame(this);
        colour = new QLineEdit(frame->RecordPage());
        colour->setObjectName(QStringLiteral("EditColour"));
        frame->RecordLayer()->AddComp(QStringLiteral("Colour"), colour, vt_String);
        frame->SetCollectionsData(data);
        frame->LoadTree();
        resize(600, 400);
    }

    TJFrame* frame;
    QLineEdit* colour;
};

// The tests share no state through the fixture: init() builds a fresh store, prompt recorder and
// window before each test function and each data row, and cleanup() takes them down. The answer to
// an expected question has to be queued in m_prompts before the step that raises it, since the
// question is asked and answered inside that step.
class TestTJFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensOnTheFirstRecord();
    void unchangedRecordAsksNothing();
    void saveQuestion_data();
    void saveQuestion();
    void conflictWithASecondWriter_data();
    void conflictWithASecondWriter();
    void beforeSaveCanRefuse();
    void folderShowsTheFolderPage();
    void emptyTreeLeavesTheNameReadOnly();
    void selectRecordRevealsAndLoads();
    void addRecordStoresRecordAndTree();
    void deleteAsksThenRemovesNodeAndRecord_data();
    void deleteAsksThenRemovesNodeAndRecord();
    void movesAndSaveStoreTheTree();
    void refusedTreeSaveShowsTheStoredTree_data();
    void refusedTreeSaveShowsTheStoredTree();
    void formShowFindsAndReusesTheFrameWindow();
    void manyRecordsSurviveASecondStore();

private:
    // Makes the node with that caption current, which the frame follows as it would a user's
    // choice. The frame may put the selection back, so callers check currentItem() afterwards. A
    // caption that is not found records a failure and returns from this helper only, not from the
    // test that called it.
    void select(const QString& caption);

    QString m_startDir;
    // Lives as long as the test object, whose destructor removes the folder; cleanupTestCase() has
    // left it by then.
    QTemporaryDir m_workDir;
    std::unique_ptr<RecordStoreKit> m_kit;
    std::unique_ptr<RecordingPrompts> m_prompts;
    std::unique_ptr<TFormThings> m_form;
    // Borrowed from the frame in m_form: valid from the end of init() until cleanup() destroys the
    // window.
    TRecTree* m_tree = nullptr;
};

void TestTJFrame::initTestCase()
{
    // Sends the standard writable locations to test folders, so that a run does not touch the
    // user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    m_startDir = QDir::currentPath();
    QDir::setCurrent(m_workDir.path()); // the main frame's store first reads its name from here
}

void TestTJFrame::cleanupTestCase()
{
    // Steps out of the temporary folder before m_workDir removes it.
    QDir::setCurrent(m_startDir);
}

void TestTJFrame::init()
{
    m_kit = std::make_unique<RecordStoreKit>();
    m_kit->Fill(J(Names), J(Tree));
    // Three gets no colour on purpose: unchangedRecordAsksNothing needs a record that lacks the
    // member of a bound control.
    JsonValue colours = J(R"({"r1": "red", "r2": "blue"})");
    for (const auto& [id, colour] : colours.members()) {
        JsonValue record = m_kit->Things()->GetRecord(id);
        record.setMember(QStringLiteral("Colour"), colour);
        // The identifier is already stored by Fill, so this replaces the record. It was read first
        // so that its "Name" is kept beside the new "Colour".
        m_kit->Things()->NewRecord(id, record);
    }
    // Made before the window, so that a prompt raised while the window loads would be recorded
    // too; opensOnTheFirstRecord checks that there is none.
    m_prompts = std::make_unique<RecordingPrompts>();
    m_form = std::make_unique<TFormThings>(m_kit->Data());
    m_tree = m_form->frame->RecTree();
}

void TestTJFrame::cleanup()
{
    // The window goes first: its frame works on the kit's store, and the store's collection lists
    // that frame among its attached ones. The store goes last.
    m_form.reset();
    m_prompts.reset();
    m_kit.reset();
}

void TestTJFrame::select(const QString& caption)
{
    QTreeWidgetItem* node = NodeByText(*m_tree, caption);
    QVERIFY2(node, qPrintable(caption));
    m_tree->setCurrentItem(node);
}

void TestTJFrame::opensOnTheFirstRecord()
{
    TJFrame* frame = m_form->frame;
    // No "+" after F: the folder starts collapsed.
    QCOMPARE(TreeText(*m_tree), QStringLiteral("One Two F(Three)"));
    QCOMPARE(m_tree->currentItem()->text(0), QStringLiteral("One"));
    QCOMPARE(frame->GetCurrentID(), QStringLiteral("r1"));
    QCOMPARE(frame->EditName()->text(), QStringLiteral("One"));
    QCOMPARE(m_form->colour->text(), QStringLiteral("red"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Things - One"));
    QCOMPARE(frame->FramePages()->currentWidget(), frame->RecordPage());
    QCOMPARE(m_kit->Things()->AttachedJFrames(), QList<QObject*>{frame});
    QVERIFY(m_prompts->asked.isEmpty());
}

void TestTJFrame::unchangedRecordAsksNothing()
{
    // The handler is set after the window has loaded One, so that load is not counted. Going to
    // Two makes 1, then Three and back to One make 3.
    int changes = 0;
    m_form->frame->OnRecordChanged = [&](TJFrame*) { ++changes; };
    select(QStringLiteral("Two"));
    QVERIFY(m_prompts->asked.isEmpty());
    QCOMPARE(m_form->colour->text(), QStringLiteral("blue"));
    QCOMPARE(m_form->frame->GetCurrentID(), QStringLiteral("r2"));
    QCOMPARE(changes, 1);

    // A record without a member of a bound control shows that control's default, which is no change.
    select(QStringLiteral("Three"));
    select(QStringLiteral("One"));
    QVERIFY(m_prompts->asked.isEmpty());
    QCOMPARE(changes, 3);
}

// The last column is the caption of r1's node. It follows the stored name, not the text being
// typed: "Uno" appears in the tree only when the answer is Yes, although the name field holds it
// in each row.
void TestTJFrame::saveQuestion_data()
{
    QTest::addColumn<TButton>("answer");
    QTest::addColumn<QString>("selectedAfter");
    QTest::addColumn<QString>("storedColour");
    QTest::addColumn<QString>("firstCaption");

    QTest::newRow("Yes saves and moves on") << TButton::Yes << "Two"
                                            << "green"
                                            << "Uno";
    QTest::newRow("No discards and moves on") << TButton::No << "Two"
                                              << "red"
                                              << "One";
    QTest::newRow("Cancel stays on the record") << TButton::Cancel << "One"
                                                << "red"
                                                << "One";
    QTest::newRow("closed unanswered counts as Cancel") << TButton::None << "One"
                                                        << "red"
                                                        << "One";
}

// Edits both the bound field and the name of One, then tries to leave for Two. The single question
// must come from that one step, and the answer decides three things together: where the selection
// ends, what is stored, and whether OnSaveQueryDone is called.
void TestTJFrame::saveQuestion()
{
    QFETCH(TButton, answer);
    QFETCH(QString, selectedAfter);
    QFETCH(QString, storedColour);
    QFETCH(QString, firstCaption);
    TJFrame* frame = m_form->frame;
    QList<JsonValue> settled;
    frame->OnSaveQueryDone = [&](TJFrame*, const JsonValue& record) { settled << record; };
    m_form->colour->setText(QStringLiteral("green"));
    frame->EditName()->setText(QStringLiteral("Uno"));
    m_prompts->answers = {answer};

    select(QStringLiteral("Two"));

    QCOMPARE(m_prompts->asked.size(), 1);
    const RecordingPrompts::TPrompt& asked = m_prompts->asked[0];
    QCOMPARE(asked.text, QStringLiteral("Record \"Uno\" was changed! Save changes?"));
    // The question names the record as edited, "Uno", while the window title still shows the name
    // it was loaded with.
    QCOMPARE(asked.caption, QStringLiteral("Things - One"));
    QCOMPARE(asked.buttons, TButton::Yes | TButton::No | TButton::Cancel);
    QCOMPARE(asked.kind, IUserPrompts::TKind::Warning);
    QCOMPARE(m_tree->currentItem()->text(0), selectedAfter);
    QCOMPARE(m_tree->topLevelItem(0)->text(0), firstCaption);
    QCOMPARE(m_kit->Things()->GetRecord(QStringLiteral("r1")).member(QStringLiteral("Colour")).asString(),
             storedColour);
    // After a move the field shows the colour of r2, "blue". After Cancel or no answer it still
    // holds the unsaved "green", and OnSaveQueryDone has not been called, since nothing was
    // settled.
    const bool moved = selectedAfter == QStringLiteral("Two");
    QCOMPARE(m_form->colour->text(), moved ? QStringLiteral("blue") : QStringLiteral("green"));
    QCOMPARE(frame->CurrentNode(), m_tree->currentItem());
    QCOMPARE(settled.size(), moved ? 1 : 0);
    // With No the handler receives the record as stored, without the edits; with Yes it receives
    // the new one.
    if (answer == TButton::No)
        QVERIFY(settled[0].deepEquals(J(R"({"Name": "One", "Colour": "red"})")));
    if (answer == TButton::Yes) {
        QVERIFY(settled[0].deepEquals(J(R"({"Name": "Uno", "Colour": "green"})")));
        // A second store over the same file shows that the save reached the file and not only the
        // first store's memory. The temporary store lives until the end of the full expression, so
        // it is still there during the comparison.
        QVERIFY(m_kit->Open()
                    ->CollectionByName(QStringLiteral("Things"))
                    ->GetRecord(QStringLiteral("r1"))
                    .deepEquals(settled[0]));
    }
}

void TestTJFrame::conflictWithASecondWriter_data()
{
    QTest::addColumn<bool>("byFrame"); // the other writer is a second frame; else a counted update

    QTest::newRow("a second frame") << true;
    QTest::newRow("a counted update") << false;
}

// Both writers work on the same store as m_form's frame and write after that frame has loaded r1,
// so the counter it holds is out of date when it tries to save. The answer Yes therefore leads to
// a refusal, and the other writer's record must survive.
void TestTJFrame::conflictWithASecondWriter()
{
    QFETCH(bool, byFrame);
    TJFrame* frame = m_form->frame;
    const JsonValue theirs = J(R"({"Name": "One", "Colour": "theirs"})");
    TFormThings other(m_kit->Data());
    if (byFrame) {
        other.colour->setText(QStringLiteral("theirs"));
        QVERIFY(other.frame->SaveRecord(QStringLiteral("r1"), theirs));
    } else {
        // The value 0 is only a start: GetRecord puts the record's current counter here, and the
        // update is accepted because it passes that one.
        int cntr = 0;
        m_kit->Things()->GetRecord(QStringLiteral("r1"), cntr, true);
        QVERIFY(m_kit->Things()->UpdateRecord(QStringLiteral("r1"), theirs, cntr));
    }
    m_form->colour->setText(QStringLiteral("mine"));
    // One answer is enough for two prompts: the question takes it, and the refusal that follows is
    // a plain message.
    m_prompts->answers = {TButton::Yes};

    select(QStringLiteral("Two"));

    QCOMPARE(m_prompts->asked.size(), 2);
    const RecordingPrompts::TPrompt& message = m_prompts->asked[1];
    QCOMPARE(message.what, RecordingPrompts::TPrompt::TWhat::Message);
    QCOMPARE(message.text,
             QStringLiteral("Record \"One\" can not be saved because it has been changed by another user"));
    QCOMPARE(message.placement.atOwnerPoint, std::optional<QPoint>(QPoint(50, 50)));
    QCOMPARE(message.owner, m_form.get());
    QVERIFY(m_kit->Things()->GetRecord(QStringLiteral("r1")).deepEquals(theirs));
    // The frame stays on the record being edited, and asks again at the next change.
    QCOMPARE(m_tree->currentItem()->text(0), QStringLiteral("One"));
    QCOMPARE(frame->CurrentNode(), m_tree->currentItem());
    QCOMPARE(m_form->colour->text(), QStringLiteral("mine"));
    // Giving up the edit is the way out of the conflict: No asks the third prompt, saves nothing,
    // so no further message appears, and moves on to Two.
    m_prompts->answers = {TButton::No};
    select(QStringLiteral("Two"));
    QCOMPARE(m_prompts->asked.size(), 3);
    QCOMPARE(m_form->colour->text(), QStringLiteral("blue"));
}

// A refusal by OnBeforeSave acts like Cancel on the selection, the controls and the store, even
// though the answer was Yes. It differs in one point: OnSaveQueryDone is still called once, with
// the frame's last record, whereas Cancel does not call it.
void TestTJFrame::beforeSaveCanRefuse()
{
    TJFrame* frame = m_form->frame;
    QList<JsonValue> settled;
    frame->OnSaveQueryDone = [&](TJFrame*, const JsonValue& record) { settled << record; };
    frame->OnBeforeSave = [](TJFrame*, bool& canSave) { canSave = false; };
    m_form->colour->setText(QStringLiteral("green"));
    m_prompts->answers = {TButton::Yes};
    select(QStringLiteral("Two"));
    QCOMPARE(m_tree->currentItem()->text(0), QStringLiteral("One"));
    QCOMPARE(m_form->colour->text(), QStringLiteral("green"));
    QCOMPARE(m_kit->Things()->GetRecord(QStringLiteral("r1")).member(QStringLiteral("Colour")).asString(),
             QStringLiteral("red"));
    QCOMPARE(settled.size(), 1);
    QVERIFY(settled[0].deepEquals(frame->LastRecord()));
}

void TestTJFrame::folderShowsTheFolderPage()
{
    TJFrame* frame = m_form->frame;
    select(QStringLiteral("F"));
    QCOMPARE(frame->FramePages()->currentWidget(), frame->FolderPage());
    QCOMPARE(frame->EditName()->text(), QStringLiteral("F"));
    QVERIFY(!frame->EditName()->isReadOnly());
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Things - F"));
    // CurrentNode() stands for the node of a loaded record, so it is null while a folder is
    // selected.
    QCOMPARE(frame->CurrentNode(), nullptr);

    // Renaming a folder renames its node, and the tree is stored when the edit is done.
    frame->EditName()->setFocus();
    // The keys go in after the existing text: "F" and "older" give "Folder". The node's caption
    // follows while typing, before anything is stored.
    QTest::keyClicks(frame->EditName(), QStringLiteral("older"));
    QCOMPARE(m_tree->currentItem()->text(0), QStringLiteral("Folder"));
    // The window is not shown in this test, so the signal that Enter or a loss of focus would send
    // is emitted by hand.
    emit frame->EditName()->editingFinished();
    QCOMPARE(m_kit->StoredTree().item(2).member(QStringLiteral("text")).asString(), QStringLiteral("Folder"));
}

void TestTJFrame::emptyTreeLeavesTheNameReadOnly()
{
    // Only the tree record goes; r1, r2 and r3 stay stored. A new window still shows no nodes,
    // because they are built from the tree record and not from the records.
    m_kit->Trees()->DelRecord(QStringLiteral("Things"));
    TFormThings empty(m_kit->Data());
    QCOMPARE(empty.frame->RecTree()->topLevelItemCount(), 0);
    QCOMPARE(empty.frame->EditName()->text(), QString());
    QVERIFY(empty.frame->EditName()->isReadOnly());
    QCOMPARE(empty.frame->CurrentNode(), nullptr);
}

void TestTJFrame::selectRecordRevealsAndLoads()
{
    TJFrame* frame = m_form->frame;
    QTreeWidgetItem* folder = NodeByText(*m_tree, QStringLiteral("F"));
    QVERIFY(!folder->isExpanded());
    // Three lies in a collapsed folder, so selecting it by identifier has to open F as well.
    frame->SelectRecord(QStringLiteral("r3"));
    QVERIFY(folder->isExpanded());
    QCOMPARE(m_tree->currentItem()->text(0), QStringLiteral("Three"));
    QCOMPARE(frame->GetCurrentID(), QStringLiteral("r3"));
    QCOMPARE(frame->EditName()->text(), QStringLiteral("Three"));

    // An identifier without a node leaves the selection and the loaded record as they were,
    // without a prompt.
    frame->SelectRecord(QStringLiteral("nowhere"));
    QCOMPARE(frame->GetCurrentID(), QStringLiteral("r3"));
    QVERIFY(m_prompts->asked.isEmpty());
}

// The record is stored at once under a new identifier, and the tree with it, with no separate
// save. With a folder selected the new node becomes the last one inside it; with a record
// selected, as for the new folder afterwards, it goes to that record's level.
void TestTJFrame::addRecordStoresRecordAndTree()
{
    TJFrame* frame = m_form->frame;
    select(QStringLiteral("F"));
    frame->AddRecordClick();
    // The "+" marks are dropped because whether F was opened on the way is not what is tested
    // here.
    QCOMPARE(TreeText(*m_tree).remove(QLatin1Char('+')), QStringLiteral("One Two F(Three New record)"));
    const QString id = frame->GetCurrentID();
    QVERIFY(!QUuid::fromString(id).isNull());
    QCOMPARE(frame->EditName()->text(), QStringLiteral("New record"));
    // A hidden window cannot give its field the focus, so focus is asked for only when the window
    // is visible.
    QVERIFY(frame->EditName()->hasFocus() || !m_form->isVisible());
    // The empty "Colour" comes from the bound control, which writes its value even though nothing
    // was typed.
    QVERIFY(m_kit->Things()->GetRecord(id).deepEquals(J(R"({"Name": "New record", "Colour": ""})")));
    // Entry 2 is F; its child 0 is r3, so the new record is child 1.
    QCOMPARE(m_kit->StoredTree()
                 .item(2)
                 .member(QStringLiteral("child"))
                 .item(1)
                 .member(QStringLiteral("_ID"))
                 .asString(),
             id);

    // A new folder inside the selected folder's level, with an identifier of its own.
    frame->AddFolderClick();
    QCOMPARE(TreeText(*m_tree).remove(QLatin1Char('+')),
             QStringLiteral("One Two F(Three New record New folder())"));
    QCOMPARE(frame->FramePages()->currentWidget(), frame->FolderPage());
    QVERIFY(m_prompts->asked.isEmpty());
    auto second = m_kit->Open();
    // Declared after the store it reads from, so it is destroyed before it.
    TRecTree reloaded;
    reloaded.SetCollectionsData(second->SC(QStringLiteral("Things"), QStringLiteral("Trees")));
    reloaded.Load();
    // No "+" to remove here: a freshly loaded tree has its folders collapsed. The empty folder is
    // still written with its parentheses, since its node is marked as a folder.
    QCOMPARE(TreeText(reloaded), QStringLiteral("One Two F(Three New record New folder())"));
}

void TestTJFrame::deleteAsksThenRemovesNodeAndRecord_data()
{
    QTest::addColumn<TButton>("answer");
    QTest::newRow("Yes") << TButton::Yes;
    QTest::newRow("No") << TButton::No;
}

// Deleting a folder takes the records inside it along: after Yes, r3 is gone from the store and
// the stored top level shrinks from three entries to two. After No the store and the tree are as
// before.
void TestTJFrame::deleteAsksThenRemovesNodeAndRecord()
{
    QFETCH(TButton, answer);
    TJFrame* frame = m_form->frame;
    select(QStringLiteral("F"));
    m_prompts->answers = {answer};
    frame->DeleteClick();
    QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("Delete \"F\"?")});
    const bool deleted = answer == TButton::Yes;
    QCOMPARE(TreeText(*m_tree).remove(QLatin1Char('+')),
             deleted ? QStringLiteral("One Two") : QStringLiteral("One Two F(Three)"));
    QCOMPARE(m_kit->Things()->GetRecord(QStringLiteral("r3")).isNone(), deleted);
    QCOMPARE(m_kit->StoredTree().size(), deleted ? 2 : 3);
    // Checked only after a deletion. With No the folder F stays selected, and for a folder
    // CurrentNode() is null.
    QVERIFY(frame->CurrentNode() == m_tree->currentItem() || !deleted);
}

void TestTJFrame::movesAndSaveStoreTheTree()
{
    TJFrame* frame = m_form->frame;
    select(QStringLiteral("Two"));
    frame->MoveUpClick();
    QVERIFY(m_kit->StoredTree().deepEquals(
        J(R"([{"_ID": "r2"}, {"_ID": "r1"}, {"_ID": "f", "text": "F", "child": [{"_ID": "r3"}]}])")));
    QCOMPARE(m_tree->currentItem()->text(0), QStringLiteral("Two"));
    QVERIFY(m_prompts->asked.isEmpty());

    // A second writer of the tree: the next store is refused and said so; the record still saves.
    TRecTree other;
    // This tree loads after the move, so it holds the current counter and its save succeeds. That
    // save makes the frame's own counter stale, and the frame's next store of the tree is refused.
    other.SetCollectionsData(m_kit->Data());
    other.Load();
    QVERIFY(other.SaveTree());
    frame->MoveDownClick();
    QCOMPARE(m_prompts->texts(), QStringList{TreeRefused});
    // The frame shows the tree as stored again, so the save that follows has no tree to store.
    QVERIFY(!frame->TreeModified());
    m_form->colour->setText(QStringLiteral("green"));
    frame->SaveClick();
    QCOMPARE(m_kit->Things()->GetRecord(QStringLiteral("r2")).member(QStringLiteral("Colour")).asString(),
             QStringLiteral("green"));
    // Still the one message from the refused move: saving the record raised no other.
    QCOMPARE(m_prompts->texts().size(), 1);
}

// The command names are matched by the test's if-chain, where "rename" is the final else. A new
// row needs a branch of its own, or it would run as a rename.
void TestTJFrame::refusedTreeSaveShowsTheStoredTree_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("startOn");
    QTest::newRow("move down") << "move down"
                               << "One";
    QTest::newRow("delete") << "delete"
                            << "Two";
    QTest::newRow("add record") << "add record"
                                << "F";
    QTest::newRow("add folder") << "add folder"
                                << "One";
    QTest::newRow("rename a folder and save") << "rename"
                                              << "F";
}

// Another program stores the tree first: the frame's command is refused once, the frame then shows
// the tree as stored, keeps no record the stored tree does not name, and its next command stores.
void TestTJFrame::refusedTreeSaveShowsTheStoredTree()
{
    QFETCH(QString, command);
    QFETCH(QString, startOn);
    TJFrame* frame = m_form->frame;
    // The rename types into the name field after giving it the focus, which needs a window on
    // screen.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    select(startOn);
    // An order that none of the commands produces from r1, r2, f: moving One down, for example,
    // would give r2, r1, f. Seeing "Two F(Three) One" later therefore proves that the stored tree
    // was shown again.
    const JsonValue theirs =
        J(R"([{"_ID": "r2"}, {"_ID": "f", "text": "F", "child": [{"_ID": "r3"}]}, {"_ID": "r1"}])");
    {
        // A separate store over the same file plays the other program. It reads the current
        // counter, so its update is accepted, and it is closed again before the frame's command
        // runs.
        auto other = m_kit->Open();
        TDbCollectionItem* trees = other->CollectionByName(QStringLiteral("Trees"));
        int cntr = 0;
        trees->GetRecord(QStringLiteral("Things"), cntr, true);
        QVERIFY(trees->UpdateRecord(QStringLiteral("Things"), theirs, cntr));
    }
    // Yes confirms the deletion. Cancel answers the save question of the "move down" row.
    m_prompts->answers = {command == u"delete" ? TButton::Yes : TButton::Cancel};
    if (command == u"move down") {
        // The move asks about the unsaved change first; the change stays in the controls.
        m_form->colour->setText(QStringLiteral("edited"));
        frame->MoveDownClick();
        QCOMPARE(m_tree->currentItem()->text(0), QStringLiteral("One"));
        QCOMPARE(m_form->colour->text(), QStringLiteral("edited"));
        // Back to the stored colour, so the record counts as unchanged and the later selection of
        // Two raises no save question.
        m_form->colour->setText(QStringLiteral("red"));
    } else if (command == u"delete") {
        frame->DeleteClick();
    } else if (command == u"add record") {
        frame->AddRecordClick();
    } else if (command == u"add folder") {
        frame->AddFolderClick();
    } else {
        frame->EditName()->setFocus();
        QTest::keyClicks(frame->EditName(), QStringLiteral("G"));
        frame->SaveClick();
    }
    // The filter leaves out the save and delete questions, whose texts do not contain "tree".
    QCOMPARE(m_prompts->texts().filter(QStringLiteral("tree")), QStringList{TreeRefused});
    QCOMPARE(TreeText(*m_tree).remove(QLatin1Char('+')), QStringLiteral("Two F(Three) One"));
    QVERIFY(!frame->TreeModified());
    auto stored = m_kit->Open();
    QVERIFY(stored->CollectionByName(QStringLiteral("Trees"))
                ->GetRecord(QStringLiteral("Things"))
                .deepEquals(theirs));
    // The list of identifiers must be the one from the start: a record added just before the
    // refusal must not remain, and the deletion must not have removed r2 while the stored tree
    // still names it. Sorting keeps the order of the members out of the check.
    QStringList ids;
    for (const auto& [id, record] : stored->CollectionByName(QStringLiteral("Things"))->AsJson().members())
        ids << id;
    ids.sort();
    QCOMPARE(ids, (QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")}));
    // What the frame shows is what it has loaded.
    QVERIFY(m_tree->currentItem());
    // A folder may be current here, and then there is no loaded record to compare.
    if (!TRecTree::NodIsFolder(m_tree->currentItem())) {
        QCOMPARE(frame->CurrentNode(), m_tree->currentItem());
        QCOMPARE(frame->GetCurrentID(),
                 GetTreeViewOData(m_tree->currentItem()).member(QStringLiteral("_ID")).asString());
    }

    select(QStringLiteral("Two"));
    frame->MoveDownClick();
    // Still only the first refusal: showing the stored tree again also brought the frame up to its
    // counter, so this move is accepted. The file then differs from the other program's tree and
    // equals what the frame shows.
    QCOMPARE(m_prompts->texts().filter(QStringLiteral("tree")).size(), 1);
    QVERIFY(!m_kit->Open()
                 ->CollectionByName(QStringLiteral("Trees"))
                 ->GetRecord(QStringLiteral("Things"))
                 .deepEquals(theirs));
    QVERIFY(m_kit->Open()
                ->CollectionByName(QStringLiteral("Trees"))
                ->GetRecord(QStringLiteral("Things"))
                .deepEquals(m_tree->TreeToRecord()));
}

// Uses a main window with its own store file beside the kit's, because the lookup goes through the
// main window's subwindows. The class name given to the collection must equal the registered one,
// which is how FormShow gets from a collection to the window to create.
void TestTJFrame::formShowFindsAndReusesTheFrameWindow()
{
    const QString dbPath = m_kit->dir.filePath(QStringLiteral("main.TaviencConfig"));
    {
        QFile file(dbPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"DBVersion\": \"0.0.0.0\"}");
    }
    TFormMain main(QStringList{dbPath});
    TDbFile* store = main.DbF1();
    for (const char* name : {"Things", "Trees"})
        store->Collections()->Add()->SetName(QString::fromUtf8(name));
    TDbCollectionItem* things = store->CollectionByName(QStringLiteral("Things"));
    things->SetFormClassName(QStringLiteral("TFormThings"));
    const JsonValue names = J(Names);
    for (const auto& [id, name] : names.members())
        things->NewRecord(id, J(QStringLiteral("{\"Name\": %1}").arg(name.toJsonText())));
    store->CollectionByName(QStringLiteral("Trees"))->NewRecord(QStringLiteral("Things"), J(Tree));
    const TCollectionData data = store->SC(QStringLiteral("Things"), QStringLiteral("Trees"));
    main.RegisterFormClass(QStringLiteral("TFormThings"),
                           [data](TFormMain*) { return new TFormThings(data); });
    // Lists the record shown by each subwindow, oldest first, so a reused window leaves the list
    // unchanged and a new one adds to its end. The cast holds because TFormThings is the only
    // window class registered here.
    auto framesShowing = [&main] {
        QStringList ids;
        for (QMdiSubWindow* sub : main.MdiArea()->subWindowList(QMdiArea::CreationOrder))
            ids << static_cast<TFormThings*>(sub->widget())->frame->GetCurrentID();
        return ids;
    };

    things->FormShow(QStringLiteral("r3"));
    QCOMPARE(framesShowing(), QStringList{QStringLiteral("r3")});
    // A window already shows r3, so it is found again and no second one opens; r2 is shown by none
    // and gets a new window.
    things->FormShow(QStringLiteral("r3"));
    QCOMPARE(framesShowing(), QStringList{QStringLiteral("r3")});
    things->FormShow(QStringLiteral("r2"));
    QCOMPARE(framesShowing(), (QStringList{QStringLiteral("r3"), QStringLiteral("r2")}));
    // With this setting on, asking for r1 opens no third window. The existing two keep r3 and r2,
    // as the list after the editor's click shows; that click, with the setting off again, adds r1.
    store->SetShowOnlyOneForm(true);
    things->FormShow(QStringLiteral("r1"));
    QCOMPARE(framesShowing().size(), 2);
    store->SetShowOnlyOneForm(false);

    // A reference editor's "O" shows the referenced record the same way.
    TRefEdit edit;
    edit.AddCollData(data);
    edit.SetRecordID({QStringLiteral("r1"), QStringLiteral("Things")});
    edit.BtnOpen()->click();
    QCOMPARE(framesShowing(),
             (QStringList{QStringLiteral("r3"), QStringLiteral("r2"), QStringLiteral("r1")}));
    QVERIFY(m_prompts->asked.isEmpty());
}

void TestTJFrame::manyRecordsSurviveASecondStore()
{
    // 300 records in ten folders of three nested levels.
    JsonValue tree = JsonValue::makeArray();
    for (int f = 0; f < 10; ++f) {
        JsonValue inner = JsonValue::makeArray();
        for (int r = 0; r < 30; ++r) {
            // Folder 7 and record 12 give the identifier "rec7_12" and the name "Record 7.12", the
            // pair looked up below.
            const QString id = QStringLiteral("rec%1_%2").arg(f).arg(r);
            m_kit->Things()->NewRecord(
                id, J(QStringLiteral("{\"Name\": \"Record %1.%2\", \"Colour\": \"c\"}").arg(f).arg(r)));
            inner.append(J(QStringLiteral("{\"_ID\": \"%1\"}").arg(id)));
        }
        JsonValue middle =
            J(QStringLiteral("[{\"_ID\": \"in%1\", \"text\": \"Inner %1\", \"child\": []}]").arg(f));
        middle.item(0).setMember(QStringLiteral("child"), inner);
        tree.append(J(QStringLiteral("{\"_ID\": \"out%1\", \"text\": \"Outer %1\", \"child\": []}").arg(f)));
        // The folder just appended is at index f, since the loop adds one top-level entry per
        // pass.
        tree.item(f).setMember(QStringLiteral("child"), middle);
    }
    // Replaces the small tree from init(). The store gets a deep copy, so `tree` stays as built
    // for the comparison at the end.
    m_kit->Trees()->NewRecord(QStringLiteral("Things"), tree.deepCopy());
    TFormThings form(m_kit->Data());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.frame->SelectRecord(QStringLiteral("rec7_12"));
    QCOMPARE(form.frame->EditName()->text(), QStringLiteral("Record 7.12"));
    form.colour->setText(QStringLiteral("edited"));
    m_prompts->answers = {TButton::Yes};
    // Selecting by identifier passes through the same save question as a click in the tree; the
    // queued Yes stores the colour before rec2_3 is loaded.
    form.frame->SelectRecord(QStringLiteral("rec2_3"));
    QCOMPARE(m_prompts->asked.size(), 1);
    QCOMPARE(form.frame->GetCurrentID(), QStringLiteral("rec2_3"));

    auto second = m_kit->Open();
    // Opening folders and saving a record must leave the stored tree exactly as it was built.
    QVERIFY(second->CollectionByName(QStringLiteral("Trees"))
                ->GetRecord(QStringLiteral("Things"))
                .deepEquals(tree));
    QCOMPARE(second->CollectionByName(QStringLiteral("Things"))
                 ->GetRecord(QStringLiteral("rec7_12"))
                 .member(QStringLiteral("Colour"))
                 .asString(),
             QStringLiteral("edited"));
    // A window on the second store repeats the check through the frame: ten outer folders, and the
    // edited colour in the control.
    TFormThings reopened(second->SC(QStringLiteral("Things"), QStringLiteral("Trees")));
    QCOMPARE(reopened.frame->RecTree()->topLevelItemCount(), 10);
    reopened.frame->SelectRecord(QStringLiteral("rec7_12"));
    QCOMPARE(reopened.colour->text(), QStringLiteral("edited"));
}

// Widgets need the full application object that this macro creates; the guiless variant would not
// do.
QTEST_MAIN(TestTJFrame)
#include "test_TJFrame.moc"
