#pragma once

#include "mongowire/TMongoConnectionString.h"
#include "mongowire/TMongoReply.h"

#include <QByteArray>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>

#include <functional>
#include <memory>

class QDeadlineTimer;
class TBsonWriter;
class QTcpSocket;

// A connection to a MongoDB server: message framing, the exchange of a message and its reply, and
// the locks of the messages. The socket is used on the caller's thread, synchronously, and every
// wait is bounded by a timeout, so a dead server costs a few seconds and never freezes the program.
// At connection the server tells which messages it takes: from wire version 14 on only commands
// in OP_MSG, before that the legacy write and query messages. Raises EMongoException on failure;
// after a timeout or a broken reply the connection is closed, since the stream can no longer be
// trusted.
class TMongoWire
{
public:
    static constexpr qint32 OpReply = 1;
    static constexpr qint32 OpUpdate = 2001;
    static constexpr qint32 OpInsert = 2002;
    static constexpr qint32 OpQuery = 2004;
    static constexpr qint32 OpGetMore = 2005;
    static constexpr qint32 OpDelete = 2006;
    static constexpr qint32 OpMsg = 2013;
    // The first wire version whose servers no longer take the legacy messages.
    static constexpr int CommandWireVersion = 14;
    static constexpr int DefaultTimeoutMs = 5000;
    // Servers refuse larger messages; a reply that declares more is broken.
    static constexpr qint32 MaxMessageSize = 48000000;

    TMongoWire();
    virtual ~TMongoWire();
    TMongoWire(const TMongoWire&) = delete;
    TMongoWire& operator=(const TMongoWire&) = delete;

    // Connects and asks the server for its wire versions (isMaster on "admin.$cmd").
    void Open(const QString& host, quint16 port);
    // Connects as the connection string says: over TLS when asked, to the primary of the replica
    // set (each host asked in turn, following the one a secondary names as its primary, until
    // serverSelectionTimeoutMS), then proves the user's password by SCRAM. A command that the
    // server refuses because it is no longer the primary is sent once more to the new one.
    void Open(const TMongoConnectionString& connection);
    void Close();
    bool IsOpen() const;
    // Bounds of the connection and of the wait for each reply, in milliseconds.
    void SetTimeouts(int connectMs, int replyMs);
    int MaxWireVersion() const { return FMaxWireVersion; }
    // The operations travel as OP_MSG commands.
    bool UsesCommands() const { return FMaxWireVersion >= CommandWireVersion; }

    // Sends a message that has no reply.
    void Send(qint32 opCode, const QByteArray& body);
    // Sends a message and gives the reply to it. An OP_REPLY comes with its documents listed, an
    // OP_MSG with its body document.
    TMongoReply Exchange(qint32 opCode, const QByteArray& body);
    // Sends a message that has no reply and, in the same socket write, one whose reply it gives:
    // a legacy write and the getlasterror query that asks how it went, as drivers send them.
    TMongoReply ExchangeAfter(qint32 firstOpCode, const QByteArray& firstBody, qint32 opCode,
                              const QByteArray& body);
    // Runs a command in OP_MSG; raises with `context` + the server's message when it is refused.
    TMongoReply Command(const QByteArray& command, const QString& context);
    // Lists the documents of a command reply's cursor batch and takes its cursor identifier.
    static void ReadCursor(TMongoReply& reply);
    // "database.collection" split at its first full stop.
    static QString DatabaseOf(const QString& collection);
    static QString CollectionOf(const QString& collection);

    QReadWriteLock& MessageLock() { return FLock; }

protected:
    // What the server said about the last write command, in the terms of getlasterror.
    struct TWriteResult
    {
        bool Update = false;
        qint64 N = 0;
        qint64 Upserted = 0;
        QString Err;
        // The server's error code with Err (11000: a duplicate key), 0 when it gave none.
        qint64 Code = 0;
    };
    TWriteResult FLastWrite;
    // Takes FLastWrite from the reply of an insert, update or delete command.
    void ReadWriteResult(const TMongoReply& reply, bool update);

    // Insert, Update, Delete and Get hold it for writing for their whole exchange, the cursor's
    // fetches for reading.
    QReadWriteLock FLock;

private:
    // What a server said of itself in its handshake.
    struct THello
    {
        QString SetName;
        bool Writable = false;
        QString Primary;
    };
    void Connect(const QString& host, quint16 port, const TMongoConnectionString* connection);
    THello Handshake(const TMongoConnectionString* connection);
    // Connects to one host and, when it is the server wanted, authenticates; false with `why`
    // when it is not the primary (then `primary` names the one it knows, if any).
    bool OpenHost(const TMongoConnectionString::THost& host, const TMongoConnectionString& connection,
                  QString& why, QString& primary);
    void Authenticate(const TMongoConnectionString& connection, const QStringList& mechanisms);
    // A command on `database` in the form the server takes: OP_MSG, or a query of "$cmd" for servers
    // older than OP_MSG. Raises when it is refused.
    TMongoReply RunCommand(const QString& database, const std::function<void(TBsonWriter&)>& members,
                           const QString& context, qsizetype& body);
    static bool ParseHostPort(const QString& text, TMongoConnectionString::THost& host);
    // A refusal that means the server is no longer the primary.
    static bool NotPrimary(qint64 code, const QString& message);
    // Opens again the way the last Open with a connection string did; false when there was none.
    bool Reselect();

    // Appends the message to `out` under a new request identifier, which it returns.
    qint32 Frame(qint32 opCode, const QByteArray& body, QByteArray& out);
    // Writes `messages` to the socket with one write and waits until they have left.
    void Write(const QByteArray& messages);
    TMongoReply Receive(qint32 requestID);
    QByteArray ReadBytes(qsizetype size, const QDeadlineTimer& deadline);
    [[noreturn]] void Fail(const QString& message);

    std::unique_ptr<QTcpSocket> FSocket;
    // One message and its reply at a time on the socket, whichever lock the operation holds.
    QMutex FExchangeLock;
    qint32 FRequestID = 0;
    int FMaxWireVersion = 0;
    int FConnectTimeoutMs = DefaultTimeoutMs;
    int FReplyTimeoutMs = DefaultTimeoutMs;
    // The last Open's connection string; no hosts after an Open by host and port.
    TMongoConnectionString FConnection;
    // The authentication mechanisms the server offers the user, from its handshake.
    QStringList FMechanisms;
};
