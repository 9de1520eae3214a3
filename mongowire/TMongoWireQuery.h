#pragma once

#include "mongowire/TMongoReply.h"

#include <QString>

class TMongoWire;

// A cursor on a connection: the collection, the documents to skip and to return per batch, the
// server's cursor identifier, and the documents of the current reply with the position in them.
class TMongoWireQuery
{
public:
    explicit TMongoWireQuery(TMongoWire* wire) : FWire(wire) {}
    virtual ~TMongoWireQuery() = default;

    QString Collection() const { return FCollection; }
    qint64 CursorID() const { return FCursorID; }
    qint32 NumberToSkip() const { return FNumberToSkip; }
    // Documents asked for per batch; 0 lets the server choose.
    void SetNumberToReturn(qint32 value) { FNumberToReturn = value; }

protected:
    // Forgets the previous cursor.
    void Reset(const QString& collection);
    // The first reply of a query starts the cursor.
    void Start(TMongoReply reply);
    // The offset in Reply() of the next document, fetching the next batch when this one is used up;
    // false at the end of the cursor and when a fetched batch is empty.
    bool NextDocument(qsizetype& offset);
    const TMongoReply& Reply() const { return FReply; }

    TMongoWire* FWire;

private:
    QString FCollection;
    qint32 FNumberToSkip = 0;
    qint32 FNumberToReturn = 0;
    qint64 FCursorID = 0;
    TMongoReply FReply;
    std::size_t FPosition = 0;
};
