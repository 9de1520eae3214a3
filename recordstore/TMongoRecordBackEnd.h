#pragma once

#include "recordstore/IRecordBackEnd.h"
#include "recordstore/TServerCalls.h"

#include <QDateTime>

#include <functional>
#include <memory>

class TDbFile;
class TMongoWireSO;
class TMongoWireSOQuery;

// Records kept in the MongoDB database MongoDbName on the store's host and port (or where its
// MongoConnection points): collection NAME is
// the MongoDB collection MongoDbName + "." + NAME, and each record one document {"_ID": identifier,
// "Value": record, "Cntr": counter}, the counter written by counted changes. Whether an update or a
// delete found its document is taken from the server's last-error answer. A failed read reopens the
// connection, at most once every five seconds, starting five seconds after the first failure.
class TMongoRecordBackEnd final : public IRecordBackEnd
{
public:
    using TClock = std::function<QDateTime()>;

    explicit TMongoRecordBackEnd(TDbFile* dbFile);
    ~TMongoRecordBackEnd() override;

    // Opens the connection; a failure shows "Connection Failed" with its reason.
    bool Load() override;
    // Nothing lives only in memory, and there is no empty database to start.
    void Save() override {}
    bool New() override { return false; }

    // Failed when not connected, when the server does not answer or answers with an error, and when
    // the document cannot be read (a BSON type JSON does not have, a record of a collection that
    // holds objects that is none): not NotFound, which only a server's empty answer gives.
    TRecordResult GetRecord(const QString& collection, const QString& aID, JsonValue& record, int& cntr,
                            bool useCntr) override;
    TRecordResult GetRecord(const QString& collection, const JsonValue& qwery,
                            const JsonValue& returnFieldSelector, JsonValue& record, int& cntr,
                            bool useCntr) override;
    // Nothing is sent while the store is read-only (Failed). An update or delete that matched no
    // document is Refused when a document with the selector is there (its counter differs), else
    // NotFound; an upsert that inserted is NotFound too, as no document was there to update. A new
    // record is stored under its identifier as the server's "_id", so a second insert of one
    // identifier (another program's, at the same moment) is Refused.
    TRecordResult ChangeRecord(const QString& collection, const QString& aID, const JsonValue& aRecord,
                               TChangeRecordTtp chtyp, bool useCntr, int cntr) override;
    TRecordResult ChangeRecord(const QString& collection, const JsonValue& sel, const JsonValue& aRecord,
                               TChangeRecordTtp chtyp, bool useCntr, int cntr) override;
    void Query(const QString& collection, const JsonValue& qwery,
               const JsonValue& returnFieldSelector) override;
    bool Next(JsonValue& doc) override;

    bool Connected() const { return FMongoConnected; }
    // The time the reconnection rule goes by (the system clock unless replaced, as tests do).
    void SetClock(TClock clock) { FClock = std::move(clock); }
    // Bounds of the connection and of each reply, in milliseconds (5 s each unless set).
    void SetTimeouts(int connectMs, int replyMs);

private:
    QString Namespace(const QString& collection) const;
    // Ok when the server told of no error; Refused for a duplicate key; Failed with its words, or
    // when it gave no answer.
    static TRecordResult ErrorIn(const JsonValue& answer);
    // Refused when a document matches `sel` (whose counter made the change miss it), else NotFound.
    TRecordResult Missed(const QString& ns, const JsonValue& sel, bool useCntr);
    // Runs on the server's thread when the store has one (TDbFile::ServerCallsOffThread).
    void Open();
    JsonValue OnServer(const std::function<JsonValue()>& call);

    TDbFile* FDbFile;
    TServerCalls FCalls;
    std::unique_ptr<TMongoWireSO> FMongoWire;
    std::unique_ptr<TMongoWireSOQuery> FMongoWireQuery;
    bool FMongoConnected = false;
    // Why the last connection failed, for the reads and changes that find no connection.
    QString FConnectError;
    // The first failed read since the last successful one; invalid when none.
    QDateTime FReopenTimeOut;
    TClock FClock;
    int FConnectTimeoutMs;
    int FReplyTimeoutMs;
};
