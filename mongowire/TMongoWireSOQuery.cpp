/*
 * Starts a cursor with a JSON query and decodes its documents one at a time. Query sends a find
 * command or a legacy query and passes the reply to Start; Next then takes offsets from
 * NextDocument, which fetches further batches as needed. The lock is held during an exchange and
 * not between calls, so writes can run while a cursor is open.
 */
#include "mongowire/TMongoWireSOQuery.h"

#include "mongowire/EMongoException.h"
#include "mongowire/TBsonReader.h"
#include "mongowire/TBsonWriter.h"
#include "mongowire/TMongoWireSO.h"

#include <QReadLocker>

TMongoWireSOQuery::TMongoWireSOQuery(TMongoWireSO* wire) : TMongoWireQuery(wire) {}

void TMongoWireSOQuery::Query(const QString& collection, const JsonValue& qryObj,
                              const JsonValue& returnFieldSelector, qint32 flags)
{
    // Done before anything can fail: if the query raises, Next finds an ended cursor and not the
    // documents of the previous one.
    Reset(collection);
    QByteArray query;
    TBsonWriter queryWriter(query);
    if (qryObj.isNone())
        queryWriter.WriteEmptyDocument();
    else
        queryWriter.WriteDocument(qryObj, true);
    QByteArray fields;
    // Left empty without a selector, so that both branches omit it and whole documents come back.
    if (!returnFieldSelector.isNone())
        TBsonWriter(fields).WriteDocument(returnFieldSelector);

    QByteArray message;
    TBsonWriter writer(message);
    TMongoReply reply;
    {
        // A read lock lets cursors run beside each other while a write or Get keeps them out.
        const QReadLocker locker(&FWire->MessageLock());
        if (FWire->UsesCommands()) {
            const qsizetype start = writer.BeginDocument();
            writer.AppendString(QStringLiteral("find"), TMongoWire::CollectionOf(collection));
            writer.AppendDocumentBytes(QStringLiteral("filter"), query);
            if (!fields.isEmpty())
                writer.AppendDocumentBytes(QStringLiteral("projection"), fields);
            // `flags` uses the bits of the legacy query message, which the other branch sends
            // unchanged. Here each known bit becomes a member of the command: 34 is 2 + 32 and
            // gives tailable and awaitData. Other bits have no effect in this branch.
            if (flags & 2)
                writer.AppendBool(QStringLiteral("tailable"), true);
            if (flags & 16)
                writer.AppendBool(QStringLiteral("noCursorTimeout"), true);
            if (flags & 32)
                writer.AppendBool(QStringLiteral("awaitData"), true);
            if (flags & 128)
                writer.AppendBool(QStringLiteral("allowPartialResults"), true);
            writer.AppendString(QStringLiteral("$db"), TMongoWire::DatabaseOf(collection));
            writer.EndDocument(start);
            reply = FWire->Command(message, QStringLiteral("MongoWire.Query: "));
            TMongoWire::ReadCursor(reply);
        } else {
            writer.AppendRawInt32(flags);
            writer.AppendCString(collection);
            // Nothing is skipped, and 0 to return leaves the size of the first batch to the
            // server.
            writer.AppendRawInt32(0);
            writer.AppendRawInt32(0);
            message += query;
            message += fields;
            reply = FWire->Exchange(TMongoWire::OpQuery, message);
            if (reply.ResponseFlags & 1)
                throw EMongoException(QStringLiteral("MongoWire.Query: cursor not found"));
            // A failed legacy query still arrives as a normal reply with the error in its first
            // document. In the other branch Command has already raised.
            if ((reply.ResponseFlags & 2) && !reply.Documents.empty())
                throw EMongoException(QStringLiteral("MongoWire.Query: ") +
                                      TBsonReader(reply.Data)
                                          .ReadDocument(reply.Documents.front())
                                          .member(QStringLiteral("$err"))
                                          .asString());
        }
    }
    Start(std::move(reply));
}

bool TMongoWireSOQuery::Next(JsonValue& doc)
{
    qsizetype offset = 0;
    // At the end `doc` keeps its old value.
    if (!NextDocument(offset))
        return false;
    // Reply() has to be read after NextDocument, which may have replaced it. The position has
    // already moved on, so if decoding raises, the next call continues with the following
    // document.
    doc = TBsonReader(Reply().Data).ReadDocument(offset);
    return true;
}
