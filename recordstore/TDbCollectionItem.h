#pragma once

#include "recordstore/RecordStoreTypes.h"
#include "recordstore/TRecordResult.h"
#include "json/JsonValue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TDbCollections;
class TDbFile;

class IRecordBackEnd;

// One named collection of records. Record operations never raise for a storage problem. Read and
// Change give the whole outcome (TRecordResult); the boolean and record-returning operations are
// the same operations telling only whether they succeeded (false, or no record, for every other
// outcome). A change that does not succeed leaves the store's memory as it was. The store keeps the
// record values it is given and returns deep copies.
// A QObject only so that a menu item's click can reach it through the meta-object system (the store
// knows menu items as QObjects and stays free of the GUI libraries).
class TDbCollectionItem final : public QObject
{
    Q_OBJECT

public:
    explicit TDbCollectionItem(TDbCollections* owner);
    ~TDbCollectionItem() override;

    TDbFile* DbFile() const { return FDbFile; }
    QString Name() const { return FName; }
    void SetName(const QString& value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    QString FormClassName() const { return FFormClassName; }
    void SetFormClassName(const QString& value);
    QObject* MenuItem() const { return FmenuItem; }
    // Binds the menu item (a QAction in the program; its caption is its "text" property). When the
    // item has no handler on its "triggered" signal yet, a click on it shows this collection's window
    // through the store's ShowDirectory. Null changes nothing.
    void SetMenuItem(QObject* item);
    std::function<void()> onDoFormShow;

    QString GetName() const;
    QString GetDisplayName() const { return FName; }
    bool IsMongoDb() const;
    // The collection is a JSON object of records that are JSON objects: a document that holds
    // anything else under its name is refused like a damaged one, and a server's record of another
    // type fails its read.
    bool RecordsAreObjects() const { return FRecordsAreObjects; }
    void SetRecordsAreObjects(bool value) { FRecordsAreObjects = value; }
    // The collection's member of the document itself (none when it holds no records).
    JsonValue AsJson();

    // Ok with the record (and with `cntr`, its counter), NotFound, or Failed (MongoDB: the read
    // failed; not the same as no record). `record` and `cntr` change only when Ok.
    TRecordResult Read(const QString& aID, JsonValue& record, int* cntr = nullptr) const;
    TRecordResult Read(const JsonValue& qwery, const JsonValue& returnFieldSelector, JsonValue& record,
                       int* cntr = nullptr) const;
    // A change of kind `chtyp`, counted when `cntr` is given, which then advances on Ok for every
    // kind but DelRec. Counted, NewOrUpdateRec updates the record when the counter is current and
    // otherwise creates it when there is none (Refused when there is one); uncounted it is the one
    // change of that kind. An empty identifier is refused (Failed) without touching anything.
    TRecordResult Change(const QString& aID, const JsonValue& aRecord, TChangeRecordTtp chtyp,
                         int* cntr = nullptr);
    TRecordResult Change(const JsonValue& sel, const JsonValue& aRecord, TChangeRecordTtp chtyp,
                         int* cntr = nullptr);
    // The outcome of the last change made through this collection.
    TRecordResult LastChange() const { return FLastChange; }

    void AddJFrame(QObject* frame);
    void DelJFrame(QObject* frame);
    QList<QObject*> AttachedJFrames() const { return FAttachedJFrames; }

    // Reading.
    JsonValue GetRecord(const QString& aID) const;
    JsonValue GetRecord(const QString& aID, int& cntr, bool useCntr) const;
    JsonValue GetRecord(const JsonValue& qwery) const;
    JsonValue GetRecord(const JsonValue& qwery, const JsonValue& returnFieldSelector, int& cntr,
                        bool useCntr) const;
    void Query(const JsonValue& qwery, const JsonValue& returnFieldSelector);
    bool Next(JsonValue& doc);
    void SetRecordNo1(const QString& aID, const JsonValue& aRecord);

    // Changes by identifier.
    bool NewRecord(const QString& aID, const JsonValue& aRecord);
    bool NewRecord(const QString& aID, const JsonValue& aRecord, int& cntr);
    bool UpdateRecord(const QString& aID, const JsonValue& aRecord);
    bool UpdateRecord(const QString& aID, const JsonValue& aRecord, int& cntr);
    bool NewOrUpdateRecord(const QString& aID, const JsonValue& aRecord);
    bool NewOrUpdateRecord(const QString& aID, const JsonValue& aRecord, int& cntr);
    bool DelRecord(const QString& aID);
    bool DelRecord(const QString& aID, int cntr);
    bool ChangeRecord(const QString& aID, const JsonValue& aRecord, TChangeRecordTtp chtyp, bool useCntr,
                      int cntr);

    // LastChange() in two parts: whether it failed, and the failure's reason.
    bool LastChangeFailed() const { return FLastChange.IsFailed(); }
    QString LastChangeError() const { return FLastChange.Reason(); }

    // Changes by selector (a JSON object of member values the document must have).
    bool NewRecord(const JsonValue& sel, const JsonValue& aRecord);
    bool NewRecord(const JsonValue& sel, const JsonValue& aRecord, int& cntr);
    bool UpdateRecord(const JsonValue& sel, const JsonValue& aRecord);
    bool UpdateRecord(const JsonValue& sel, const JsonValue& aRecord, int& cntr);
    bool NewOrUpdateRecord(const JsonValue& sel, const JsonValue& aRecord);
    bool NewOrUpdateRecord(const JsonValue& sel, const JsonValue& aRecord, int& cntr);
    bool DelRecord(const JsonValue& sel);
    bool DelRecord(const JsonValue& sel, int cntr);
    bool ChangeRecord(const JsonValue& sel, const JsonValue& aRecord, TChangeRecordTtp chtyp, bool useCntr,
                      int cntr);

    // Shows the collection's window (reusing an open one that shows the record, or any one when the
    // store shows only one form); raises EClassNotFound for an unregistered FormClassName.
    void FormShow(const QString& selectedRecordID);

private slots:
    void MenuItemClick();

private:
    // Runs `op` on the store's record back end; what it raises, or no back end, is a failure.
    template <typename Op> TRecordResult OnBackEnd(Op op) const;
    // One change as the back end makes it (a counted NewOrUpdateRec in one step), kept as LastChange.
    template <typename Key>
    TRecordResult ChangeOnce(const Key& key, const JsonValue& aRecord, TChangeRecordTtp chtyp, bool useCntr,
                             int cntr);
    template <typename Key>
    TRecordResult ChangeCounted(const Key& key, const JsonValue& aRecord, TChangeRecordTtp chtyp, int& cntr);

    TDbCollections* FOwner;
    TDbFile* FDbFile;
    QString FName = QStringLiteral("Name");
    QString FCaption;
    QString FFormClassName;
    QList<QObject*> FAttachedJFrames;
    QPointer<QObject> FmenuItem;
    bool FRecordsAreObjects = false;
    TRecordResult FLastChange;
};
