/*
 * Carries out insert, update, delete and single-document find against a MongoDB server in either
 * of two wire forms. Each operation encodes its JSON arguments to BSON, takes the write lock on
 * FLock, and lets UsesCommands choose between a legacy message and a command document. Command
 * writes leave their outcome in FLastWrite, and LastWriteAnswer turns that into the shape of a
 * getlasterror reply. Acknowledged legacy writes ask the server itself through LegacyWrite, so
 * callers get the same kind of answer in both forms.
 */
#include "mongowire/TMongoWireSO.h"

#include "mongowire/EMongoException.h"
#include "mongowire/TBsonReader.h"
#include "mongowire/TBsonWriter.h"

#include <QWriteLocker>

namespace {

// A none value becomes an empty document rather than an error, so callers that need a real
// document must refuse none themselves, as Insert and Update do. An array is written as an ordered
// document only when `ordered` is set, which Get does for its query.
QByteArray documentBytes(const JsonValue& doc, bool ordered)
{
    QByteArray bytes;
    TBsonWriter writer(bytes);
    if (doc.isNone())
        writer.WriteEmptyDocument();
    else if (ordered && doc.isArray())
        writer.WriteOrderedDocument(doc);
    else
        writer.WriteDocument(doc);
    return bytes;
}

// The body of the query message that Get sends: the first document matching `query`.
QByteArray getQuery(const QString& collection, const QByteArray& query, const QByteArray& fields)
{
    QByteArray message;
    TBsonWriter writer(message);
    // The legacy query message fixes this order: flags, collection, number to skip, number to
    // return, query, then the optional field selector. `fields` may be zero bytes, and the message
    // then ends after the query.
    writer.AppendRawInt32(0);
    writer.AppendCString(collection);
    writer.AppendRawInt32(0);
    writer.AppendRawInt32(1);
    message += query;
    message += fields;
    return message;
}

// What Get gives from the reply to its query message.
JsonValue firstDocument(const TMongoReply& reply)
{
    // The response flags are bits: 1 says that the cursor is unknown, 2 that the query failed.
    // With 2 the first document holds the reason under "$err", so it is read before that bit is
    // tested.
    if (reply.ResponseFlags & 1)
        throw EMongoException(QStringLiteral("MongoWire.Get: cursor not found"));
    if (reply.Documents.empty())
        return {};
    JsonValue result = TBsonReader(reply.Data).ReadDocument(reply.Documents.front());
    if (reply.ResponseFlags & 2)
        throw EMongoException(QStringLiteral("MongoWire.Get: ") +
                              result.member(QStringLiteral("$err")).asString());
    return result;
}

JsonValue getLastErrorCommand()
{
    JsonValue command = JsonValue::makeObject();
    command.setMember(QStringLiteral("getlasterror"), JsonValue::makeString(QStringLiteral("1")));
    return command;
}

} // namespace

// Insert, Update and Delete call this with FLock already held, so it takes no lock. An
// unacknowledged write has no reply to read and gives none. Otherwise the query goes to the "$cmd"
// collection of the same database: for "shop.items" that is "shop.$cmd".
JsonValue TMongoWireSO::LegacyWrite(qint32 opCode, const QByteArray& body, const QString& collection,
                                    bool acknowledged)
{
    if (!acknowledged) {
        Send(opCode, body);
        return {};
    }
    const QByteArray query = getQuery(DatabaseOf(collection) + QStringLiteral(".$cmd"),
                                      documentBytes(getLastErrorCommand(), false), {});
    return firstDocument(ExchangeAfter(opCode, body, OpQuery, query));
}

JsonValue TMongoWireSO::Insert(const QString& collection, const JsonValue& s, bool acknowledged)
{
    if (s.isNone())
        throw EMongoException(QStringLiteral("MongoWire.Insert: SuperObject required"));
    // Encoding needs no connection, so it is done before the lock and does not hold up other
    // threads.
    const QByteArray doc = documentBytes(s, false);
    QByteArray message;
    TBsonWriter writer(message);
    // Held until the return, because LastWriteAnswer must read the FLastWrite of this command and
    // not that of another thread's write.
    const QWriteLocker locker(&FLock);
    if (!UsesCommands()) {
        writer.AppendRawInt32(0);
        writer.AppendCString(collection);
        message += doc;
        return LegacyWrite(OpInsert, message, collection, acknowledged);
    }
    const qsizetype start = writer.BeginDocument();
    writer.AppendString(QStringLiteral("insert"), CollectionOf(collection));
    // BSON stores an array as a document keyed by index, so the single element gets the key "0".
    const qsizetype documents = writer.BeginEmbedded(QStringLiteral("documents"), true);
    writer.AppendDocumentBytes(QStringLiteral("0"), doc);
    // Nested documents are closed from the inside out, each with the offset its own Begin call
    // returned.
    writer.EndDocument(documents);
    writer.AppendString(QStringLiteral("$db"), DatabaseOf(collection));
    writer.EndDocument(start);
    ReadWriteResult(Command(message, QStringLiteral("MongoWire.Insert: ")), false);
    // Acknowledged, the refusal is the answer's, as getlasterror gives it after a legacy insert.
    if (acknowledged)
        return LastWriteAnswer();
    // Without an answer to carry the refusal, it is thrown.
    if (!FLastWrite.Err.isEmpty())
        throw EMongoException(QStringLiteral("MongoWire.Insert: ") + FLastWrite.Err);
    return {};
}

JsonValue TMongoWireSO::Update(const QString& collection, const JsonValue& selector, const JsonValue& doc,
                               bool upsert, bool multiUpdate, bool acknowledged)
{
    if (doc.isNone())
        throw EMongoException(QStringLiteral("MongoWire.Update: SuperObject required"));
    // A none selector becomes an empty one, which matches every document.
    const QByteArray selectorBytes = documentBytes(selector, false);
    const QByteArray docBytes = documentBytes(doc, false);
    QByteArray message;
    TBsonWriter writer(message);
    const QWriteLocker locker(&FLock);
    if (!UsesCommands()) {
        writer.AppendRawInt32(0);
        writer.AppendCString(collection);
        // Upsert has the value 1 and multi the value 2, so both together give 3.
        writer.AppendRawInt32((upsert ? 1 : 0) | (multiUpdate ? 2 : 0));
        message += selectorBytes;
        message += docBytes;
        return LegacyWrite(OpUpdate, message, collection, acknowledged);
    }
    const qsizetype start = writer.BeginDocument();
    writer.AppendString(QStringLiteral("update"), CollectionOf(collection));
    const qsizetype updates = writer.BeginEmbedded(QStringLiteral("updates"), true);
    const qsizetype update = writer.BeginEmbedded(QStringLiteral("0"));
    writer.AppendDocumentBytes(QStringLiteral("q"), selectorBytes);
    writer.AppendDocumentBytes(QStringLiteral("u"), docBytes);
    writer.AppendBool(QStringLiteral("upsert"), upsert);
    writer.AppendBool(QStringLiteral("multi"), multiUpdate);
    writer.EndDocument(update);
    writer.EndDocument(updates);
    writer.AppendString(QStringLiteral("$db"), DatabaseOf(collection));
    writer.EndDocument(start);
    ReadWriteResult(Command(message, QStringLiteral("MongoWire.Update: ")), true);
    return acknowledged ? LastWriteAnswer() : JsonValue();
}

JsonValue TMongoWireSO::Delete(const QString& collection, const JsonValue& selector, bool singleRemove,
                               bool acknowledged)
{
    // With a none selector and `singleRemove` false this empties the collection, since an empty
    // selector matches everything.
    const QByteArray selectorBytes = documentBytes(selector, false);
    QByteArray message;
    TBsonWriter writer(message);
    const QWriteLocker locker(&FLock);
    if (!UsesCommands()) {
        writer.AppendRawInt32(0);
        writer.AppendCString(collection);
        writer.AppendRawInt32(singleRemove ? 1 : 0);
        message += selectorBytes;
        return LegacyWrite(OpDelete, message, collection, acknowledged);
    }
    const qsizetype start = writer.BeginDocument();
    writer.AppendString(QStringLiteral("delete"), CollectionOf(collection));
    const qsizetype deletes = writer.BeginEmbedded(QStringLiteral("deletes"), true);
    const qsizetype one = writer.BeginEmbedded(QStringLiteral("0"));
    writer.AppendDocumentBytes(QStringLiteral("q"), selectorBytes);
    // A limit of 1 removes one match at most; 0 removes them all.
    writer.AppendInt32(QStringLiteral("limit"), singleRemove ? 1 : 0);
    writer.EndDocument(one);
    writer.EndDocument(deletes);
    writer.AppendString(QStringLiteral("$db"), DatabaseOf(collection));
    writer.EndDocument(start);
    ReadWriteResult(Command(message, QStringLiteral("MongoWire.Delete: ")), false);
    return acknowledged ? LastWriteAnswer() : JsonValue();
}

JsonValue TMongoWireSO::Get(const QString& collection, const JsonValue& qryObj,
                            const JsonValue& returnFieldSelector)
{
    const QByteArray query = documentBytes(qryObj, true);
    // Kept at zero bytes when no selector is given, because documentBytes would turn none into an
    // empty document. Both forms rely on this: the legacy message ends after the query, and the
    // command leaves out "projection".
    const QByteArray fields =
        returnFieldSelector.isNone() ? QByteArray() : documentBytes(returnFieldSelector, false);
    QByteArray message;
    TBsonWriter writer(message);
    const QWriteLocker locker(&FLock);
    if (UsesCommands()) {
        const qsizetype start = writer.BeginDocument();
        writer.AppendString(QStringLiteral("find"), CollectionOf(collection));
        writer.AppendDocumentBytes(QStringLiteral("filter"), query);
        if (!fields.isEmpty())
            writer.AppendDocumentBytes(QStringLiteral("projection"), fields);
        writer.AppendInt32(QStringLiteral("limit"), 1);
        // The server closes the cursor after this batch, so there is none left to read on or to
        // kill.
        writer.AppendBool(QStringLiteral("singleBatch"), true);
        writer.AppendString(QStringLiteral("$db"), DatabaseOf(collection));
        writer.EndDocument(start);
        TMongoReply reply = Command(message, QStringLiteral("MongoWire.Get: "));
        // Must come before Documents is looked at: the command's reply wraps the matches in a
        // cursor.
        ReadCursor(reply);
        if (reply.Documents.empty())
            return {};
        return TBsonReader(reply.Data).ReadDocument(reply.Documents.front());
    }
    return firstDocument(Exchange(OpQuery, getQuery(collection, query, fields)));
}

JsonValue TMongoWireSO::GetLastError(const QString& database)
{
    // The legacy form runs a query on "$cmd", so "shop" becomes "shop.$cmd". The command form
    // sends nothing and does not use `database`: the answer is that of the last write command,
    // whatever database it went to.
    if (!UsesCommands())
        return Get(database + QStringLiteral(".$cmd"), getLastErrorCommand());
    return LastWriteAnswer();
}

// "ok" is 1 even after a refused write; callers must look at "err", which is null when there was
// no error.
JsonValue TMongoWireSO::LastWriteAnswer() const
{
    JsonValue answer = JsonValue::makeObject();
    answer.setMember(QStringLiteral("ok"), JsonValue::makeDouble(1));
    answer.setMember(QStringLiteral("n"), JsonValue::makeInt(FLastWrite.N));
    answer.setMember(QStringLiteral("err"), FLastWrite.Err.isEmpty() ? JsonValue::makeNull()
                                                                     : JsonValue::makeString(FLastWrite.Err));
    if (FLastWrite.Code != 0)
        answer.setMember(QStringLiteral("code"), JsonValue::makeInt(FLastWrite.Code));
    // N includes upserted documents, so only a surplus means that an existing one matched: N 1
    // with Upserted 1 gives false, N 3 with Upserted 0 gives true.
    if (FLastWrite.Update)
        answer.setMember(QStringLiteral("updatedExisting"),
                         JsonValue::makeBool(FLastWrite.N > FLastWrite.Upserted));
    return answer;
}
