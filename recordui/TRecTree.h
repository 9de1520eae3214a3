#pragma once

#include "recordstore/RecordStoreTypes.h"
#include "recordui/TobjType.h"
#include "json/JsonValue.h"

#include <QIcon>
#include <QTreeWidget>

#include <memory>

class TLayerOfComps;

// A tree of folders and records kept in the record store as one JSON array, the tree record: under
// CollData.TreeID in the collection CollData.Tree. Folders live only in the tree record; a record
// entry names a record of CollData.Records by "_ID", and its caption is that record's "Name" when the
// tree is loaded. Every node carries node data (TTreeViewOData): folders hold "IsFolder", records
// their "_ID". The tree is written back under the tree record's change counter, so that a tree
// another writer changed meanwhile is not overwritten.
//
// Stored entries: a folder is {"child": [entries...], "text": caption, "_ID": id}, a record {"_ID": id}
// ("_ID" only while NeedIDs is on; a record entry while NeedIDs is off keeps its "text" instead).
// The owner handles drags itself and calls DragDrop from its drop handler.
class TRecTree final : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TRecTree(QWidget* parent = nullptr);
    ~TRecTree() override;

    // Whether record entries are shown (off: folders only, and no record is looked up).
    bool ShowItems() const { return FShowItems; }
    void SetShowItems(bool value) { FShowItems = value; }
    // Whether entries carry "_ID".
    bool NeedIDs() const { return FNeedIDs; }
    void SetNeedIDs(bool value) { FNeedIDs = value; }

    // Set before Load, Changed or SaveTree.
    TCollectionData CollData;
    void SetCollectionsData(const TCollectionData& value) { CollData = value; }

    // Pictures given to every node Load or InsertFolderOrRecord makes (none by default).
    void SetImages(const QIcon& folder, const QIcon& record);

    // Fills the tree from `s`, or from the store when `s` is none. References to missing records are
    // asked about unless Silent; those the user agrees to drop are removed from the stored tree, which
    // is then written back, but only when the tree came from the store.
    void Load(const JsonValue& s = {}, bool Silent = false);
    // Shows a tree record; returns the identifiers the user agreed to drop, each followed by ";".
    QString RecordToTree(const JsonValue& aRecord, bool Silent);
    // Removes the record entries listed (each followed by ";") from aRecord, at every depth.
    static void RemoveMissingObjects(JsonValue& aRecord, const QString& MissingObjects);
    // The tree record of the current nodes.
    JsonValue TreeToRecord();
    // Stores the tree; false when another writer changed the stored tree since it was read.
    bool SaveTree();
    // Whether the stored tree's counter differs from the one last read or written.
    bool Changed() const;

    // The node's "_ID" as text while NeedIDs is on; empty otherwise.
    QString GetObjectID(const QTreeWidgetItem* Node) const;
    // A folder: no node, no node data, or node data with an "IsFolder" member (its value unread).
    static bool NodIsFolder(const QTreeWidgetItem* node);

    // Adds a folder or record node relative to the selected one and selects it. `s` becomes the
    // node's data (a new object when none); the caller supplies its "_ID".
    QTreeWidgetItem* InsertFolderOrRecord(TobjType aObjType, const JsonValue& s = {});
    // Deletes the selected node with its subtree.
    void DelSelected();
    // Move a node one visible place up or down, crossing folder boundaries; false when nothing
    // could be done.
    bool MoveNodeUp(QTreeWidgetItem* node);
    bool MoveNodeDown(QTreeWidgetItem* node);
    // Moves the selected node as a drop at viewport point (X, Y) says; false when nothing moved.
    bool DragDrop(QObject* Sender, QObject* Source, int X, int Y);
    // The same for a drop onto `target` (none: below every node).
    bool DropOn(QTreeWidgetItem* target);

    int RecordCntr() const { return FRecordCntr; }

private:
    JsonValue ToTreeView(const JsonValue& entries, bool Silent, QString& missing) const;
    JsonValue FromTreeView(const JsonValue& nodes) const;
    void ApplyImages(QTreeWidgetItem* node) const;
    void Select(QTreeWidgetItem* node);

    bool FShowItems = true;
    bool FNeedIDs = true;
    std::unique_ptr<TLayerOfComps> LayerTree;
    int FRecordCntr = 0;
    QIcon FFolderImage;
    QIcon FRecordImage;
};
