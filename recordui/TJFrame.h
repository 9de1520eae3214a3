#pragma once

#include "recordstore/IFormHost.h"
#include "recordstore/RecordStoreTypes.h"
#include "recordstore/TRecordResult.h"
#include "json/JsonValue.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QStackedWidget;
class QToolButton;
class QTreeWidgetItem;
class TDbCollectionItem;
class TLayerOfComps;
class TRecTree;

// The record-editing frame: a record tree of one records collection beside the bound controls of one
// record. Selecting a record node loads that record; leaving a changed record asks whether to save
// it, and saving goes through the record's change counter, so a record another writer changed
// meanwhile is not overwritten. A folder node shows the folder page with the folder's caption.
//
// The owner puts its controls on RecordPage() and binds them in RecordLayer() (the identifier edit is
// bound there as "_ID"), sets the collections and calls LoadTree(). The record held by the frame is
// the layer's object plus "Name" from the name edit, without "_ID" (the record's key).
// The store's window lookup finds the frame by its interface and class name, "TJFrame".
class TJFrame final : public QWidget, public IJFrame
{
    Q_OBJECT

public:
    explicit TJFrame(QWidget* parent = nullptr);
    ~TJFrame() override;

    // Sets the tree's collections; the frame registers with its records collection (AddJFrame) while
    // it shows it.
    void SetCollectionsData(const TCollectionData& value);
    TCollectionData CollectionsData() const;
    // Loads the tree from the store and shows the first node (or the empty state).
    void LoadTree();

    // The prefix of the owning form's caption; until it is set, the form's caption as it was when the
    // frame first showed a name.
    void SetFrameTitle(const QString& title) { FFrameTitle = title; }

    TRecTree* RecTree() const { return FRecTree; }
    TLayerOfComps* RecordLayer() const { return FRecordLayer.get(); }
    QWidget* RecordPage() const { return FRecordPage; }
    QWidget* FolderPage() const { return FFolderPage; }
    QStackedWidget* FramePages() const { return FFramePages; }
    QLineEdit* EditID() const { return FEditID; }
    QLineEdit* EditName() const { return FEditName; }
    QTreeWidgetItem* CurrentNode() const { return FCurrentNode; }
    JsonValue LastRecord() const { return FLastRecord; }
    bool Saving() const { return FSaving; }
    bool Loading() const { return FLoading; }

    // Shows the record with that identifier: the first record node that names it is revealed,
    // selected and loaded (after the save question). An identifier not in the tree does nothing.
    void SelectRecord(const QString& ID) override;
    QString CurrentRecordID() const override { return GetCurrentID(); }
    // Brings the frame in line with the tree's selection; with AskSave the save question comes first.
    void ShowSelected(bool AskSave);
    // Settles unsaved changes of the current record (asking when there are any); true when the
    // caller may go on.
    bool SaveQuery();
    JsonValue GetRecordFromControls(bool DeleteID);
    // Writes the record under the loaded record's counter; false when another writer changed it or
    // the write failed (SaveFailureText tells which).
    bool SaveRecord(const QString& ID, const JsonValue& aRecord);
    // What to tell the user after SaveRecord gave false.
    QString SaveFailureText() const;
    // Loads the node's record into the controls; none when there is no node or no such record.
    JsonValue LoadRecord(QTreeWidgetItem* Node);
    // Puts Name into the name edit (made editable) and the owning form's caption.
    void ShowName(const QString& Name);
    // The tree as it is stored now, after another window changed it; the record being edited stays
    // loaded, unsaved changes included, and so does the selection where the tree still has it.
    void ReloadTree();
    QString GetCurrentID() const;
    static bool NodeIsFolder(const QTreeWidgetItem* Node);
    // A message placed 50, 50 inside the owning form.
    void ShowMsg(const QString& Msg);

    // The commands of the frame's tool row.
    void AddFolderClick();
    void AddRecordClick();
    void RenameClick();
    void DeleteClick();
    void MoveUpClick();
    void MoveDownClick();
    // Saves the current record when it changed, then the tree when it changed.
    void SaveClick();
    // Whether the tree holds changes not yet stored (a refused write).
    bool TreeModified() const { return FTreeModified; }

    std::function<void(TJFrame* sender)> OnRecordChanged;
    std::function<void(TJFrame* sender, const JsonValue& aRecord)> OnSaveQueryDone;
    std::function<void(TJFrame* sender, bool& CanSave)> OnBeforeSave;
    std::function<void(TJFrame* sender, JsonValue& aRecord)> OnGetRecord;
    // Flag is false when a stored record is loaded.
    std::function<void(TJFrame* sender, JsonValue& aRecord, bool Flag)> OnSetRecord;
    std::function<void(TJFrame* sender)> OnBeforeGetRecord;
    std::function<void(TJFrame* sender)> OnAfterSetRecord;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    QToolButton* AddCommand(QWidget* row, const QString& text, const QIcon& icon, void (TJFrame::*command)());
    void TreeSelectionChanged();
    void DoSaveQueryDone(const JsonValue& aRecord);
    // Selects a node without the frame following the selection.
    void SelectQuietly(QTreeWidgetItem* node);
    // Stores the tree after a change. When another writer stored it first, the change is dropped:
    // the tree is shown again as stored (ShowStoredTree), and the user is told once.
    bool StoreTree();
    bool StoreTree(const QString& showID);
    // Loads the tree as it is stored and selects the node with identifier showID (else the node of
    // the record being edited, else the first). The record being edited stays loaded, unsaved
    // changes included, where the stored tree still names it.
    void ShowStoredTree(const QString& showID);
    // Removes a node that was just added, without following the selection.
    void DropNewNode(QTreeWidgetItem* node);
    void NameEdited(const QString& text);
    // The name a save stored, on the record's node and in the owning form's caption.
    void ShowSavedName(const QString& Name);
    bool TreeDragEvent(QEvent* event);
    void StartDrag();
    QWidget* OwningFormOrSelf() const;

    int FRecordCounter = 0;
    TRecordResult FLastSave;
    QTreeWidgetItem* FCurrentNode = nullptr;
    std::optional<QString> FFrameTitle;
    QStackedWidget* FFramePages = nullptr;
    QWidget* FRecordPage = nullptr;
    QWidget* FFolderPage = nullptr;
    QLineEdit* FEditID = nullptr;
    QLineEdit* FEditName = nullptr;
    bool FSaving = false;
    JsonValue FLastRecord;
    bool FLoading = false;
    TRecTree* FRecTree = nullptr;
    std::unique_ptr<TLayerOfComps> FRecordLayer;
    QPointer<TDbCollectionItem> FRegisteredWith;
    bool FFollowSelection = true;
    bool FTreeModified = false;
    QPoint FDragStart;
};
