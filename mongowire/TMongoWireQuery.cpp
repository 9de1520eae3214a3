/*
 * Walks a server cursor batch by batch. Reset clears the state, Start installs a reply and its
 * cursor identifier, and NextDocument hands out offsets into that reply until it has to fetch the
 * next one.
 */
#include "mongowire/TMongoWireQuery.h"

#include "mongowire/EMongoException.h"
#include "mongowire/TBsonWriter.h"
#include "mongowire/TMongoWire.h"

#include <QReadLocker>

void TMongoWireQuery::Reset(const QString& collection)
{
    FCollection = collection;
    FNumberToSkip = 0;
    // A batch size set before Reset is lost, so it has to be set afterwards.
    FNumberToReturn = 0;
    FCursorID = 0;
    FReply = {};
    FPosition = 0;
}

void TMongoWireQuery::Start(TMongoReply reply)
{
    FReply = std::move(reply);
    FCursorID = FReply.CursorID;
    FPosition = 0;
}

bool TMongoWireQuery::NextDocument(qsizetype& offset)
{
    if (FPosition >= FReply.Documents.size()) {
        // Identifier 0 means the server has nothing more, as it does after Reset.
        if (FCursorID == 0)
            return false;
        QByteArray message;
        TBsonWriter writer(message);
        // Filled locally: if the fetch throws, the cursor and position are unchanged and a later
        // call asks again.
        TMongoReply reply;
        {
            const QReadLocker locker(&FWire->MessageLock());
            if (FWire->UsesCommands()) {
                const qsizetype start = writer.BeginDocument();
                writer.AppendInt64(QStringLiteral("getMore"), FCursorID);
                writer.AppendString(QStringLiteral("collection"), TMongoWire::CollectionOf(FCollection));
                if (FNumberToReturn > 0)
                    writer.AppendInt32(QStringLiteral("batchSize"), FNumberToReturn);
                writer.AppendString(QStringLiteral("$db"), TMongoWire::DatabaseOf(FCollection));
                writer.EndDocument(start);
                reply = FWire->Command(message, QStringLiteral("MongoWire.Next: "));
                TMongoWire::ReadCursor(reply);
            } else {
                writer.AppendRawInt32(0);
                writer.AppendCString(FCollection);
                writer.AppendRawInt32(FNumberToReturn);
                writer.AppendRawInt64(FCursorID);
                reply = FWire->Exchange(TMongoWire::OpGetMore, message);
                if (reply.ResponseFlags & 1)
                    throw EMongoException(QStringLiteral("MongoWire.Next: cursor not found"));
            }
        }
        Start(std::move(reply));
        // An empty batch may come with a live cursor identifier, which Start has kept, so a later
        // call can fetch again.
        if (FReply.Documents.empty())
            return false;
    }
    // The offset holds until a call that fetches, which replaces FReply.
    offset = FReply.Documents[FPosition++];
    ++FNumberToSkip;
    return true;
}
