#include "recordui/TJFrame.h"

#include "binding/TLayerOfComps.h"
#include "binding/TTreeViewOData.h"
#include "controls/OwningForm.h"
#include "platform/IUserPrompts.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordui/TRecTree.h"

#include <QLineEdit>
#include <QStackedWidget>

namespace {

const QString IdKey = QStringLiteral("_ID");
const QString NameKey = QStringLiteral("Name");

// Every node of the tree, in tree order.
void Walk(QTreeWidgetItem* level, const std::function<bool(QTreeWidgetItem*)>& visit)
{
    for (int i = 0; i < level->childCount(); ++i) {
        QTreeWidgetItem* node = level->child(i);
        if (!visit(node))
            return;
        Walk(node, visit);
    }
}

} // namespace

TJFrame::TJFrame(QWidget* parent)
    : QWidget(parent), FRecordLayer(std::make_unique<TLayerOfComps>(QStringLiteral("Record")))
{
    BuildLayout();
    FRecordLayer->AddComp(IdKey, FEditID, vt_String);
}

TJFrame::~TJFrame()
{
    if (FRegisteredWith)
        FRegisteredWith->DelJFrame(this);
    // The tree and the edits go with the frame's children, after this body: nothing of the frame may
    // run for their signals then.
    FRecTree->disconnect(this);
    FEditName->disconnect(this);
    FRecTree->viewport()->removeEventFilter(this);
    FCurrentNode = nullptr;
}

void TJFrame::SetCollectionsData(const TCollectionData& value)
{
    if (FRegisteredWith)
        FRegisteredWith->DelJFrame(this);
    FRecTree->SetCollectionsData(value);
    FRegisteredWith = value.Records;
    if (FRegisteredWith)
        FRegisteredWith->AddJFrame(this);
}

TCollectionData TJFrame::CollectionsData() const
{
    return FRecTree->CollData;
}

void TJFrame::LoadTree()
{
    FCurrentNode = nullptr;
    FFollowSelection = false;
    FRecTree->Load();
    FFollowSelection = true;
    FTreeModified = false;
    ShowSelected(false);
}

void TJFrame::SelectQuietly(QTreeWidgetItem* node)
{
    const bool follow = FFollowSelection;
    FFollowSelection = false;
    FRecTree->setCurrentItem(node);
    FFollowSelection = follow;
}

void TJFrame::TreeSelectionChanged()
{
    if (FFollowSelection)
        ShowSelected(true);
}

void TJFrame::SelectRecord(const QString& ID)
{
    QTreeWidgetItem* found = nullptr;
    Walk(FRecTree->invisibleRootItem(), [&](QTreeWidgetItem* node) {
        if (!NodeIsFolder(node) && GetTreeViewOData(node).member(IdKey).asString() == ID)
            found = node;
        return found == nullptr;
    });
    if (!found)
        return;
    for (QTreeWidgetItem* parent = found->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    found->setExpanded(true);
    SelectQuietly(found);
    FRecTree->scrollToItem(found);
    ShowSelected(true);
}

void TJFrame::ShowSelected(bool AskSave)
{
    QTreeWidgetItem* prev = FCurrentNode;
    QTreeWidgetItem* sel = FRecTree->currentItem();
    if (sel && !sel->isSelected())
        sel = nullptr;
    if (!sel) {
        if (FRecTree->topLevelItemCount() == 0) {
            ShowName(QString());
            FEditName->setReadOnly(true);
            return;
        }
        sel = FRecTree->topLevelItem(0);
        SelectQuietly(sel);
    }
    if (AskSave && !SaveQuery())
        return;
    if (NodeIsFolder(sel)) {
        FFramePages->setCurrentWidget(FFolderPage);
        FEditID->clear(); // a folder is no record: nothing may be taken for the last one's
        ShowName(sel->text(0));
        return;
    }
    LoadRecord(sel);
    if (sel != prev || !prev) {
        if (OnRecordChanged)
            OnRecordChanged(this);
    }
}

void TJFrame::DoSaveQueryDone(const JsonValue& aRecord)
{
    if (OnSaveQueryDone)
        OnSaveQueryDone(this, aRecord);
}

bool TJFrame::SaveQuery()
{
    if (!FCurrentNode)
        return true;
    JsonValue rec = GetRecordFromControls(true);
    if (rec.deepEquals(FLastRecord)) {
        DoSaveQueryDone(rec);
        FCurrentNode = nullptr;
        return true;
    }
    QWidget* form = OwningFormOrSelf();
    const QString text =
        LoadResString(rsRecordQuestionStart) + FEditName->text() + LoadResString(rsRecordQuestionEnd);
    const IUserPrompts::TButton answer = IUserPrompts::Current().Ask(
        form, IUserPrompts::TKind::Warning, form->windowTitle(), text,
        IUserPrompts::TButton::Yes | IUserPrompts::TButton::No | IUserPrompts::TButton::Cancel,
        IUserPrompts::TButton::Yes);
    if (answer == IUserPrompts::TButton::No) {
        DoSaveQueryDone(FLastRecord);
        FCurrentNode = nullptr;
        return true;
    }
    if (answer != IUserPrompts::TButton::Yes) { // Cancel, or closed without an answer
        SelectQuietly(FCurrentNode);
        return false;
    }
    if (OnBeforeSave) {
        bool canSave = true;
        OnBeforeSave(this, canSave);
        if (!canSave) {
            SelectQuietly(FCurrentNode);
            DoSaveQueryDone(FLastRecord);
            return false;
        }
        rec = GetRecordFromControls(true);
    }
    if (SaveRecord(FEditID->text(), rec)) {
        DoSaveQueryDone(rec);
        ShowSavedName(rec.member(NameKey).asString());
        FCurrentNode = nullptr;
        return true;
    }
    DoSaveQueryDone(FLastRecord);
    // The tree goes back to the record being edited, as after Cancel, so that what is shown and
    // what is loaded agree.
    SelectQuietly(FCurrentNode);
    ShowMsg(SaveFailureText());
    return false;
}

JsonValue TJFrame::GetRecordFromControls(bool DeleteID)
{
    if (OnBeforeGetRecord)
        OnBeforeGetRecord(this);
    FRecordLayer->GetCompInfo();
    JsonValue rec = FRecordLayer->Current().deepCopy();
    rec.setMember(NameKey, JsonValue::makeString(FEditName->text()));
    if (DeleteID)
        rec.removeMember(IdKey);
    if (OnGetRecord)
        OnGetRecord(this, rec);
    return rec;
}

bool TJFrame::SaveRecord(const QString& ID, const JsonValue& aRecord)
{
    TDbCollectionItem* records = FRecTree->CollData.Records;
    FSaving = true;
    FLastSave =
        records ? records->Change(ID, aRecord, UpdateRec, &FRecordCounter) : TRecordResult::Failed({});
    const bool ok = FLastSave.IsOk();
    if (ok)
        FLastRecord = aRecord.deepCopy();
    FSaving = false;
    return ok;
}

QString TJFrame::SaveFailureText() const
{
    // A refused change left the store as it was, so the user may reread; a failed one may be
    // retried as it stands.
    if (!FLastSave.IsFailed())
        return LoadResString(rsRecordChangedByOther).replace(QStringLiteral("%s"), FEditName->text());
    return FormatText(LoadResString(rsRecordNotSaved), {FEditName->text(), FLastSave.Reason()});
}

JsonValue TJFrame::LoadRecord(QTreeWidgetItem* Node)
{
    if (!Node)
        return {};
    FCurrentNode = Node;
    FFramePages->setCurrentWidget(FRecordPage);
    const QString id = GetTreeViewOData(Node).member(IdKey).asString();
    TDbCollectionItem* records = FRecTree->CollData.Records;
    // A record that does not exist yet is created by its first save, which starts at counter 0.
    FRecordCounter = 0;
    JsonValue r = records ? records->GetRecord(id, FRecordCounter, true) : JsonValue();
    JsonValue result;
    if (!r.isNone()) {
        result = r.deepCopy();
        ShowName(r.member(NameKey).asString());
    } else {
        // Empty controls under the node's caption, unchanged until the user edits them.
        r = JsonValue::makeObject();
        ShowName(Node->text(0));
    }
    Node->setText(0, FEditName->text());
    r.setMember(IdKey, JsonValue::makeString(id));
    if (OnSetRecord)
        OnSetRecord(this, r, false);
    FLoading = true;
    FRecordLayer->SetCompInfo(r);
    if (OnAfterSetRecord)
        OnAfterSetRecord(this);
    FLoading = false;
    // A tree entry that names no record (no "_ID") has nothing to edit: the store would refuse its
    // save anyway.
    FRecordPage->setEnabled(!id.isEmpty());
    FEditName->setReadOnly(id.isEmpty());
    // The baseline of change detection is the record as the controls show it: a stored record that
    // lacks a member of a bound control, or no stored record at all, counts as unchanged until the
    // user edits.
    FLastRecord = GetRecordFromControls(true);
    return result;
}

QWidget* TJFrame::OwningFormOrSelf() const
{
    QWidget* form = OwningForm(const_cast<TJFrame*>(this));
    return form ? form : const_cast<TJFrame*>(this);
}

void TJFrame::ShowName(const QString& Name)
{
    FEditName->setText(Name);
    FEditName->setReadOnly(false);
    QWidget* form = OwningFormOrSelf();
    if (!FFrameTitle)
        FFrameTitle = form->windowTitle();
    form->setWindowTitle(*FFrameTitle + QStringLiteral(" - ") + Name);
}

void TJFrame::ShowSavedName(const QString& Name)
{
    FCurrentNode->setText(0, Name);
    if (FFrameTitle)
        OwningFormOrSelf()->setWindowTitle(*FFrameTitle + QStringLiteral(" - ") + Name);
}

QString TJFrame::GetCurrentID() const
{
    return FEditID->text();
}

bool TJFrame::NodeIsFolder(const QTreeWidgetItem* Node)
{
    return TRecTree::NodIsFolder(Node);
}

void TJFrame::ShowMsg(const QString& Msg)
{
    QWidget* form = OwningFormOrSelf();
    IUserPrompts::TPlacement placement;
    placement.atOwnerPoint = QPoint(50, 50);
    IUserPrompts::Current().ShowMessage(form, IUserPrompts::TKind::Question, form->windowTitle(), Msg,
                                        placement);
}
