#pragma once

#include "mongowire/TMongoConnectionString.h"
#include "recordstore/RecordStoreTypes.h"
#include "json/JsonValue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class IDbNotifier;
class IFormHost;
class IRecordBackEnd;
class TDbCollections;
class TDbCollectionItem;

// The settings store: named collections of JSON records kept in one JSON document, written to one
// file after every change. Loading checks the document's version against the one this program
// supports, refuses newer files and backs up older ones before converting them.
class TDbFile final : public QObject
{
    Q_OBJECT

public:
    // Sender, in-out Success (arrives false; the handler converts the document in memory and sets it).
    using TNotifyDataBaseUpdate = std::function<void(TDbFile* sender, bool& success)>;

    explicit TDbFile(QObject* owner = nullptr);
    ~TDbFile() override;

    // Stored properties.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool UseMongoDb() const { return FUseMongoDb; }
    void SetUseMongoDb(bool value) { FUseMongoDb = value; }
    bool AutoLoad() const { return FAutoLoad; }
    void SetAutoLoad(bool value) { FAutoLoad = value; }
    QString host() const { return FHost; }
    void Sethost(const QString& value) { FHost = value; }
    int port() const { return FPort; }
    void Setport(int value) { FPort = value; }
    QString MongoDbName() const { return FMongoDbName; }
    void SetMongoDbName(const QString& value) { FMongoDbName = value; }
    // Where the MongoDB back end connects when it names hosts (authentication, TLS, a replica set)
    // in place of host and port. Held in memory only: it may carry a password.
    const TMongoConnectionString& MongoConnection() const { return FMongoConnection; }
    void SetMongoConnection(const TMongoConnectionString& value) { FMongoConnection = value; }
    // The MongoDB back end's exchanges with the server run on a thread of their own while this
    // thread goes on handling its events (a window's), instead of waiting on the socket. Before Load.
    bool ServerCallsOffThread() const { return FServerCallsOffThread; }
    void SetServerCallsOffThread(bool value) { FServerCallsOffThread = value; }
    QString FileName() const { return FFileName; }
    // Also clears the refusal to save.
    void SetFileName(const QString& value);
    // The supported version, or "0.0.0.0" when none is set.
    QString DBVersion() const;
    void SetDBVersion(const QString& value) { FDBVersion = value; }
    // The document's "DBVersion" as text, or "0.0.0.0" when missing, empty or unreadable.
    QString LoadedDBVersion() const;
    // The same for any document.
    static QString DocumentVersion(const JsonValue& document);
    void SetLoadedDBVersion(const QString& value);
    bool ShowOnlyOneForm() const { return FShowOnlyOneForm; }
    void SetShowOnlyOneForm(bool value) { FShowOnlyOneForm = value; }
    TNotifyDataBaseUpdate onDataBaseUpdate;

    TDbCollections* Collections() const { return FDbCollections.get(); }
    // Copies the given definitions into Collections().
    void SetCollections(const TDbCollections& value);

    // Where messages and windows go; owned by the caller, may be null.
    void SetNotifier(IDbNotifier* notifier) { FNotifier = notifier; }
    IDbNotifier* Notifier() const { return FNotifier; }
    void SetFormHost(IFormHost* host) { FFormHost = host; }
    IFormHost* FormHost() const { return FFormHost; }

    // Called when the stored properties have been applied: loads when AutoLoad is on.
    void Loaded();
    // Reads the database; DbIsOpen() tells the outcome.
    void Load();
    // Writes the document to FileName: the file is replaced whole or not at all, and a failed write
    // raises. Does nothing when read-only or in MongoDB; shows a message instead while saving is refused.
    void Save();
    // Writes the document to `path` instead, as Save writes it to FileName, which stays as it is:
    // a copy kept aside (the backup of an older database before it is converted). Does nothing when
    // read-only or in MongoDB.
    void SaveTo(const QString& path);
    // Starts an empty database in memory (not in MongoDB).
    void New();
    bool DbIsOpen() const { return FOpened; }
    // Saving refused after a version problem or a file that could not be read, until FileName is assigned.
    bool SaveDisabled() const { return FDisableSaveDB; }
    // Refuses saving from now on, until FileName is assigned: the file could not be read as this
    // program's database, and writing over it would lose what it holds.
    void DisableSave() { FDisableSaveDB = true; }

    // Where Load, Save, New and the record operations of the collections go: the file, or MongoDB
    // when UseMongoDb is on.
    IRecordBackEnd* RecordBackEnd();

    // The document and the counters, shared (not copied): whoever holds them can change what the
    // store saves, so only a caller that may change the store gets them (a conversion handler, the
    // file back end).
    JsonValue Document() { return FJSON; }
    JsonValue Counters() { return FCNTR; }
    // What the store would write now, for callers that may only look.
    QByteArray DocumentText() const { return FJSON.toDbText(); }
    // Makes `document` the store's document, with no counters (a back end's Load and New).
    void SetDocument(const JsonValue& document);

    // Shows one of the store's messages (caption "Error") to the person using the program.
    void ShowError(const QString& text) const;

    // Collection-level operations.
    TDbCollectionItem* CollectionByName(const QString& name) const;
    JsonValue get(const TrefID& ref) const;
    TCollectionData SC(const QString& recordsName, const QString& treeName = {},
                       const QString& treeId = {}) const;
    // Shows the window of the first collection bound to the menu item `sender` (null: bound to none).
    void ShowDirectory(QObject* sender);

    // -1, 0 or 1 as version `a` is lower than, equal to or higher than `b`, comparing the first four
    // dot-separated decimal parts. Raises std::invalid_argument when one of them is not an integer.
    static int CompareVersions(const QString& a, const QString& b);

private:
    bool FReadOnly = false;
    bool FAutoLoad = true;
    QString FFileName;
    QString FDBVersion;
    JsonValue FJSON;
    JsonValue FCNTR;
    std::unique_ptr<TDbCollections> FDbCollections;
    bool FDisableSaveDB = false;
    bool FUseMongoDb = false;
    bool FOpened = false;
    QString FHost = QStringLiteral("localhost");
    int FPort = 27017;
    QString FMongoDbName = QStringLiteral("dbf1");
    TMongoConnectionString FMongoConnection;
    bool FServerCallsOffThread = false;
    bool FShowOnlyOneForm = false;
    IDbNotifier* FNotifier = nullptr;
    IFormHost* FFormHost = nullptr;
    std::unique_ptr<IRecordBackEnd> FFileBackEnd;
    std::unique_ptr<IRecordBackEnd> FMongoBackEnd;
};
