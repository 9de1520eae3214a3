#pragma once

#include "recordstore/RecordStoreTypes.h"
#include "json/JsonValue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TDbCollections;
class TDbFile;

class IRecordBackEnd;

// One named collection of records. Record operations never raise for a storage problem: they
// report false or no record. The store keeps the record values it is given and returns deep copies.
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
    // The collection's member of the document itself (none when it holds no records).
    JsonValue AsJson() const;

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

    // Whether the last change that reported false failed (a write that did not reach the storage, or
    // no back end), rather than being refused by its counter; with the failure's own text, which may
    // be empty.
    bool LastChangeFailed() const { return FLastChangeFailed; }
    QString LastChangeError() const { return FLastChangeError; }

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
    // Runs `op` on the store's record back end; any failure, or no back end, gives `failed`.
    template <typename Result, typename Op> Result OnBackEnd(Result failed, Op op) const;
    // OnBackEnd for a change: keeps what LastChangeFailed and LastChangeError report.
    template <typename Op> bool ChangeOnBackEnd(Op op);

    TDbCollections* FOwner;
    TDbFile* FDbFile;
    QString FName = QStringLiteral("Name");
    QString FCaption;
    QString FFormClassName;
    QList<QObject*> FAttachedJFrames;
    QPointer<QObject> FmenuItem;
    bool FLastChangeFailed = false;
    QString FLastChangeError;
};
