// The frame's layout and the commands of its tool row.

#include "recordui/TJFrame.h"

#include "binding/TTreeViewOData.h"
#include "controls/OwningForm.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordui/RecordUiImages.h"
#include "recordui/TRecTree.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace {

const QString IdKey = QStringLiteral("_ID");

// Folders are given an identifier as well as records, so that after a reload either kind of node
// can be found again by it.
JsonValue WithFreshId()
{
    JsonValue data = JsonValue::makeObject();
    data.setMember(IdKey, JsonValue::makeString(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    return data;
}

// A null node gives an empty identifier, which FindNode takes as no match, so callers can pass the
// current item unchecked.
QString NodeID(const QTreeWidgetItem* node)
{
    return node ? GetTreeViewOData(node).member(IdKey).asString() : QString();
}

// The first node in tree order with that identifier (records only, or any node); null when none.
QTreeWidgetItem* FindNode(QTreeWidgetItem* level, const QString& id, bool recordsOnly)
{
    // Nodes without "_ID" also read as an empty identifier, so searching for one would stop at an
    // unrelated node.
    if (id.isEmpty())
        return nullptr;
    for (int i = 0; i < level->childCount(); ++i) {
        QTreeWidgetItem* node = level->child(i);
        if (NodeID(node) == id && !(recordsOnly && TRecTree::NodIsFolder(node)))
            return node;
        // A folder passed over because of recordsOnly still has its children searched.
        if (QTreeWidgetItem* found = FindNode(node, id, recordsOnly))
            return found;
    }
    return nullptr;
}

// Climbs from node to the top level, so root counts as containing itself and a null node is
// contained in nothing.
bool Contains(const QTreeWidgetItem* root, const QTreeWidgetItem* node)
{
    for (const QTreeWidgetItem* n = node; n; n = n->parent()) {
        if (n == root)
            return true;
    }
    return false;
}

// Takes the node itself and everything below it, parents before children. For a folder holding
// records A and B it gives A, B; the folder's own identifier is left out, as no record is stored
// under it.
void CollectRecordIds(const QTreeWidgetItem* node, QStringList& ids)
{
    if (!TRecTree::NodIsFolder(node))
        ids << GetTreeViewOData(node).member(IdKey).asString();
    for (int i = 0; i < node->childCount(); ++i)
        CollectRecordIds(node->child(i), ids);
}

} // namespace

// The constructor must run this before it binds FEditID in the record layer, since the edits and
// the tree are made here.
void TJFrame::BuildLayout()
{
    setObjectName(QStringLiteral("JFrame"));
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->setChildrenCollapsible(false);

    auto* treePanel = new QWidget(splitter);
    treePanel->setObjectName(QStringLiteral("TreePanel"));
    auto* commands = new QWidget(this);
    commands->setObjectName(QStringLiteral("Commands"));
    // AddCommand adds its button to the row's layout, so the layout has to exist before the first
    // command.
    auto* commandRow = new QHBoxLayout(commands);
    commandRow->setContentsMargins(0, 0, 0, 0);
    commandRow->setSpacing(2);
    AddCommand(commands, LoadResString(rsFrameAddFolder), RecordUiImage(QStringLiteral("BITMAP_FOLDER")),
               &TJFrame::AddFolderClick)
        ->setObjectName(QStringLiteral("BtnAddFolder"));
    AddCommand(commands, LoadResString(rsFrameAddRecord), RecordUiImage(QStringLiteral("BITMAP_EMPTY")),
               &TJFrame::AddRecordClick)
        ->setObjectName(QStringLiteral("BtnAddRecord"));
    AddCommand(commands, LoadResString(rsFrameRename), {}, &TJFrame::RenameClick)
        ->setObjectName(QStringLiteral("BtnRename"));
    AddCommand(commands, LoadResString(rsFrameDelete), {}, &TJFrame::DeleteClick)
        ->setObjectName(QStringLiteral("BtnDelete"));
    QToolButton* up = AddCommand(commands, LoadResString(rsFrameMoveUp),
                                 RecordUiImage(QStringLiteral("BITMAP_ARROW_UP")), &TJFrame::MoveUpClick);
    up->setObjectName(QStringLiteral("BtnMoveUp"));
    // Overrides the style AddCommand chose for a button with an icon; the caption remains as the
    // tooltip.
    up->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QToolButton* down =
        AddCommand(commands, LoadResString(rsFrameMoveDown),
                   RecordUiImage(QStringLiteral("BITMAP_ARROW_DOWN")), &TJFrame::MoveDownClick);
    down->setObjectName(QStringLiteral("BtnMoveDown"));
    down->setToolButtonStyle(Qt::ToolButtonIconOnly);
    AddCommand(commands, LoadResString(rsFrameSave), {}, &TJFrame::SaveClick)
        ->setObjectName(QStringLiteral("BtnSave"));
    commandRow->addStretch();

    FRecTree = new TRecTree(treePanel);
    FRecTree->setObjectName(QStringLiteral("RecTree"));
    FRecTree->SetImages(RecordUiImage(QStringLiteral("BITMAP_FOLDER")),
                        RecordUiImage(QStringLiteral("BITMAP_EMPTY")));
    // Captions are not edited in place: a rename goes through the name edit, where NameEdited and
    // the record's save handle it.
    FRecTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FRecTree->viewport()->setAcceptDrops(true);
    // An item view receives its mouse and drag events on the viewport, so the filter goes there
    // and not on the tree.
    FRecTree->viewport()->installEventFilter(this);
    connect(FRecTree, &QTreeWidget::itemSelectionChanged, this, &TJFrame::TreeSelectionChanged);
    auto* treeColumn = new QVBoxLayout(treePanel);
    treeColumn->setContentsMargins(0, 0, 0, 0);
    treeColumn->addWidget(FRecTree);

    auto* editPanel = new QWidget(splitter);
    editPanel->setObjectName(QStringLiteral("EditPanel"));
    auto* fields = new QFormLayout;
    FEditID = new QLineEdit(editPanel);
    FEditID->setObjectName(QStringLiteral("EditID"));
    FEditID->setReadOnly(true);
    FEditName = new QLineEdit(editPanel);
    FEditName->setObjectName(QStringLiteral("EditName"));
    FEditName->setReadOnly(true);
    // textEdited comes from the user's typing and not from setText, so ShowName filling the edit
    // does not mark the tree as modified.
    connect(FEditName, &QLineEdit::textEdited, this, &TJFrame::NameEdited);
    // A folder's new caption is stored once, when Return is pressed or the edit loses focus, and
    // not at each keystroke.
    connect(FEditName, &QLineEdit::editingFinished, this, [this] {
        if (FTreeModified && NodeIsFolder(FRecTree->currentItem()))
            StoreTree();
    });
    fields->addRow(LoadResString(rsFrameIdentifier), FEditID);
    fields->addRow(LoadResString(rsFrameName), FEditName);
    FFramePages = new QStackedWidget(editPanel);
    FFramePages->setObjectName(QStringLiteral("FramePages"));
    FRecordPage = new QWidget(FFramePages);
    FRecordPage->setObjectName(QStringLiteral("RecordPage"));
    FFolderPage = new QWidget(FFramePages);
    FFolderPage->setObjectName(QStringLiteral("FolderPage"));
    FFramePages->addWidget(FRecordPage);
    FFramePages->addWidget(FFolderPage);
    auto* editColumn = new QVBoxLayout(editPanel);
    editColumn->setContentsMargins(0, 0, 0, 0);
    editColumn->addLayout(fields);
    editColumn->addWidget(FFramePages, 1);

    splitter->addWidget(treePanel);
    splitter->addWidget(editPanel);
    // Extra width from a resize goes to the edit panel; the tree keeps its own.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 450});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commands);
    layout->addWidget(splitter, 1);
}

QToolButton* TJFrame::AddCommand(QWidget* row, const QString& text, const QIcon& icon,
                                 void (TJFrame::*command)())
{
    auto* button = new QToolButton(row);
    button->setText(text);
    button->setToolTip(text);
    button->setIcon(icon);
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, command);
    row->layout()->addWidget(button);
    return button;
}

bool TJFrame::StoreTree()
{
    // The current node's identifier is passed on so that a refused store comes back to the same
    // node where the stored tree still has it.
    return StoreTree(NodeID(FRecTree->currentItem()));
}

// Keeping a refused change on the screen would show what is not stored and refuse every later
// store as well, since the tree's counter stays behind the stored one.
bool TJFrame::StoreTree(const QString& showID)
{
    if (FRecTree->SaveTree()) {
        FTreeModified = false;
        return true;
    }
    // The tree is loaded again here, so after a false result callers work with identifiers taken
    // earlier and not with node pointers.
    ShowStoredTree(showID);
    ShowMsg(LoadResString(rsTreeChangedByOther) + u'\n' + LoadResString(rsTreeShownAsStored));
    return false;
}

void TJFrame::ShowStoredTree(const QString& showID)
{
    // Read before the pointer is cleared: the load replaces the nodes, and the edited record can
    // then be found by identifier alone.
    const QString editedID = NodeID(FCurrentNode);
    FCurrentNode = nullptr;
    // Selection changes during the load would otherwise run ShowSelected on a half-built tree.
    FFollowSelection = false;
    FRecTree->Load();
    FFollowSelection = true;
    FTreeModified = false;
    QTreeWidgetItem* edited = FindNode(FRecTree->invisibleRootItem(), editedID, true);
    QTreeWidgetItem* shown = FindNode(FRecTree->invisibleRootItem(), showID, false);
    if (!shown)
        shown = edited;
    if (shown) {
        for (QTreeWidgetItem* parent = shown->parent(); parent; parent = parent->parent())
            parent->setExpanded(true);
        SelectQuietly(shown);
    }
    // Set without LoadRecord, so the controls, FLastRecord and the change counter stay as they
    // were. A later save is thus still checked against the counter the record was loaded with.
    FCurrentNode = edited;
    // With A edited and A shown there is nothing to do. With A edited and B shown, the save
    // question for A comes first, then B is loaded. When the stored tree no longer names the
    // edited record, FCurrentNode is null, so SaveQuery asks nothing and the selected node, or
    // else the first, is shown.
    if (!edited || shown != edited)
        ShowSelected(true);
}

void TJFrame::ReloadTree()
{
    ShowStoredTree(NodeID(FRecTree->currentItem()));
}

// Deleting the item takes it out of the tree and may move the selection, hence the muted
// following. The caller must first clear FCurrentNode if it points to this node.
void TJFrame::DropNewNode(QTreeWidgetItem* node)
{
    const bool follow = FFollowSelection;
    FFollowSelection = false;
    delete node;
    FFollowSelection = follow;
}

void TJFrame::NameEdited(const QString& text)
{
    QTreeWidgetItem* node = FRecTree->currentItem();
    // A folder's caption lives in the tree; a record's name is saved with the record.
    if (node && !FCurrentNode && NodeIsFolder(node)) {
        // Changes just the node on screen; the store waits for editingFinished or SaveClick.
        node->setText(0, text);
        OwningFormOrSelf()->setWindowTitle(FFrameTitle.value_or(QString()) + QStringLiteral(" - ") + text);
        FTreeModified = true;
    }
}

void TJFrame::AddFolderClick()
{
    // Taken before the insertion, because a refused store brings back a tree without the new
    // folder, and the selection then returns to this node.
    const QString previous = NodeID(FRecTree->currentItem());
    QTreeWidgetItem* node = FRecTree->InsertFolderOrRecord(TobjType::objSubFolder, WithFreshId());
    // Selecting the new node runs SaveQuery for the record being left; on Cancel that selects the
    // old node again, which is how the cancel is noticed here.
    if (FRecTree->currentItem() != node) { // the save question was cancelled
        DropNewNode(node);
        return;
    }
    if (StoreTree(previous))
        RenameClick();
}

// The new record and the tree that names it are one step: the record is stored first, so that the
// stored tree never names a missing record, and goes again when the tree is refused, so that no
// record is left that no tree names.
void TJFrame::AddRecordClick()
{
    const QString previous = NodeID(FRecTree->currentItem());
    QTreeWidgetItem* node = FRecTree->InsertFolderOrRecord(TobjType::objRecord, WithFreshId());
    // LoadRecord sets FCurrentNode to the new node only if the save question let the switch go
    // ahead.
    if (FCurrentNode != node) {
        DropNewNode(node);
        return;
    }
    // Copied now, because a refused StoreTree loads another node and FEditID then no longer holds
    // this identifier.
    const QString id = FEditID->text();
    if (!SaveRecord(id, GetRecordFromControls(true))) { // the store has said why
        // Cleared before the node is deleted, as ShowStoredTree reads the identifier of
        // FCurrentNode.
        FCurrentNode = nullptr;
        DropNewNode(node);
        ShowStoredTree(previous);
        return;
    }
    if (!StoreTree(previous)) {
        if (TDbCollectionItem* records = FRecTree->CollData.Records)
            records->DelRecord(id);
        return;
    }
    RenameClick();
}

void TJFrame::RenameClick()
{
    // The name is read-only when the tree is empty or the entry has no identifier, so there is
    // nothing to rename.
    if (FEditName->isReadOnly())
        return;
    FEditName->setFocus();
    FEditName->selectAll();
}

void TJFrame::DeleteClick()
{
    QTreeWidgetItem* node = FRecTree->currentItem();
    // The current item of a tree need not be selected, and a deletion must apply to what the user
    // sees marked.
    if (!node || !node->isSelected())
        return;
    QWidget* form = OwningFormOrSelf();
    const IUserPrompts::TButton answer = IUserPrompts::Current().Ask(
        form, IUserPrompts::TKind::Warning, form->windowTitle(),
        LoadResString(rsFrameDeleteQuestion).replace(QStringLiteral("%s"), node->text(0)),
        IUserPrompts::TButton::Yes | IUserPrompts::TButton::No, IUserPrompts::TButton::No);
    if (answer != IUserPrompts::TButton::Yes)
        return;
    // The identifiers are gathered while the node still exists; after DelSelected it can no longer
    // be asked.
    QStringList ids;
    CollectRecordIds(node, ids);
    const QString deletedID = NodeID(node);
    // The deleted record's changes go with it; nothing is asked about them.
    if (Contains(node, FCurrentNode))
        FCurrentNode = nullptr;
    // The selection moves when the node goes, but the next one is shown only after the store has
    // accepted the tree, by the ShowSelected at the end.
    FFollowSelection = false;
    FRecTree->DelSelected();
    FFollowSelection = true;
    // The records go only once the stored tree no longer names them; refused, the node is back.
    if (!StoreTree(deletedID))
        return;
    if (TDbCollectionItem* records = FRecTree->CollData.Records) {
        for (const QString& id : ids)
            records->DelRecord(id);
    }
    ShowSelected(true);
}

void TJFrame::MoveUpClick()
{
    // A move that reports false changed nothing, so nothing is stored.
    if (FRecTree->MoveNodeUp(FRecTree->currentItem()))
        StoreTree();
}

void TJFrame::MoveDownClick()
{
    if (FRecTree->MoveNodeDown(FRecTree->currentItem()))
        StoreTree();
}

// Unlike SaveQuery, this saves without asking and leaves the record loaded, with FCurrentNode
// still set.
void TJFrame::SaveClick()
{
    if (FCurrentNode) {
        const JsonValue rec = GetRecordFromControls(true);
        if (!rec.deepEquals(FLastRecord)) {
            bool canSave = true;
            if (OnBeforeSave)
                OnBeforeSave(this, canSave);
            // A handler's veto ends the whole command, so a modified tree is not stored either.
            if (!canSave)
                return;
            // The handler may have changed the controls, so they are read again after it has run.
            const JsonValue toSave = OnBeforeSave ? GetRecordFromControls(true) : rec;
            // Success makes the saved record the new FLastRecord, so a second click finds no
            // difference and writes nothing. On failure the edits stay in the controls.
            if (!SaveRecord(FEditID->text(), toSave)) {
                ShowMsg(SaveFailureText());
                return;
            }
            ShowSavedName(toSave.member(QStringLiteral("Name")).asString());
        }
    }
    // Clicking a tool button does not take the focus from the name edit, so a folder caption still
    // being typed has not been stored by editingFinished and is stored here.
    if (FTreeModified)
        StoreTree();
}
