/*
 * Turns a stored tree record into tree nodes and back, and moves nodes by one step or by a drop.
 * Load runs ToTreeView over the entries and hands the result to LayerTree, which fills the widget;
 * TreeToRecord goes the other way through FromTreeView. FRecordCntr ties the nodes to the stored
 * state they were read from, so moves and inserts leave it alone. Moves only pick a destination
 * and a mode for MoveTreeNode, and reach the store when SaveTree is called.
 */
#include "recordui/TRecTree.h"

#include "binding/TLayerOfComps.h"
#include "binding/TTreeViewOData.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordui/TNodeAttachMode.h"

#include <QHeaderView>

namespace {

const QString TreeViewName = QStringLiteral("TreeView");
const QString ChildKey = QStringLiteral("child");
const QString TextKey = QStringLiteral("text");
const QString IdKey = QStringLiteral("_ID");
const QString IsFolderKey = QStringLiteral("IsFolder");
const QString NameKey = QStringLiteral("Name");

// Copies member `name` of `from` into `to` when it is there.
void CopyMember(const JsonValue& from, JsonValue& to, const QString& name)
{
    if (from.hasMember(name))
        to.setMember(name, from.member(name).deepCopy());
}

// The next node after `node` in tree order (its first child, else the next node after its subtree).
QTreeWidgetItem* NextInTreeOrder(QTreeWidgetItem* node)
{
    if (node->childCount() > 0)
        return node->child(0);
    // Climbs until some level has a later node: for the last child of a folder that is the
    // folder's next sibling. Unlike itemBelow, this counts nodes in closed folders too.
    for (QTreeWidgetItem* n = node; n; n = n->parent()) {
        QTreeWidgetItem* level = n->parent() ? n->parent() : n->treeWidget()->invisibleRootItem();
        const int index = level->indexOfChild(n);
        if (index + 1 < level->childCount())
            return level->child(index + 1);
    }
    return nullptr;
}

QTreeWidgetItem* NextSibling(QTreeWidgetItem* node)
{
    QTreeWidgetItem* level = node->parent() ? node->parent() : node->treeWidget()->invisibleRootItem();
    return level->child(level->indexOfChild(node) + 1);
}

QTreeWidgetItem* PreviousSibling(QTreeWidgetItem* node)
{
    QTreeWidgetItem* level = node->parent() ? node->parent() : node->treeWidget()->invisibleRootItem();
    const int index = level->indexOfChild(node);
    return index > 0 ? level->child(index - 1) : nullptr;
}

void CollapseAll(QTreeWidgetItem* node)
{
    node->setExpanded(false);
    for (int i = 0; i < node->childCount(); ++i)
        CollapseAll(node->child(i));
}

bool IsIdIn(const QString& id, const QString& list)
{
    // Whole identifiers are compared, so with the list "112;7;" the id "12" is not found, although
    // it occurs in the text.
    for (const QString& listed : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (listed == id)
            return true;
    }
    return false;
}

} // namespace

TRecTree::TRecTree(QWidget* parent)
    : QTreeWidget(parent), LayerTree(std::make_unique<TLayerOfComps>(QStringLiteral("Tree")))
{
    setColumnCount(1);
    header()->hide();
    LayerTree->AddComp(TreeViewName, this, vt_String);
}

TRecTree::~TRecTree() = default;

void TRecTree::SetImages(const QIcon& folder, const QIcon& record)
{
    FFolderImage = folder;
    FRecordImage = record;
    for (int i = 0; i < topLevelItemCount(); ++i)
        ApplyImages(topLevelItem(i));
}

void TRecTree::ApplyImages(QTreeWidgetItem* node) const
{
    if (FFolderImage.isNull() && FRecordImage.isNull())
        return;
    if (HasTreeViewOData(node))
        node->setIcon(0, GetTreeViewOData(node).hasMember(IsFolderKey) ? FFolderImage : FRecordImage);
    for (int i = 0; i < node->childCount(); ++i)
        ApplyImages(node->child(i));
}

void TRecTree::Load(const JsonValue& s, bool Silent)
{
    JsonValue record = s;
    bool fromStore = false;
    if (record.isNone()) {
        FRecordCntr = 0; // a tree record that does not exist yet counts from 0
        if (CollData.Tree)
            record = CollData.Tree->GetRecord(CollData.TreeID, FRecordCntr, true);
        fromStore = true;
    }
    if (record.isNone())
        record = JsonValue::makeArray();
    const QString missing = RecordToTree(record, Silent);
    // Only entries the user agreed to drop lead to a write; a silent load never asks, so it never
    // writes.
    if (fromStore && !missing.isEmpty() && CollData.Tree) {
        RemoveMissingObjects(record, missing);
        CollData.Tree->UpdateRecord(CollData.TreeID, record, FRecordCntr);
    }
}

JsonValue TRecTree::ToTreeView(const JsonValue& entries, bool Silent, QString& missing) const
{
    JsonValue nodes = JsonValue::makeArray();
    for (const JsonValue& entry : entries.items()) {
        JsonValue node = JsonValue::makeObject();
        // The "child" member alone tells a folder from a record, so an empty folder must still
        // hold one. "IsFolder" is derived from it here, and FromTreeView does not store it.
        if (entry.hasMember(ChildKey)) {
            CopyMember(entry, node, TextKey);
            node.setMember(ChildKey, ToTreeView(entry.member(ChildKey), Silent, missing));
            node.setMember(IsFolderKey, JsonValue::makeBool(true));
            if (FNeedIDs)
                CopyMember(entry, node, IdKey);
        } else if (!FShowItems) {
            continue;
        } else if (!FNeedIDs) {
            CopyMember(entry, node, TextKey);
        } else if (entry.hasMember(IdKey)) {
            const QString id = entry.member(IdKey).asString();
            const JsonValue record = CollData.Records ? CollData.Records->GetRecord(id) : JsonValue();
            if (record.isNone()) {
                if (!Silent) {
                    const IUserPrompts::TButton answer = IUserPrompts::Current().Ask(
                        nullptr, IUserPrompts::TKind::Warning, LoadResString(rsWarning),
                        LoadResString(rsObjectNotFound).replace(QStringLiteral("%s"), id),
                        IUserPrompts::TButton::Yes | IUserPrompts::TButton::No, IUserPrompts::TButton::No);
                    // On No, as in a silent load, the node is left out of the tree but its id is
                    // not listed, so Load does not remove the stored entry.
                    if (answer == IUserPrompts::TButton::Yes)
                        missing += id + QLatin1Char(';');
                }
                continue;
            }
            if (record.hasMember(NameKey))
                node.setMember(TextKey, record.member(NameKey));
            CopyMember(entry, node, IdKey);
        }
        // A record entry without "_ID" is shown without one, with an empty caption.
        nodes.append(node);
    }
    return nodes;
}

QString TRecTree::RecordToTree(const JsonValue& aRecord, bool Silent)
{
    QString missing;
    JsonValue value = JsonValue::makeObject();
    value.setMember(TreeViewName, ToTreeView(aRecord, Silent, missing));
    LayerTree->SetCompInfo(value);
    for (int i = 0; i < topLevelItemCount(); ++i)
        ApplyImages(topLevelItem(i));
    return missing;
}

void TRecTree::RemoveMissingObjects(JsonValue& aRecord, const QString& MissingObjects)
{
    if (!aRecord.isArray())
        return;
    // Runs from the end because removing an entry shifts those after it: with entries 1 and 2 of
    // three listed, 2 goes first and 1 keeps its index. A folder is never removed itself, even
    // when its own "_ID" is listed.
    for (qsizetype i = aRecord.size() - 1; i >= 0; --i) {
        const JsonValue entry = aRecord.item(i);
        if (entry.hasMember(ChildKey)) {
            JsonValue children = entry.member(ChildKey);
            RemoveMissingObjects(children, MissingObjects);
        } else if (entry.hasMember(IdKey) && IsIdIn(entry.member(IdKey).asString(), MissingObjects)) {
            aRecord.removeItem(i);
        }
    }
}

// Record captions are dropped while identifiers are on, since ToTreeView takes them from the
// record's "Name" again; a renamed record thus shows its new name after the next load.
JsonValue TRecTree::FromTreeView(const JsonValue& nodes) const
{
    JsonValue entries = JsonValue::makeArray();
    for (const JsonValue& node : nodes.items()) {
        JsonValue entry = JsonValue::makeObject();
        if (node.hasMember(ChildKey)) {
            entry.setMember(ChildKey, FromTreeView(node.member(ChildKey)));
            CopyMember(node, entry, TextKey);
        } else if (!FNeedIDs) {
            // Without identifiers the caption is all a record entry has, so it is kept.
            CopyMember(node, entry, TextKey);
        }
        if (FNeedIDs)
            CopyMember(node, entry, IdKey);
        entries.append(entry);
    }
    return entries;
}

JsonValue TRecTree::TreeToRecord()
{
    LayerTree->GetCompInfo();
    return FromTreeView(LayerTree->Current().member(TreeViewName));
}

bool TRecTree::SaveTree()
{
    if (!CollData.Tree)
        return false;
    return CollData.Tree->NewOrUpdateRecord(CollData.TreeID, TreeToRecord(), FRecordCntr);
}

bool TRecTree::Changed() const
{
    if (!CollData.Tree)
        return false;
    // The stored counter goes into a local; overwriting FRecordCntr would let SaveTree replace
    // another writer's tree as if it had been loaded here.
    int stored = 0;
    CollData.Tree->GetRecord(CollData.TreeID, stored, true);
    return stored != FRecordCntr;
}

QString TRecTree::GetObjectID(const QTreeWidgetItem* Node) const
{
    if (!FNeedIDs || !HasTreeViewOData(Node))
        return {};
    return GetTreeViewOData(Node).member(IdKey).asString();
}

bool TRecTree::NodIsFolder(const QTreeWidgetItem* node)
{
    if (!HasTreeViewOData(node))
        return true;
    return GetTreeViewOData(node).hasMember(IsFolderKey);
}

void TRecTree::Select(QTreeWidgetItem* node)
{
    setCurrentItem(node);
}

QTreeWidgetItem* TRecTree::InsertFolderOrRecord(TobjType aObjType, const JsonValue& s)
{
    JsonValue data = s.isNone() ? JsonValue::makeObject() : s;
    QTreeWidgetItem* parent = currentItem() && currentItem()->isSelected() ? currentItem() : nullptr;
    const bool parentIsFolder = NodIsFolder(parent);
    const bool isFolder = aObjType != TobjType::objRecord;
    // parent is tested too, because NodIsFolder takes a null node for a folder. With a folder
    // selected, objFolder is added beside it and the other types inside it.
    const bool asChild = parent && parentIsFolder && aObjType != TobjType::objFolder;

    auto* node = new QTreeWidgetItem(QStringList{LoadResString(isFolder ? rsNewFolder : rsNewRecord)});
    if (isFolder)
        data.setMember(IsFolderKey, JsonValue::makeBool(true));
    SetTreeViewOData(node, data);
    QTreeWidgetItem* level = asChild                      ? parent
                             : parent && parent->parent() ? parent->parent()
                                                          : invisibleRootItem();
    level->addChild(node);
    ApplyImages(node);
    Select(node);
    return node;
}

void TRecTree::DelSelected()
{
    QTreeWidgetItem* node = currentItem();
    if (node && node->isSelected())
        delete node; // the node data goes with the item
}

bool TRecTree::MoveNodeDown(QTreeWidgetItem* node)
{
    if (!node || node->treeWidget() != this)
        return false;
    // Closing the node makes itemBelow return the first row after its subtree. Left open, its own
    // child would come back, and MoveTreeNode refuses to move a node into its own subtree.
    if (node->isExpanded())
        CollapseAll(node);
    QTreeWidgetItem* next = itemBelow(node);
    if (next) {
        // A next row with another parent means the node was last in its folder and steps out: in
        // F[a, n], b it lands between F and b. An open folder is entered at its top. Otherwise the
        // node passes next by going before the one after it: n, b, c becomes b, n, c.
        if (next->parent() != node->parent())
            MoveTreeNode(this, node, next, TNodeAttachMode::Insert);
        else if (NodIsFolder(next) && next->isExpanded())
            MoveTreeNode(this, node, next, TNodeAttachMode::AddChildFirst);
        else if (QTreeWidgetItem* after = NextSibling(next))
            MoveTreeNode(this, node, after, TNodeAttachMode::Insert);
        else
            MoveTreeNode(this, node, next, TNodeAttachMode::Add);
        Select(node);
        return true;
    }
    // Nothing lies below, so a nested node moves to the end of the root level, however deep it
    // was. The last top-level node has no place to go.
    if (NextSibling(node) || node->parent())
        return MoveTreeNode(this, node, nullptr, TNodeAttachMode::Add);
    return false;
}

bool TRecTree::MoveNodeUp(QTreeWidgetItem* node)
{
    if (!node || node->treeWidget() != this)
        return false;
    if (node->isExpanded())
        CollapseAll(node);
    QTreeWidgetItem* prev = itemAbove(node);
    if (!prev)
        return MoveTreeNode(this, node, nullptr, TNodeAttachMode::AddFirst);
    if (prev->parent() == node->parent()) {
        // An open folder is the row right above only when it shows no children; otherwise that row
        // is its last visible descendant, which the last branch handles.
        if (NodIsFolder(prev) && prev->isExpanded())
            MoveTreeNode(this, node, prev, TNodeAttachMode::AddChild);
        else if (!PreviousSibling(prev))
            MoveTreeNode(this, node, prev, TNodeAttachMode::AddFirst);
        else
            MoveTreeNode(this, node, prev, TNodeAttachMode::Insert);
    } else if (prev == node->parent()) {
        MoveTreeNode(this, node, prev, TNodeAttachMode::Insert);
    } else {
        // The row above lies deeper, inside an open folder before the node: with F[a, b], n the
        // row is b, and n becomes the last child of F.
        MoveTreeNode(this, node, prev, TNodeAttachMode::Add);
    }
    Select(node);
    return true;
}

bool TRecTree::DragDrop(QObject* Sender, QObject* Source, int X, int Y)
{
    // itemAt gives null for a point below the last row, and DropOn takes that as a drop at the end
    // of the root level.
    return DropOn(itemAt(X, Y));
}

bool TRecTree::DropOn(QTreeWidgetItem* target)
{
    QTreeWidgetItem* sel = currentItem() && currentItem()->isSelected() ? currentItem() : nullptr;
    if (!sel)
        return false;
    if (target) {
        const bool selIsFolder = NodIsFolder(sel);
        if (NodIsFolder(target)) {
            // Also refuses a folder dropped on itself or into its own subtree. After a move the
            // node is the target's first child, which is then selected.
            if (!MoveTreeNode(this, sel, target, TNodeAttachMode::AddChildFirst))
                return false;
            Select(target->child(0));
            return true;
        }
        if (selIsFolder)
            return MoveTreeNode(this, sel, target, TNodeAttachMode::AddFirst);
        if (target == sel)
            return false;
        // Putting sel before the node right after it would leave siblings in place, so the target
        // is moved instead: in a, b, c, dropping a on b moves b before a, giving b, a, c. Dropping
        // c on a takes the other branch and gives c, a, b.
        if (NextInTreeOrder(sel) == target)
            MoveTreeNode(this, target, sel, TNodeAttachMode::Insert);
        else
            MoveTreeNode(this, sel, target, TNodeAttachMode::Insert);
        Select(sel);
        return true;
    }
    if (NextSibling(sel) || sel->parent())
        return MoveTreeNode(this, sel, nullptr, TNodeAttachMode::Add);
    return false;
}
