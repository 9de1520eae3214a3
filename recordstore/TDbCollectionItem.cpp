/*
 * Carries out record operations on one named collection through the back end the store has chosen,
 * and shows the collection's window. The record-returning and boolean shorthands come down to
 * Read, Change or ChangeOnce, which reach the back end through OnBackEnd, where whatever it raises
 * becomes a failed result. Changes leave their outcome in FLastChange, so a caller that got just
 * false can still ask for the reason until the next change overwrites it. Query must come before
 * Next, and the item itself keeps nothing between the two. SetRecordNo1 goes past the back end and
 * writes to the store's document.
 */
#include "recordstore/TDbCollectionItem.h"

#include "platform/ResStrings.h"
#include "recordstore/IDbNotifier.h"
#include "recordstore/IFormHost.h"
#include "recordstore/IRecordBackEnd.h"
#include "recordstore/TDbCollections.h"
#include "recordstore/TDbFile.h"

#include <QVariant>

#include <type_traits>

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

// Menu items are known here just as QObjects, so the signal is looked up by name at run time;
// indexOfSignal wants the normalized signature and gives -1 when there is none.
bool hasTriggeredSignal(const QObject* menuItem)
{
    return menuItem->metaObject()->indexOfSignal(QMetaObject::normalizedSignature("triggered(bool)")) >= 0;
}

// A change by identifier needs one: a record under the empty name is no record anybody can read.
bool lacksIdentifier(const QString& aID)
{
    return aID.isEmpty();
}

// This overload lets the ChangeOnce template test either key type. A selector has no identifier to
// lack, so even an empty one goes on to the back end.
bool lacksIdentifier(const JsonValue&)
{
    return false;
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

template <typename Op> TRecordResult TDbCollectionItem::OnBackEnd(Op op) const
{
    // Asked for anew at each operation, so a switch of the store's back end takes effect with the
    // next call.
    IRecordBackEnd* backEnd = FDbFile ? FDbFile->RecordBackEnd() : nullptr;
    if (!backEnd)
        return TRecordResult::Failed({});
    try {
        return op(*backEnd);
    } catch (const std::exception& e) {
        return TRecordResult::Failed(QString::fromUtf8(e.what()));
    } catch (...) {
        // Something that is not a std::exception carries no text, so the failure has an empty
        // reason.
        return TRecordResult::Failed({});
    }
}

template <typename Key>
TRecordResult TDbCollectionItem::ChangeOnce(const Key& key, const JsonValue& aRecord, TChangeRecordTtp chtyp,
                                            bool useCntr, int cntr)
{
    // The missing identifier is reported through FLastChange too, so LastChangeError has a reason
    // to give although the back end was not called.
    if (lacksIdentifier(key))
        FLastChange = TRecordResult::Failed(LoadResString(rsRecordWithoutId));
    else
        FLastChange = OnBackEnd(
            [&](IRecordBackEnd& b) { return b.ChangeRecord(FName, key, aRecord, chtyp, useCntr, cntr); });
    return FLastChange;
}

// Update with the counter; when that is refused and no record exists, create it with a fresh
// counter. An existing record means somebody else changed it, and the caller must reread.
template <typename Key>
TRecordResult TDbCollectionItem::ChangeCounted(const Key& key, const JsonValue& aRecord,
                                               TChangeRecordTtp chtyp, int& cntr)
{
    // Updating first puts the caller's counter to the test. A caller holding 3 for a record now at
    // 4 is refused here, the read below finds the record, and the result is Refused with the
    // caller's 3 unchanged.
    const TChangeRecordTtp first = chtyp == NewOrUpdateRec ? UpdateRec : chtyp;
    TRecordResult result = ChangeOnce(key, aRecord, first, true, cntr);
    if (chtyp == NewOrUpdateRec && (result.IsRefused() || result.IsNotFound())) {
        JsonValue existing;
        TRecordResult read;
        if constexpr (std::is_same_v<Key, QString>)
            read = Read(key, existing);
        else
            read = Read(key, JsonValue(), existing);
        // A failed read cannot tell whether the record exists, so its failure is returned instead
        // of trying to create the record.
        if (read.IsOk())
            result = TRecordResult::Refused();
        else if (read.IsFailed())
            result = read;
        else
            result = ChangeOnce(key, aRecord, NewRec, true, 0);
        // When the read decided the result, FLastChange still holds the update's outcome, so the
        // final one is stored over it.
        FLastChange = result;
        // The record was created with counter 0, so the caller's old value is dropped first: a 3
        // becomes 0, and the step below then sets NextRecordCounter(0).
        if (result.IsOk())
            cntr = 0;
    }
    if (result.IsOk() && chtyp != DelRec)
        cntr = NextRecordCounter(cntr);
    return result;
}

TRecordResult TDbCollectionItem::Read(const QString& aID, JsonValue& record, int* cntr) const
{
    // Answered without asking the back end, so an empty identifier gives NotFound even when there
    // is no back end and any other would give Failed.
    if (aID.isEmpty())
        return TRecordResult::NotFound();
    // The back end's call takes a counter argument in either case; this one stands in when the
    // caller wants none, and the last argument says so.
    int unused = 0;
    return OnBackEnd([&](IRecordBackEnd& b) {
        return b.GetRecord(FName, aID, record, cntr ? *cntr : unused, cntr != nullptr);
    });
}

TRecordResult TDbCollectionItem::Read(const JsonValue& qwery, const JsonValue& returnFieldSelector,
                                      JsonValue& record, int* cntr) const
{
    int unused = 0;
    return OnBackEnd([&](IRecordBackEnd& b) {
        return b.GetRecord(FName, qwery, returnFieldSelector, record, cntr ? *cntr : unused, cntr != nullptr);
    });
}

TRecordResult TDbCollectionItem::Change(const QString& aID, const JsonValue& aRecord, TChangeRecordTtp chtyp,
                                        int* cntr)
{
    return cntr ? ChangeCounted(aID, aRecord, chtyp, *cntr) : ChangeOnce(aID, aRecord, chtyp, false, 0);
}

TRecordResult TDbCollectionItem::Change(const JsonValue& sel, const JsonValue& aRecord,
                                        TChangeRecordTtp chtyp, int* cntr)
{
    return cntr ? ChangeCounted(sel, aRecord, chtyp, *cntr) : ChangeOnce(sel, aRecord, chtyp, false, 0);
}

void TDbCollectionItem::SetName(const QString& value)
{
    // Stored before the owner is told, so a listener that reads the item sees the new value.
    // Setting the same value again notifies as well.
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
    // An item that already has a receiver keeps its own click handling. The same test keeps a
    // second binding of one item from connecting it twice, which would run the slot twice for each
    // click.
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
        // sender() is valid only while a signal is calling the slot. The store looks for the
        // collection bound to that menu item and takes the first when several share it.
        if (FDbFile)
            FDbFile->ShowDirectory(sender());
    } catch (const std::exception& ex) {
        if (FDbFile && FDbFile->Notifier())
            FDbFile->Notifier()->ShowError(LoadResString(rsError), QString::fromStdString(ex.what()));
    }
}

// Takes the first of caption, menu text and name that is not empty. Menu text loses its "&" marks,
// so "&Clients" gives "Clients". FmenuItem is a QPointer and turns null when the menu item is
// destroyed, which leads on to the name.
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

// Hands out the document's own member without a deep copy, so a change made to the returned object
// is a change to the store's document.
JsonValue TDbCollectionItem::AsJson()
{
    return FDbFile ? FDbFile->Document().member(FName) : JsonValue();
}

// The list holds plain pointers it does not own, so a frame must be taken out with DelJFrame
// before it is destroyed. A frame added twice has two entries, and each DelJFrame removes one.
void TDbCollectionItem::AddJFrame(QObject* frame)
{
    FAttachedJFrames.append(frame);
}

void TDbCollectionItem::DelJFrame(QObject* frame)
{
    FAttachedJFrames.removeOne(frame);
}

// The outcome of Read is dropped here, so a failed read and a missing record look the same; call
// Read itself to tell them apart.
JsonValue TDbCollectionItem::GetRecord(const QString& aID) const
{
    JsonValue record;
    Read(aID, record);
    return record;
}

JsonValue TDbCollectionItem::GetRecord(const QString& aID, int& cntr, bool useCntr) const
{
    JsonValue record;
    Read(aID, record, useCntr ? &cntr : nullptr);
    return record;
}

JsonValue TDbCollectionItem::GetRecord(const JsonValue& qwery) const
{
    JsonValue record;
    Read(qwery, JsonValue(), record);
    return record;
}

JsonValue TDbCollectionItem::GetRecord(const JsonValue& qwery, const JsonValue& returnFieldSelector,
                                       int& cntr, bool useCntr) const
{
    JsonValue record;
    Read(qwery, returnFieldSelector, record, useCntr ? &cntr : nullptr);
    return record;
}

void TDbCollectionItem::Query(const JsonValue& qwery, const JsonValue& returnFieldSelector)
{
    // The one record operation whose failure reaches the caller.
    if (IRecordBackEnd* backEnd = FDbFile ? FDbFile->RecordBackEnd() : nullptr)
        backEnd->Query(FName, qwery, returnFieldSelector);
}

// A failure gives false just as the end of the records does, so a loop over Next stops in both
// cases.
bool TDbCollectionItem::Next(JsonValue& doc)
{
    bool found = false;
    const TRecordResult result = OnBackEnd([&](IRecordBackEnd& b) {
        // The result tells only that nothing was raised; whether there was a record is kept beside
        // it in `found`.
        found = b.Next(doc);
        return TRecordResult::Ok();
    });
    return result.IsOk() && found;
}

// Because the back end is bypassed, no counter is checked, FLastChange stays as it was, and a
// record already under the identifier is replaced.
void TDbCollectionItem::SetRecordNo1(const QString& aID, const JsonValue& aRecord)
{
    if (!FDbFile)
        return;
    JsonValue document = FDbFile->Document();
    JsonValue records = document.member(FName);
    if (records.isNone()) {
        records = JsonValue::makeObject();
        // The new object goes into the document while still empty; `records` stands for that same
        // object, so the member set below reaches the document.
        document.setMember(FName, records);
    }
    records.setMember(aID, aRecord);
}

bool TDbCollectionItem::NewRecord(const QString& aID, const JsonValue& aRecord)
{
    return Change(aID, aRecord, NewRec).IsOk();
}

bool TDbCollectionItem::NewRecord(const QString& aID, const JsonValue& aRecord, int& cntr)
{
    return Change(aID, aRecord, NewRec, &cntr).IsOk();
}

bool TDbCollectionItem::UpdateRecord(const QString& aID, const JsonValue& aRecord)
{
    return Change(aID, aRecord, UpdateRec).IsOk();
}

bool TDbCollectionItem::UpdateRecord(const QString& aID, const JsonValue& aRecord, int& cntr)
{
    return Change(aID, aRecord, UpdateRec, &cntr).IsOk();
}

bool TDbCollectionItem::NewOrUpdateRecord(const QString& aID, const JsonValue& aRecord)
{
    return Change(aID, aRecord, NewOrUpdateRec).IsOk();
}

bool TDbCollectionItem::NewOrUpdateRecord(const QString& aID, const JsonValue& aRecord, int& cntr)
{
    return Change(aID, aRecord, NewOrUpdateRec, &cntr).IsOk();
}

bool TDbCollectionItem::DelRecord(const QString& aID)
{
    return Change(aID, JsonValue(), DelRec).IsOk();
}

// `cntr` is this function's own copy, and a delete does not advance it, so the caller's counter
// stays as it was.
bool TDbCollectionItem::DelRecord(const QString& aID, int cntr)
{
    return Change(aID, JsonValue(), DelRec, &cntr).IsOk();
}

// Unlike Change, this hands a counted NewOrUpdateRec to the back end in one step. `cntr` is a
// copy, so after a success the caller has to advance its own counter.
bool TDbCollectionItem::ChangeRecord(const QString& aID, const JsonValue& aRecord, TChangeRecordTtp chtyp,
                                     bool useCntr, int cntr)
{
    return ChangeOnce(aID, aRecord, chtyp, useCntr, cntr).IsOk();
}

// The selector forms take the same paths as the identifier forms, counters included, except that
// no key is turned away for being empty.
bool TDbCollectionItem::NewRecord(const JsonValue& sel, const JsonValue& aRecord)
{
    return Change(sel, aRecord, NewRec).IsOk();
}

bool TDbCollectionItem::NewRecord(const JsonValue& sel, const JsonValue& aRecord, int& cntr)
{
    return Change(sel, aRecord, NewRec, &cntr).IsOk();
}

bool TDbCollectionItem::UpdateRecord(const JsonValue& sel, const JsonValue& aRecord)
{
    return Change(sel, aRecord, UpdateRec).IsOk();
}

bool TDbCollectionItem::UpdateRecord(const JsonValue& sel, const JsonValue& aRecord, int& cntr)
{
    return Change(sel, aRecord, UpdateRec, &cntr).IsOk();
}

bool TDbCollectionItem::NewOrUpdateRecord(const JsonValue& sel, const JsonValue& aRecord)
{
    return Change(sel, aRecord, NewOrUpdateRec).IsOk();
}

bool TDbCollectionItem::NewOrUpdateRecord(const JsonValue& sel, const JsonValue& aRecord, int& cntr)
{
    return Change(sel, aRecord, NewOrUpdateRec, &cntr).IsOk();
}

bool TDbCollectionItem::DelRecord(const JsonValue& sel)
{
    return Change(sel, JsonValue(), DelRec).IsOk();
}

bool TDbCollectionItem::DelRecord(const JsonValue& sel, int cntr)
{
    return Change(sel, JsonValue(), DelRec, &cntr).IsOk();
}

bool TDbCollectionItem::ChangeRecord(const JsonValue& sel, const JsonValue& aRecord, TChangeRecordTtp chtyp,
                                     bool useCntr, int cntr)
{
    return ChangeOnce(sel, aRecord, chtyp, useCntr, cntr).IsOk();
}

void TDbCollectionItem::FormShow(const QString& selectedRecordID)
{
    // A handler replaces the whole window search below. What it raises ends as a warning, whereas
    // an exception from the form host further down goes on to the caller.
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
            // With ShowOnlyOneForm the first frame of the first window of this class matches,
            // whatever record it shows. Otherwise a frame must show the wanted record, so an empty
            // identifier matches none and a new window is created.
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
    // The record is selected before the window is shown, and in the first frame alone.
    if (!frames.isEmpty() && !selectedRecordID.isEmpty())
        frames.first()->SelectRecord(selectedRecordID);
    window->ShowWindow();
}
