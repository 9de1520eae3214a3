/*
 * Frames messages, writes them to the socket and turns the bytes that come back into a TMongoReply
 * whose offsets point at the documents. An exchange runs Frame, Write and Receive in that order
 * under FExchangeLock, which Send, Exchange and ExchangeAfter take themselves; Command builds on
 * Exchange. Open comes first: it sends isMaster along the same path and stores the wire version
 * that decides between legacy messages and commands. Fail closes the socket before it throws,
 * while a plain throw leaves the connection as it is.
 */
#include "mongowire/TMongoWire.h"

#include "mongowire/EMongoException.h"
#include "mongowire/TBsonReader.h"
#include "mongowire/TBsonWriter.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QtEndian>

namespace {

// Four little-endian 32-bit integers: total length, request identifier, the identifier being
// answered, op code.
constexpr qsizetype headerSize = 16;
// Flags (4), cursor (8), starting position (4) and count (4) follow the header, so the first
// document of an OP_REPLY starts at offset 36.
constexpr qsizetype replyFieldsEnd = headerSize + 20;

} // namespace

TMongoWire::TMongoWire() = default;

TMongoWire::~TMongoWire() = default;

void TMongoWire::SetTimeouts(int connectMs, int replyMs)
{
    FConnectTimeoutMs = connectMs;
    FReplyTimeoutMs = replyMs;
}

bool TMongoWire::IsOpen() const
{
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

void TMongoWire::Close()
{
    if (!FSocket)
        return;
    // abort drops unsent bytes and does not wait for the peer, so closing cannot block on a dead
    // server.
    FSocket->abort();
    FSocket.reset();
    // With the version back at 0, UsesCommands is false until the next Open has its answer, so
    // isMaster itself goes out as a legacy query.
    FMaxWireVersion = 0;
}

void TMongoWire::Fail(const QString& message)
{
    // Callers pass errorString() as a string of its own, so the text outlives the socket that is
    // destroyed here.
    Close();
    throw EMongoException(message);
}

void TMongoWire::Open(const QString& host, quint16 port)
{
    Close();
    FSocket = std::make_unique<QTcpSocket>();
    FSocket->connectToHost(host, port);
    if (!FSocket->waitForConnected(FConnectTimeoutMs))
        Fail(FSocket->errorString());
    // Every message is small and waits for its answer: sending it at once matters more than
    // filling packets.
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    // An OP_QUERY body: flags, collection, number to skip, number to return, then the query
    // document. The -1 asks for a single document and no open cursor.
    QByteArray body;
    TBsonWriter writer(body);
    writer.AppendRawInt32(0);
    writer.AppendCString(QStringLiteral("admin.$cmd"));
    writer.AppendRawInt32(0);
    writer.AppendRawInt32(-1);
    const qsizetype start = writer.BeginDocument();
    writer.AppendInt32(QStringLiteral("isMaster"), 1);
    writer.EndDocument(start);
    // Exchange locks FExchangeLock, which is not recursive, so Open must not hold it here.
    const TMongoReply reply = Exchange(OpQuery, body);
    if (reply.Documents.empty())
        Fail(QStringLiteral("MongoWire: the server did not answer isMaster"));
    // Servers older than the wire versions do not name one: they take the legacy messages.
    const TBsonReader reader(reply.Data);
    FMaxWireVersion =
        static_cast<int>(reader.Integer(reader.Find(reply.Documents.front(), "maxWireVersion")));
}

qint32 TMongoWire::Frame(qint32 opCode, const QByteArray& body, QByteArray& out)
{
    const qint32 requestID = ++FRequestID;
    // Kept as an offset because `out` may already hold an earlier message, as in ExchangeAfter.
    const qsizetype start = out.size();
    out.resize(start + headerSize);
    char* header = out.data() + start;
    // The length counts the header too: a body of 30 bytes is declared as 46.
    qToLittleEndian(static_cast<qint32>(headerSize + body.size()), header);
    qToLittleEndian(requestID, header + 4);
    qToLittleEndian(qint32(0), header + 8);
    qToLittleEndian(opCode, header + 12);
    // The header must be complete before this line: appending can reallocate `out` and leave
    // `header` dangling.
    out += body;
    return requestID;
}

void TMongoWire::Write(const QByteArray& messages)
{
    if (!IsOpen())
        throw EMongoException(QStringLiteral("MongoWire: not connected"));
    if (FSocket->write(messages) != messages.size())
        Fail(FSocket->errorString());
    // One deadline covers all the waits, since each may send just a part. With 5000 ms, a first
    // wait of 3000 leaves 2000 for the rest.
    const QDeadlineTimer deadline(FReplyTimeoutMs);
    while (FSocket->bytesToWrite() > 0) {
        if (deadline.hasExpired() || !FSocket->waitForBytesWritten(int(deadline.remainingTime())))
            Fail(FSocket->state() == QAbstractSocket::ConnectedState
                     ? QStringLiteral("MongoWire: the message could not be sent within %1 ms")
                           .arg(FReplyTimeoutMs)
                     : FSocket->errorString());
    }
}

void TMongoWire::Send(qint32 opCode, const QByteArray& body)
{
    const QMutexLocker locker(&FExchangeLock);
    QByteArray message;
    Frame(opCode, body, message);
    Write(message);
}

QByteArray TMongoWire::ReadBytes(qsizetype size, const QDeadlineTimer& deadline)
{
    // Waits until all `size` bytes are buffered, so a caller gets the full count or an exception.
    // A size of 0, from a message that is just a header, returns at once.
    while (FSocket->bytesAvailable() < size) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            Fail(QStringLiteral("MongoWire: no reply from the server within %1 ms").arg(FReplyTimeoutMs));
        // A false result while still connected goes back to the deadline test. The bytes are
        // counted again because a server may send the last of them and then close; that reply is
        // still complete.
        if (!FSocket->waitForReadyRead(int(left)) && FSocket->bytesAvailable() < size &&
            FSocket->state() != QAbstractSocket::ConnectedState)
            Fail(QStringLiteral("MongoWire: the server closed the connection"));
    }
    return FSocket->read(size);
}

TMongoReply TMongoWire::Exchange(qint32 opCode, const QByteArray& body)
{
    // Held from the write to the end of the reply: cursors that share the read lock would
    // otherwise read each other's answers.
    const QMutexLocker locker(&FExchangeLock);
    QByteArray message;
    const qint32 requestID = Frame(opCode, body, message);
    Write(message);
    return Receive(requestID);
}

TMongoReply TMongoWire::ExchangeAfter(qint32 firstOpCode, const QByteArray& firstBody, qint32 opCode,
                                      const QByteArray& body)
{
    const QMutexLocker locker(&FExchangeLock);
    QByteArray messages;
    Frame(firstOpCode, firstBody, messages);
    // Only the second identifier matters to Receive: the first message has no reply, so the next
    // bytes on the stream answer the second.
    const qint32 requestID = Frame(opCode, body, messages);
    Write(messages);
    return Receive(requestID);
}

TMongoReply TMongoWire::Receive(qint32 requestID)
{
    // Header and remainder share this deadline, so a reply that trickles in cannot extend the
    // wait.
    const QDeadlineTimer deadline(FReplyTimeoutMs);
    TMongoReply reply;
    reply.Data = ReadBytes(headerSize, deadline);
    const qint32 length = qFromLittleEndian<qint32>(reply.Data.constData());
    // Checked before the subtraction below, which would otherwise ask ReadBytes for a negative or
    // huge size.
    if (length < headerSize || length > MaxMessageSize)
        Fail(QStringLiteral("MongoWire: a reply declares %1 bytes").arg(length));
    reply.Data += ReadBytes(length - headerSize, deadline);
    // The server echoes the request identifier at offset 8. A mismatch means the stream is out of
    // step with the requests, so the connection is dropped.
    if (qFromLittleEndian<qint32>(reply.Data.constData() + 8) != requestID)
        Fail(QStringLiteral("MongoWire: a reply to another message"));
    reply.OpCode = qFromLittleEndian<qint32>(reply.Data.constData() + 12);
    const TBsonReader reader(reply.Data);
    if (reply.OpCode == OpReply) {
        if (length < replyFieldsEnd)
            Fail(QStringLiteral("MongoWire: a reply declares %1 bytes").arg(length));
        reply.ResponseFlags = reader.Int32At(headerSize);
        reply.CursorID = reader.Int64At(headerSize + 4);
        reply.StartingFrom = reader.Int32At(headerSize + 12);
        reply.NumberReturned = reader.Int32At(headerSize + 16);
        // The documents as declared; each is read (and checked) when it is used.
        qsizetype pos = replyFieldsEnd;
        // The count comes from the server, but each turn advances at least 5 bytes, the size of an
        // empty BSON document, so the loop ends at the end of the message at the latest.
        for (qint32 i = 0; i < reply.NumberReturned; ++i) {
            const qint32 size = reader.Int32At(pos);
            // With a length of 60, the document at 36 may take at most 24 bytes. The whole message
            // has been read by now, so throwing without Fail leaves the stream at the start of the
            // next one.
            if (size < 5 || size > length - pos)
                throw EMongoException(QStringLiteral("Unexpected end of stream"));
            reply.Documents.push_back(pos);
            pos += size;
        }
    } else if (reply.OpCode == OpMsg) {
        const quint32 flags = static_cast<quint32>(reader.Int32At(headerSize));
        const qsizetype end = length - ((flags & 1) ? 4 : 0); // a checksum closes the message
        // Sections follow the 4 bytes of flags, the first at offset 20. Each is a kind byte and
        // then a size that counts itself, for a body document and a document sequence alike, so
        // both are stepped over the same way.
        qsizetype pos = headerSize + 4;
        while (pos < end) {
            const char kind = reply.Data[pos];
            const qint32 size = reader.Int32At(pos + 1);
            if (size < 5 || size > end - pos - 1)
                throw EMongoException(QStringLiteral("Unexpected end of stream"));
            if (kind == 0)
                reply.Body = pos + 1;
            else if (kind != 1)
                throw EMongoException(QStringLiteral("MongoWire: unknown OP_MSG section %1").arg(int(kind)));
            pos += 1 + size;
        }
        // A body cannot start before offset 21, so 0 is free to mean that none was found.
        if (reply.Body == 0)
            throw EMongoException(QStringLiteral("MongoWire: an OP_MSG reply without a body"));
    } else {
        Fail(QStringLiteral("MongoWire: a reply of op code %1").arg(reply.OpCode));
    }
    return reply;
}

TMongoReply TMongoWire::Command(const QByteArray& command, const QString& context)
{
    // Four bytes of flags and the kind byte 0 of a body section.
    QByteArray body(5, '\0'); // no flags, then the body section
    body += command;
    TMongoReply reply = Exchange(OpMsg, body);
    if (reply.OpCode != OpMsg)
        throw EMongoException(context + QStringLiteral("a reply of op code %1").arg(reply.OpCode));
    const TBsonReader reader(reply.Data);
    // A refused command is an answer in good order, so the connection stays open. Failures of
    // single writes come with "ok" 1 and are left to ReadWriteResult.
    if (reader.Number(reader.Find(reply.Body, "ok")) != 1.0) {
        const QString message = reader.Text(reader.Find(reply.Body, "errmsg"));
        throw EMongoException(context + (message.isEmpty() ? QStringLiteral("command failed") : message));
    }
    return reply;
}

void TMongoWire::ReadCursor(TMongoReply& reply)
{
    const TBsonReader reader(reply.Data);
    const TBsonReader::Element cursor = reader.Find(reply.Body, "cursor");
    // BSON type 0x03 is an embedded document and 0x04 an array.
    if (cursor.Type != 0x03)
        throw EMongoException(QStringLiteral("MongoWire: a command reply without a cursor"));
    reply.Documents.clear();
    // The element values are offsets into reply.Data, so the documents are listed in place, just
    // as Receive lists those of an OP_REPLY, and TMongoWireQuery can treat both alike.
    for (const TBsonReader::Element& element : reader.Elements(cursor.Value)) {
        if (element.Key == "id") {
            reply.CursorID = reader.Integer(element);
        } else if ((element.Key == "firstBatch" || element.Key == "nextBatch") && element.Type == 0x04) {
            for (const TBsonReader::Element& document : reader.Elements(element.Value)) {
                if (document.Type != 0x03)
                    throw EMongoException(QStringLiteral("MongoWire: a cursor batch holds no document"));
                reply.Documents.push_back(document.Value);
            }
        }
    }
    reply.NumberReturned = static_cast<qint32>(reply.Documents.size());
}

QString TMongoWire::DatabaseOf(const QString& collection)
{
    // "shop.orders.old" gives "shop" here and "orders.old" in CollectionOf; a name without a full
    // stop is all database and an empty collection.
    return collection.section(u'.', 0, 0);
}

QString TMongoWire::CollectionOf(const QString& collection)
{
    return collection.section(u'.', 1);
}

void TMongoWire::ReadWriteResult(const TMongoReply& reply, bool update)
{
    // Cleared first, so that an error or count of the previous write does not survive in a reply
    // that lacks the member.
    FLastWrite = {};
    FLastWrite.Update = update;
    const TBsonReader reader(reply.Data);
    for (const TBsonReader::Element& element : reader.Elements(reply.Body)) {
        if (element.Key == "n") {
            FLastWrite.N = reader.Integer(element);
        } else if (element.Key == "upserted" && element.Type == 0x04) {
            FLastWrite.Upserted = static_cast<qint64>(reader.Elements(element.Value).size());
        } else if ((element.Key == "writeErrors" && element.Type == 0x04) ||
                   (element.Key == "writeConcernError" && element.Type == 0x03)) {
            // The first error found is kept; a later member does not replace it.
            if (!FLastWrite.Err.isEmpty())
                continue;
            const auto errors = reader.Elements(element.Value);
            if (element.Type == 0x03)
                FLastWrite.Err = reader.Text(reader.Find(element.Value, "errmsg"));
            else if (!errors.empty() && errors.front().Type == 0x03)
                FLastWrite.Err = reader.Text(reader.Find(errors.front().Value, "errmsg"));
            // Err must not stay empty once an error was reported, because callers take an empty
            // Err as success.
            if (FLastWrite.Err.isEmpty())
                FLastWrite.Err = QStringLiteral("write error");
        }
    }
}
