#pragma once

#include <QByteArray>

#include <vector>

// One reply of the server as received. Offsets point into Data, which holds the whole message,
// header included, so that the offsets of reading errors are positions in the message.
struct TMongoReply
{
    qint32 OpCode = 0;
    // OP_REPLY: its flags (bit 0 cursor not found, bit 1 query failure), cursor and documents.
    qint32 ResponseFlags = 0;
    qint64 CursorID = 0;
    qint32 StartingFrom = 0;
    qint32 NumberReturned = 0;
    // OP_MSG: the offset of the body document; 0 for an OP_REPLY.
    qsizetype Body = 0;
    // The documents of an OP_REPLY, or of a command reply's cursor batch.
    std::vector<qsizetype> Documents;
    QByteArray Data;
};
