#include "recordstore/TDbCollectionItem.h"

#include "platform/ResStrings.h"
#include "recordstore/IDbNotifier.h"
#include "recordstore/IFormHost.h"
#include "recordstore/IRecordBackEnd.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QVariant>

namespace {

// Whether anything is connected to the menu item's "triggered" signal. QObject::receivers() is
// protected; a pointer to it taken through a derived class still has the type of QObject's own
// member, so calling it through that pointer on any QObject is well defined.
bool hasClickHandler(QObject* menuItem)
{
    struct ReceiverCount : QObject
    {
        using QObject::receivers;
    };
    const auto receivers = &ReceiverCount::receivers;
    return (menuItem->*receivers)(SIGNAL(triggered(bool))) > 0;
}

bool hasTriggeredSignal(const QObject* menuItem)
{
    return menuItem->metaObject()->indexOfSignal(QMetaObject::normalizedSignature("triggered(bool)")) >= 0;
}

// The counted changes that advance the caller's counter, by identifier or by selector alike.
template <typename Key>
bool changeCounted(TDbCollectionItem& item, const Key& key, const JsonValue& aRecord, TChangeRecordTtp chtyp,
                   int& cntr)
{
    if (!item.ChangeRecord(key, aRecord, chtyp, true, cntr))
        return false;
    cntr = NextRecordCounter(cntr);
    return true;
}

// Update with the counter; when that is refused and no record exists, create it with a fresh counter.
// An existing record means somebody else changed it, and the caller must reread.
template <typename Key>
bool newOrUpdateCounted(TDbCollectionItem& item, const Key& key, const JsonValue& aRecord, int& cntr)
{
    if (item.UpdateRecord(key, aRecord, cntr))
        return true;
    if (!item.GetRecord(key).isNone())
        return false;
    cntr = 0;
    return item.NewRecord(key, aRecord, cntr);
}

} // namespace

TDbCollectionItem::TDbCollectionItem(TDbCollections* owner)
    : FOwner(owner), FDbFile(owner ? owner->DbFile() : nullptr)
{
}

TDbCollectionItem::~TDbCollectionItem()
{
    FAttachedJFrames.clear();
}

template <typename Result, typename Op> Result TDbCollectionItem::OnBackEnd(Result failed, Op op) const
{
    IRecordBackEnd* backEnd = FDbFile ? FDbFile->RecordBackEnd() : nullptr;
    if (!backEnd)
        return failed;
    try {
        return op(*backEnd);
    } catch (...) {
        return failed;
    }
}

template <typename Op> bool TDbCollectionItem::ChangeOnBackEnd(Op op)
{
    FLastChangeFailed = false;
    FLastChangeError.clear();
    IRecordBackEnd* backEnd = FDbFile ? FDbFile->RecordBackEnd() : nullptr;
    try {
        if (backEnd)
            return op(*backEnd);
    } catch (const std::exception& e) {
        FLastChangeError = QString::fromUtf8(e.what());
    } catch (...) {
    }
    FLastChangeFailed = true;
    return false;
}

void TDbCollectionItem::SetName(const QString& value)
{
    FName = value;
    if (FOwner)
        FOwner->Changed(this);
}

void TDbCollectionItem::SetCaption(const QString& value)
{
    FCaption = value;
    if (FOwner)
        FOwner->Changed(this);
}

void TDbCollectionItem::SetFormClassName(const QString& value)
{
    FFormClassName = value;
    if (FOwner)
        FOwner->Changed(this);
}

void TDbCollectionItem::SetMenuItem(QObject* item)
{
    if (!item)
        return;
    FmenuItem = item;
    if (hasTriggeredSignal(item) && !hasClickHandler(item))
        connect(item, SIGNAL(triggered(bool)), this, SLOT(MenuItemClick()));
    if (FOwner)
        FOwner->Changed(this);
}

void TDbCollectionItem::MenuItemClick()
{
    // A click arrives from the event loop, which no exception may cross: what the window's
    // creation raised (an unregistered class) is shown like any failed command.
    try {
        if (FDbFile)
            FDbFile->ShowDirectory(sender());
    } catch (const std::exception& ex) {
        if (FDbFile && FDbFile->Notifier())
            FDbFile->Notifier()->ShowError(LoadResString(rsError), QString::fromStdString(ex.what()));
    }
}

QString TDbCollectionItem::GetName() const
{
    if (!FCaption.isEmpty())
        return FCaption;
    if (FmenuItem) {
        QString caption = FmenuItem->property("text").toString();
        if (!caption.isEmpty())
            return caption.remove(u'&');
    }
    return FName;
}

bool TDbCollectionItem::IsMongoDb() const
{
    return FDbFile && FDbFile->UseMongoDb();
}

JsonValue TDbCollectionItem::AsJson() const
{
    return FDbFile ? FDbFile->Document().member(FName) : JsonValue();
}

void TDbCollectionItem::AddJFrame(QObject* frame)
{
    FAttachedJFrames.append(frame);
}

void TDbCollectionItem::DelJFrame(QObject* frame)
{
    FAttachedJFrames.removeOne(frame);
}

JsonValue TDbCollectionItem::GetRecord(const QString& aID) const
{
    int unused = 0;
    return GetRecord(aID, unused, false);
}

JsonValue TDbCollectionItem::GetRecord(const QString& aID, int& cntr, bool useCntr) const
{
    if (aID.isEmpty())
        return {};
    return OnBackEnd(JsonValue(), [&](IRecordBackEnd& b) { return b.GetRecord(FName, aID, cntr, useCntr); });
}

JsonValue TDbCollectionItem::GetRecord(const JsonValue& qwery) const
{
    int unused = 0;
    return GetRecord(qwery, JsonValue(), unused, false);
}

JsonValue TDbCollectionItem::GetRecord(const JsonValue& qwery, const JsonValue& returnFieldSelector,
                                       int& cntr, bool useCntr) const
{
    return OnBackEnd(JsonValue(), [&](IRecordBackEnd& b) {
        return b.GetRecord(FName, qwery, returnFieldSelector, cntr, useCntr);
    });
}

void TDbCollectionItem::Query(const JsonValue& qwery, const JsonValue& returnFieldSelector)
{
    // The one record operation whose failure reaches the caller.
    if (IRecordBackEnd* backEnd = FDbFile ? FDbFile->RecordBackEnd() : nullptr)
        backEnd->Query(FName, qwery, returnFieldSelector);
}

bool TDbCollectionItem::Next(JsonValue& doc)
{
    return OnBackEnd(false, [&](IRecordBackEnd& b) { return b.Next(doc); });
}

void TDbCollectionItem::SetRecordNo1(const QString& aID, const JsonValue& aRecord)
{
    if (!FDbFile)
        return;
    JsonValue document = FDbFile->Document();
    JsonValue records = document.member(FName);
    if (records.isNone()) {
        records = JsonValue::makeObject();
        document.setMember(FName, records);
    }
    records.setMember(aID, aRecord);
}

bool TDbCollectionItem::NewRecord(const QString& aID, const JsonValue& aRecord)
{
    return ChangeRecord(aID, aRecord, NewRec, false, 0);
}

bool TDbCollectionItem::NewRecord(const QString& aID, const JsonValue& aRecord, int& cntr)
{
    return changeCounted(*this, aID, aRecord, NewRec, cntr);
}

bool TDbCollectionItem::UpdateRecord(const QString& aID, const JsonValue& aRecord)
{
    return ChangeRecord(aID, aRecord, UpdateRec, false, 0);
}

bool TDbCollectionItem::UpdateRecord(const QString& aID, const JsonValue& aRecord, int& cntr)
{
    return changeCounted(*this, aID, aRecord, UpdateRec, cntr);
}

bool TDbCollectionItem::NewOrUpdateRecord(const QString& aID, const JsonValue& aRecord)
{
    return ChangeRecord(aID, aRecord, NewOrUpdateRec, false, 0);
}

bool TDbCollectionItem::NewOrUpdateRecord(const QString& aID, const JsonValue& aRecord, int& cntr)
{
    return newOrUpdateCounted(*this, aID, aRecord, cntr);
}

bool TDbCollectionItem::DelRecord(const QString& aID)
{
    return ChangeRecord(aID, JsonValue(), DelRec, false, 0);
}

bool TDbCollectionItem::DelRecord(const QString& aID, int cntr)
{
    return ChangeRecord(aID, JsonValue(), DelRec, true, cntr);
}

bool TDbCollectionItem::ChangeRecord(const QString& aID, const JsonValue& aRecord, TChangeRecordTtp chtyp,
                                     bool useCntr, int cntr)
{
    return ChangeOnBackEnd(
        [&](IRecordBackEnd& b) { return b.ChangeRecord(FName, aID, aRecord, chtyp, useCntr, cntr); });
}

bool TDbCollectionItem::NewRecord(const JsonValue& sel, const JsonValue& aRecord)
{
    return ChangeRecord(sel, aRecord, NewRec, false, 0);
}

bool TDbCollectionItem::NewRecord(const JsonValue& sel, const JsonValue& aRecord, int& cntr)
{
    return changeCounted(*this, sel, aRecord, NewRec, cntr);
}

bool TDbCollectionItem::UpdateRecord(const JsonValue& sel, const JsonValue& aRecord)
{
    return ChangeRecord(sel, aRecord, UpdateRec, false, 0);
}

bool TDbCollectionItem::UpdateRecord(const JsonValue& sel, const JsonValue& aRecord, int& cntr)
{
    return changeCounted(*this, sel, aRecord, UpdateRec, cntr);
}

bool TDbCollectionItem::NewOrUpdateRecord(const JsonValue& sel, const JsonValue& aRecord)
{
    return ChangeRecord(sel, aRecord, NewOrUpdateRec, false, 0);
}

bool TDbCollectionItem::NewOrUpdateRecord(const JsonValue& sel, const JsonValue& aRecord, int& cntr)
{
    return newOrUpdateCounted(*this, sel, aRecord, cntr);
}

bool TDbCollectionItem::DelRecord(const JsonValue& sel)
{
    return ChangeRecord(sel, JsonValue(), DelRec, false, 0);
}

bool TDbCollectionItem::DelRecord(const JsonValue& sel, int cntr)
{
    return ChangeRecord(sel, JsonValue(), DelRec, true, cntr);
}

bool TDbCollectionItem::ChangeRecord(const JsonValue& sel, const JsonValue& aRecord, TChangeRecordTtp chtyp,
                                     bool useCntr, int cntr)
{
    return ChangeOnBackEnd(
        [&](IRecordBackEnd& b) { return b.ChangeRecord(FName, sel, aRecord, chtyp, useCntr, cntr); });
}

void TDbCollectionItem::FormShow(const QString& selectedRecordID)
{
    if (onDoFormShow) {
        try {
            onDoFormShow();
        } catch (...) {
            if (FDbFile && FDbFile->Notifier())
                FDbFile->Notifier()->ShowWarning(LoadResString(rsWarning),
                                                 LoadResString(rsCantOpenDirectory) + FName);
        }
        return;
    }
    IFormHost* host = FDbFile ? FDbFile->FormHost() : nullptr;
    if (FFormClassName.isEmpty() || !host)
        return;

    // Only a window with a record frame can be reused.
    IFormWindow* found = nullptr;
    for (IFormWindow* window : host->OpenWindows()) {
        if (window->ClassName() != FFormClassName)
            continue;
        for (IJFrame* frame : window->Frames()) {
            if ((!selectedRecordID.isEmpty() && frame->CurrentRecordID() == selectedRecordID) ||
                FDbFile->ShowOnlyOneForm()) {
                found = window;
                break;
            }
        }
        if (found)
            break;
    }
    if (found) {
        if (found->IsMinimized())
            found->RestoreNormal();
        found->ShowWindow();
        return;
    }

    IFormWindow* window = host->CreateWindow(FFormClassName);
    const QList<IJFrame*> frames = window->Frames();
    if (!frames.isEmpty() && !selectedRecordID.isEmpty())
        frames.first()->SelectRecord(selectedRecordID);
    window->ShowWindow();
}
