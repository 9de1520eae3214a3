#pragma once

#include "recordstore/IRecordBackEnd.h"

#include <QDateTime>

#include <functional>
#include <memory>

class TDbFile;
class TMongoWireSO;
class TMongoWireSOQuery;

// Records kept in the MongoDB database MongoDbName on the store's host and port: collection NAME is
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

    JsonValue GetRecord(const QString& collection, const QString& aID, int& cntr, bool useCntr) override;
    JsonValue GetRecord(const QString& collection, const JsonValue& qwery,
                        const JsonValue& returnFieldSelector, int& cntr, bool useCntr) override;
    bool ChangeRecord(const QString& collection, const QString& aID, const JsonValue& aRecord,
                      TChangeRecordTtp chtyp, bool useCntr, int cntr) override;
    bool ChangeRecord(const QString& collection, const JsonValue& sel, const JsonValue& aRecord,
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
    void Open();

    TDbFile* FDbFile;
    std::unique_ptr<TMongoWireSO> FMongoWire;
    std::unique_ptr<TMongoWireSOQuery> FMongoWireQuery;
    bool FMongoConnected = false;
    // The first failed read since the last successful one; invalid when none.
    QDateTime FReopenTimeOut;
    TClock FClock;
    int FConnectTimeoutMs;
    int FReplyTimeoutMs;
};
