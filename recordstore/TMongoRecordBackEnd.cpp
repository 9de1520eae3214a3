/*
 * Reads, changes and queries records as documents on a MongoDB server. Load builds the wire object
 * and the query object and opens the connection; until that succeeds, reads and changes come back
 * Failed with the stored connection error, and queries find nothing. The exchanges with the server
 * go through FCalls, while store settings are read before the call is handed over. The overloads
 * that take an identifier turn it into a selector and pass it to the selector overloads. A change
 * is judged by the server's answer: ErrorIn looks for errors first, then Missed explains why no
 * document matched.
 */
#include "recordstore/TMongoRecordBackEnd.h"

#include "mongowire/TMongoWireSO.h"
#include "mongowire/TMongoWireSOQuery.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"
#include "recordstore/TDbCollectionItem.h"
#include "recordstore/TDbFile.h"

#include <stdexcept>

namespace {

const QString idMember = QStringLiteral("_ID");
const QString valueMember = QStringLiteral("Value");
const QString counterMember = QStringLiteral("Cntr");
// Field names differ by case: "_id" is the server's own key, "_ID" the store's identifier. A new
// record with a string identifier carries both, and selectors made from an identifier use "_ID".
const QString serverIdMember = QStringLiteral("_id");
// The server's code for a write that would put a second document under a unique key.
constexpr qint64 duplicateKeyCode = 11000;
constexpr qint64 reopenAfterMs = 5000;

JsonValue idSelector(const QString& aID)
{
    JsonValue selector = JsonValue::makeObject();
    selector.setMember(idMember, JsonValue::makeString(aID));
    return selector;
}

bool hasErr(const JsonValue& answer)
{
    // A successful answer may carry "err" as null or leave it out, so both count as no error.
    const JsonValue err = answer.member(QStringLiteral("err"));
    return !err.isNone() && !err.isNull();
}

} // namespace

TMongoRecordBackEnd::TMongoRecordBackEnd(TDbFile* dbFile)
    : FDbFile(dbFile), FClock([] { return QDateTime::currentDateTimeUtc(); }),
      FConnectTimeoutMs(TMongoWire::DefaultTimeoutMs), FReplyTimeoutMs(TMongoWire::DefaultTimeoutMs)
{
}

TMongoRecordBackEnd::~TMongoRecordBackEnd()
{
    // The socket goes on the thread that used it.
    FCalls.Run([this] {
        // The query object was built on a raw pointer to the wire object, so it goes first.
        FMongoWireQuery.reset();
        FMongoWire.reset();
    });
}

void TMongoRecordBackEnd::SetTimeouts(int connectMs, int replyMs)
{
    FConnectTimeoutMs = connectMs;
    FReplyTimeoutMs = replyMs;
    // Before the first Load there is no wire object; the two stored values then wait for Load to
    // apply them.
    if (FMongoWire)
        FCalls.Run([&] { FMongoWire->SetTimeouts(connectMs, replyMs); });
}

JsonValue TMongoRecordBackEnd::OnServer(const std::function<JsonValue()>& call)
{
    JsonValue answer;
    // The lambda fills a local variable by reference, so this relies on Run coming back only when
    // the call is done.
    FCalls.Run([&] { answer = call(); });
    return answer;
}

QString TMongoRecordBackEnd::Namespace(const QString& collection) const
{
    return FDbFile->MongoDbName() + u'.' + collection;
}

void TMongoRecordBackEnd::Open()
{
    // Read here, on the store's thread; only the exchange runs on the server's.
    const TMongoConnectionString connection = FDbFile->MongoConnection();
    // A connection string with hosts takes precedence; the store's host and port are then not
    // looked at.
    if (!connection.Hosts.isEmpty()) {
        FCalls.Run([&] { FMongoWire->Open(connection); });
        return;
    }
    const QString host = FDbFile->host();
    const int port = FDbFile->port();
    // Checked before the cast to quint16, which would wrap silently: 70000 would become port 4464.
    // The exception ends up as the connection error when Load is the caller.
    if (port <= 0 || port > 65535)
        throw std::invalid_argument(QStringLiteral("port %1 is out of range").arg(port).toStdString());
    FCalls.Run([&] { FMongoWire->Open(host, static_cast<quint16>(port)); });
}

bool TMongoRecordBackEnd::Load()
{
    // The wire and query objects are made once and reused by later loads. The thread choice is set
    // before the first call goes through FCalls.
    if (!FMongoWire) {
        FCalls.SetOffThread(FDbFile->ServerCallsOffThread());
        FMongoWire = std::make_unique<TMongoWireSO>();
        FMongoWire->SetTimeouts(FConnectTimeoutMs, FReplyTimeoutMs);
        FMongoWireQuery = std::make_unique<TMongoWireSOQuery>(FMongoWire.get());
    }
    // Cleared first, so that a repeated Load that fails leaves the store disconnected instead of
    // keeping the earlier success.
    FMongoConnected = false;
    try {
        Open();
        FMongoConnected = true;
        FConnectError.clear();
    } catch (const std::exception& ex) {
        FConnectError = FormatText(LoadResString(rsConnectionFailed), {QString::fromUtf8(ex.what())});
        FDbFile->ShowError(FConnectError);
    }
    return FMongoConnected;
}

TRecordResult TMongoRecordBackEnd::GetRecord(const QString& collection, const QString& aID, JsonValue& record,
                                             int& cntr, bool useCntr)
{
    return GetRecord(collection, idSelector(aID), JsonValue(), record, cntr, useCntr);
}

TRecordResult TMongoRecordBackEnd::GetRecord(const QString& collection, const JsonValue& qwery,
                                             const JsonValue& returnFieldSelector, JsonValue& record,
                                             int& cntr, bool useCntr)
{
    if (!FMongoConnected)
        return TRecordResult::Failed(FConnectError);
    JsonValue doc;
    try {
        const QString ns = Namespace(collection);
        FCalls.Run([&] { doc = FMongoWire->Get(ns, qwery, returnFieldSelector); });
    } catch (const std::exception& ex) {
        // The first failure only starts the clock. With failures at 0, 3000 and 5001 ms, the first
        // two just return and the third reopens; at exactly 5000 ms nothing is reopened yet.
        const QDateTime now = FClock();
        if (!FReopenTimeOut.isValid())
            FReopenTimeOut = now;
        if (FReopenTimeOut.msecsTo(now) > reopenAfterMs) {
            // Moved forward before the attempt, so a reopening that fails also waits its full
            // interval before the next one.
            FReopenTimeOut = now;
            try {
                // FMongoConnected stays true even if this fails; otherwise later reads would
                // return at the top and never get here to try again.
                FCalls.Run([this] { FMongoWire->Close(); });
                Open();
            } catch (...) {
                // The next failed read after another five seconds tries again.
            }
        }
        // This read fails even when the reopening worked: it is not repeated, and the new
        // connection serves the calls that follow.
        return TRecordResult::Failed(QString::fromUtf8(ex.what()));
    }
    if (doc.isNone())
        return TRecordResult::NotFound();
    FReopenTimeOut = {};
    const JsonValue value = doc.member(valueMember);
    const TDbCollectionItem* item = FDbFile->CollectionByName(collection);
    // A field selector may leave "Value" out on purpose; what is there must be what the collection holds.
    if (!value.isNone() && item->RecordsAreObjects() && !value.isObject())
        return TRecordResult::Failed(
            FormatText(LoadResString(rsDbRecordNotAnObject), {doc.member(idMember).asString(), collection}));
    // The counter and the record are set only after the checks above, so a Failed or NotFound
    // result leaves the caller's variables untouched.
    if (useCntr)
        cntr = static_cast<int>(doc.member(counterMember).asInt());
    record = value;
    return TRecordResult::Ok();
}

TRecordResult TMongoRecordBackEnd::ChangeRecord(const QString& collection, const QString& aID,
                                                const JsonValue& aRecord, TChangeRecordTtp chtyp,
                                                bool useCntr, int cntr)
{
    return ChangeRecord(collection, idSelector(aID), aRecord, chtyp, useCntr, cntr);
}

TRecordResult TMongoRecordBackEnd::ErrorIn(const JsonValue& answer)
{
    // The order matters: no answer means the outcome is unknown, and the duplicate key must be
    // picked out before the general error test, which would turn a Refused into a Failed.
    if (answer.isNone())
        return TRecordResult::Failed(QStringLiteral("the server did not tell whether the change was made"));
    if (hasErr(answer) && answer.member(QStringLiteral("code")).asInt() == duplicateKeyCode)
        return TRecordResult::Refused();
    if (hasErr(answer))
        return TRecordResult::Failed(answer.member(QStringLiteral("err")).asString());
    return TRecordResult::Ok();
}

TRecordResult TMongoRecordBackEnd::Missed(const QString& ns, const JsonValue& sel, bool useCntr)
{
    // Without a counter the selector was `sel` itself, so a miss already proves that no such
    // document was there. With one, `sel` is looked up again without the counter to tell a stale
    // counter from a missing record.
    if (!useCntr)
        return TRecordResult::NotFound();
    JsonValue found;
    FCalls.Run([&] { found = FMongoWire->Get(ns, sel); });
    return found.isNone() ? TRecordResult::NotFound() : TRecordResult::Refused();
}

TRecordResult TMongoRecordBackEnd::ChangeRecord(const QString& collection, const JsonValue& sel,
                                                const JsonValue& aRecord, TChangeRecordTtp chtyp,
                                                bool useCntr, int cntr)
{
    if (!FMongoConnected)
        return TRecordResult::Failed(FConnectError);
    // A read-only store (a dry run) changes nothing anywhere, on a server no more than in a file.
    if (FDbFile->ReadOnly())
        return TRecordResult::Failed(LoadResString(rsStoreReadOnly));
    // The written document starts as a copy of the selector, so it keeps the fields that identify
    // it. Selector and document are separate deep copies because they get different counters.
    JsonValue doc = sel.deepCopy();
    doc.setMember(valueMember, aRecord);
    JsonValue selector = sel.deepCopy();
    if (useCntr) {
        // The old counter goes into the selector and the next one into the document. With cntr 7,
        // the server matches only a document whose "Cntr" is still 7, so comparing and writing are
        // one step on the server.
        selector.setMember(counterMember, JsonValue::makeInt(cntr));
        doc.setMember(counterMember, JsonValue::makeInt(NextRecordCounter(cntr)));
    }
    const QString ns = Namespace(collection);
    switch (chtyp) {
    case NewRec: {
        // The record's identifier is also the server's own unique key, so that of two programs
        // creating one record at once, the second is refused instead of storing a twin.
        const JsonValue id = sel.member(idMember);
        // Without a string identifier in the selector, the document is sent without an "_id" of
        // its own, and the refusal of twins does not apply.
        if (id.isString()) {
            JsonValue keyed = JsonValue::makeObject();
            keyed.setMember(serverIdMember, id);
            for (const auto& [key, value] : doc.members())
                keyed.setMember(key, value);
            doc = keyed;
        }
        // An insert has no reply of its own: the acknowledged insert asks in the same write.
        return ErrorIn(OnServer([&] { return FMongoWire->Insert(ns, doc, true); }));
    }
    case UpdateRec:
    case NewOrUpdateRec: {
        // A counted change is not sent as an upsert: a stale counter matches nothing, and an
        // upsert would then insert a second document beside the existing one.
        const bool upsert = chtyp == NewOrUpdateRec && !useCntr;
        const JsonValue answer =
            OnServer([&] { return FMongoWire->Update(ns, selector, doc, upsert, false, true); });
        if (const TRecordResult error = ErrorIn(answer); !error.IsOk())
            return error;
        // False also after an upsert that inserted. Missed then answers NotFound without asking
        // the server, since an upsert has no counter.
        if (answer.member(QStringLiteral("updatedExisting")).asBool())
            return TRecordResult::Ok();
        return Missed(ns, sel, useCntr);
    }
    case DelRec: {
        const JsonValue answer = OnServer([&] { return FMongoWire->Delete(ns, selector, false, true); });
        if (const TRecordResult error = ErrorIn(answer); !error.IsOk())
            return error;
        // "n" is the number of documents removed; zero means that the identifier or the counter
        // did not match.
        if (answer.member(QStringLiteral("n")).asInt() != 0)
            return TRecordResult::Ok();
        return Missed(ns, sel, useCntr);
    }
    }
    // Reached only for a change type that the switch does not handle; the reason stays empty.
    return TRecordResult::Failed({});
}

void TMongoRecordBackEnd::Query(const QString& collection, const JsonValue& qwery,
                                const JsonValue& returnFieldSelector)
{
    if (!FMongoConnected)
        return;
    const QString ns = Namespace(collection);
    // The query object keeps the state of the running query, and Next reads on from it, so Query
    // has to come before Next.
    FCalls.Run([&] { FMongoWireQuery->Query(ns, qwery, returnFieldSelector); });
}

bool TMongoRecordBackEnd::Next(JsonValue& doc)
{
    if (!FMongoConnected)
        return false;
    bool more = false;
    FCalls.Run([&] { more = FMongoWireQuery->Next(doc); });
    return more;
}
