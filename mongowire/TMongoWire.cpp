/*
 * Speaks the MongoDB wire protocol over one blocking socket: it connects, shakes hands, logs in,
 * frames messages and checks the replies. Opening by connection string tries hosts in rounds; a
 * host that suits goes through connecting, handshake and SCRAM login in that order, since the
 * handshake supplies the wire version and the mechanisms the login depends on. A message is
 * framed, written and answered under one exchange lock, so a reply can be matched to its request
 * identifier. Replies stay as raw bytes, with offsets marking where their documents begin.
 * Failures that leave the stream in doubt close the socket before raising, while a refused OP_MSG
 * command leaves it open.
 */
#include "mongowire/TMongoWire.h"

#include "mongowire/EMongoException.h"
#include "mongowire/TBsonReader.h"
#include "mongowire/TBsonWriter.h"
#include "mongowire/TScramClient.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <algorithm>

namespace {

// A header is four little-endian 32-bit numbers: the total length, the request identifier, the
// identifier answered and the op code, at offsets 0, 4, 8 and 12.
constexpr qsizetype headerSize = 16;
// An OP_REPLY adds flags (4 bytes), the cursor (8), the starting position (4) and the count (4),
// so its first document begins at offset 36.
constexpr qsizetype replyFieldsEnd = headerSize + 20;

} // namespace

TMongoWire::TMongoWire() = default;

// Defined here because the header only declares QTcpSocket, and unique_ptr needs the complete type
// to delete it.
TMongoWire::~TMongoWire() = default;

// The reply bound is read anew by each write and each receive, so a change applies from the next
// message on. The connection bound gives way to a positive ConnectTimeoutMs in the connection
// string.
void TMongoWire::SetTimeouts(int connectMs, int replyMs)
{
    FConnectTimeoutMs = connectMs;
    FReplyTimeoutMs = replyMs;
}

bool TMongoWire::IsOpen() const
{
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

// Drops the socket at once, without flushing what is still unsent, and does nothing when there is
// none. The wire version goes back to 0 because it belonged to that server. FConnection is kept,
// which lets Reselect open again after a close.
void TMongoWire::Close()
{
    if (!FSocket)
        return;
    FSocket->abort();
    FSocket.reset();
    FMaxWireVersion = 0;
}

// Callers pass texts taken from FSocket->errorString(). These are built before the call, so they
// outlive the socket that Close destroys here.
void TMongoWire::Fail(const QString& message)
{
    Close();
    throw EMongoException(message);
}

void TMongoWire::Open(const QString& host, quint16 port)
{
    // With no hosts remembered, Reselect returns false, so a command refused on this connection is
    // not sent again elsewhere.
    FConnection = {};
    Connect(host, port, nullptr);
    Handshake(nullptr);
}

// Replaces the current connection with a connected socket, encrypted if asked, on which nothing
// has been said yet; Handshake must follow. A null `connection` means plain TCP with the default
// bounds.
void TMongoWire::Connect(const QString& host, quint16 port, const TMongoConnectionString* connection)
{
    Close();
    const int connectMs =
        connection && connection->ConnectTimeoutMs > 0 ? connection->ConnectTimeoutMs : FConnectTimeoutMs;
    if (connection && connection->Tls) {
        auto socket = std::make_unique<QSslSocket>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        if (!connection->TlsCAFile.isEmpty()) {
            // The certificates read here take the place of the default authorities. A file that
            // yields none raises before FSocket is set, so there is nothing to close yet.
            const QList<QSslCertificate> authorities = QSslCertificate::fromPath(connection->TlsCAFile);
            if (authorities.isEmpty())
                throw EMongoException(
                    FormatText(LoadResString(rsMongoCaFileUnread), {connection->TlsCAFile}));
            config.setCaCertificates(authorities);
        }
        config.setPeerVerifyMode(connection->TlsAllowInvalidCertificates ? QSslSocket::VerifyNone
                                                                         : QSslSocket::VerifyPeer);
        socket->setSslConfiguration(config);
        socket->setPeerVerifyName(host);
        socket->connectToHostEncrypted(host, port);
        // FSocket takes ownership before the wait, so that Fail can abort the half-made connection
        // through Close.
        FSocket = std::move(socket);
        auto* tls = static_cast<QSslSocket*>(FSocket.get());
        // This one wait covers both the TCP connection and the TLS handshake, so connectMs bounds
        // the two together.
        if (!tls->waitForEncrypted(connectMs)) {
            // Certificate and handshake errors say more than the socket's general text, which is
            // used when there are none, for instance when the host refused the connection.
            QStringList errors;
            for (const QSslError& error : tls->sslHandshakeErrors())
                errors << error.errorString();
            if (errors.isEmpty())
                errors << tls->errorString();
            Fail(FormatText(LoadResString(rsMongoTlsFailed),
                            {host + u':' + QString::number(port), errors.join(QStringLiteral("; "))}));
        }
    } else {
        FSocket = std::make_unique<QTcpSocket>();
        FSocket->connectToHost(host, port);
        if (!FSocket->waitForConnected(connectMs))
            Fail(FSocket->errorString());
    }
    // Every message is small and waits for its answer: sending it at once matters more than
    // filling packets.
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

TMongoWire::THello TMongoWire::Handshake(const TMongoConnectionString* connection)
{
    // The body of a legacy query: flags, the collection name, the number to skip, the number to
    // return, then the query document. The legacy form is used because the server's wire version
    // is not known until this very reply. The count of -1 asks for a single document and leaves no
    // cursor open.
    QByteArray body;
    TBsonWriter writer(body);
    writer.AppendRawInt32(0);
    writer.AppendCString(QStringLiteral("admin.$cmd"));
    writer.AppendRawInt32(0);
    writer.AppendRawInt32(-1);
    const qsizetype start = writer.BeginDocument();
    writer.AppendInt32(QStringLiteral("isMaster"), 1);
    // Which SCRAM variants the server holds keys of for this user, so that none is tried in vain.
    if (connection && !connection->User.isEmpty())
        writer.AppendString(QStringLiteral("saslSupportedMechs"),
                            connection->AuthSource() + u'.' + connection->User);
    writer.EndDocument(start);
    const TMongoReply reply = Exchange(OpQuery, body);
    if (reply.Documents.empty())
        Fail(QStringLiteral("MongoWire: the server did not answer isMaster"));
    // Servers older than the wire versions do not name one: they take the legacy messages.
    const TBsonReader reader(reply.Data);
    const qsizetype doc = reply.Documents.front();
    FMaxWireVersion = static_cast<int>(reader.Integer(reader.Find(doc, "maxWireVersion")));
    THello hello;
    hello.SetName = reader.Text(reader.Find(doc, "setName"));
    hello.Primary = reader.Text(reader.Find(doc, "primary"));
    // The answer may come under either name, so one of them being true is enough.
    hello.Writable = reader.Integer(reader.Find(doc, "ismaster")) != 0 ||
                     reader.Integer(reader.Find(doc, "isWritablePrimary")) != 0;
    // Cleared first, so that mechanisms listed by a host tried earlier are not taken for this
    // one's.
    FMechanisms.clear();
    if (const TBsonReader::Element mechs = reader.Find(doc, "saslSupportedMechs"); mechs.Type == 0x04) {
        for (const TBsonReader::Element& mech : reader.Elements(mechs.Value))
            FMechanisms << reader.Text(mech);
    }
    return hello;
}

// Goes through the hosts in rounds until OpenHost accepts one. A further round follows only if
// some host answered without being the primary, since an election may be under way. A failed login
// is not caught here and ends the search.
void TMongoWire::Open(const TMongoConnectionString& connection)
{
    FConnection = connection;
    // A secondary's word of the primary adds a host; a server that keeps naming new ones cannot
    // make the list grow without end.
    constexpr qsizetype maxCandidates = 32;
    // Checked between rounds, not within one, so at least one full round is made even with a bound
    // of 0.
    const QDeadlineTimer deadline(connection.ServerSelectionTimeoutMs);
    QStringList reasons;
    for (;;) {
        bool electing = false;
        reasons.clear();
        // Each round starts from the hosts of the connection string; those learned in an earlier
        // round are forgotten, as the primary may have changed since.
        QList<TMongoConnectionString::THost> candidates = connection.Hosts;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            QString why;
            QString primary;
            if (OpenHost(candidates[i], connection, why, primary))
                return;
            reasons << why;
            // Null and empty differ here. Null means the host failed or belongs to another set,
            // which waiting is not expected to change; empty means it is a working member that
            // knows no primary at the moment.
            if (primary.isNull())
                continue;
            electing = true;
            TMongoConnectionString::THost named;
            if (!ParseHostPort(primary, named))
                continue;
            const bool known = std::any_of(candidates.begin(), candidates.end(), [&named](const auto& host) {
                return host.Name == named.Name && host.Port == named.Port;
            });
            // The named primary goes right after the current host, so it is tried next: with hosts
            // a and b, where a names c, the order becomes a, c, b. A host already in the list is
            // not added twice, which keeps two servers naming each other from looping.
            if (!known && candidates.size() < maxCandidates)
                candidates.insert(i + 1, named);
        }
        if (!electing || deadline.hasExpired())
            break;
        // An election takes a few seconds; asking more often only loads the servers.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(250, deadline.remainingTime())));
    }
    Close();
    const QString reason = reasons.join(QStringLiteral("; "));
    // For a single host without a set, the plain reason is clearer than a message about finding no
    // primary.
    if (connection.ReplicaSet.isEmpty() && connection.Hosts.size() == 1)
        throw EMongoException(reason);
    throw EMongoException(FormatText(LoadResString(rsMongoNoPrimary), {reason}));
}

// Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:27018" gives the
// name "::1" and port 27018. The port is required and must be 1 to 65535. `host` may already be
// changed when the result is false, as for "[]:27017".
bool TMongoWire::ParseHostPort(const QString& text, TMongoConnectionString::THost& host)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535)
        return false;
    host.Name = text.left(colon);
    if (host.Name.startsWith(u'[') && host.Name.endsWith(u']'))
        host.Name = host.Name.mid(1, host.Name.size() - 2);
    host.Port = static_cast<quint16>(port);
    return !host.Name.isEmpty();
}

// Has three outcomes: true with an open, authenticated connection; false with `why` set and the
// connection closed; or an exception when the login fails. `primary` is set only for a server that
// answered but cannot take writes, and stays null otherwise.
bool TMongoWire::OpenHost(const TMongoConnectionString::THost& host, const TMongoConnectionString& connection,
                          QString& why, QString& primary)
{
    const QString name = host.Name + u':' + QString::number(host.Port);
    THello hello;
    try {
        Connect(host.Name, host.Port, &connection);
        hello = Handshake(&connection);
    } catch (const EMongoException& ex) {
        Close();
        why = name + QStringLiteral(": ") + ex.Message();
        return false;
    }
    // Checked before the question of the primary, so that a server of another set cannot lead the
    // search to its own primary.
    if (!connection.ReplicaSet.isEmpty() && hello.SetName != connection.ReplicaSet) {
        Close();
        why = FormatText(LoadResString(rsMongoSetNameDiffers), {name, hello.SetName, connection.ReplicaSet});
        return false;
    }
    // One host and no set named: that server, whatever it is, as with an address.
    const bool direct = connection.ReplicaSet.isEmpty() && connection.Hosts.size() == 1;
    if (!direct && !hello.Writable) {
        Close();
        why = FormatText(LoadResString(rsMongoNotPrimary), {name});
        // Turns a null name into an empty one, because Open reads null as "this host is no reason
        // to wait".
        primary = hello.Primary.isNull() ? QStringLiteral("") : hello.Primary;
        return false;
    }
    // A wrong password is wrong on every host: no other is tried. A connection that did not prove
    // who it is serves nothing.
    try {
        Authenticate(connection, FMechanisms);
    } catch (...) {
        Close();
        throw;
    }
    return true;
}

// `members` must write the command's name first, as the server takes the first element for the
// command; "$db" is therefore added after it. The handshake must have run, since its wire version
// picks the form. `body` is an offset into the returned reply's Data and means nothing without
// that reply.
TMongoReply TMongoWire::RunCommand(const QString& database, const std::function<void(TBsonWriter&)>& members,
                                   const QString& context, qsizetype& body)
{
    QByteArray message;
    TBsonWriter writer(message);
    // OP_MSG came with wire version 6; older servers take commands as queries of "$cmd".
    const bool opMsg = FMaxWireVersion >= 6;
    if (!opMsg) {
        writer.AppendRawInt32(0);
        writer.AppendCString(database + QStringLiteral(".$cmd"));
        writer.AppendRawInt32(0);
        writer.AppendRawInt32(-1);
    }
    const qsizetype start = writer.BeginDocument();
    members(writer);
    if (opMsg)
        writer.AppendString(QStringLiteral("$db"), database);
    writer.EndDocument(start);
    if (opMsg) {
        TMongoReply reply = Command(message, context);
        body = reply.Body;
        return reply;
    }
    // Here a refusal goes through Fail and closes the connection, whereas the OP_MSG path raises
    // and leaves it open.
    TMongoReply reply = Exchange(OpQuery, message);
    if (reply.Documents.empty())
        Fail(context + QStringLiteral("no answer"));
    body = reply.Documents.front();
    const TBsonReader reader(reply.Data);
    if (reader.Number(reader.Find(body, "ok")) != 1.0) {
        const QString why = reader.Text(reader.Find(body, "errmsg"));
        Fail(context + (why.isEmpty() ? QStringLiteral("command failed") : why));
    }
    return reply;
}

// Runs the SCRAM conversation: the client's first message, its proof in answer to the server's
// challenge, then a check of the server's own signature. Without a user it returns at once and the
// connection stays unauthenticated.
void TMongoWire::Authenticate(const TMongoConnectionString& connection, const QStringList& mechanisms)
{
    if (connection.User.isEmpty())
        return;
    using TMechanism = TMongoConnectionString::TMechanism;
    // A server that does not list the mechanisms predates SCRAM-SHA-256.
    const bool sha256 =
        connection.Mechanism == TMechanism::ScramSha256 ||
        (connection.Mechanism == TMechanism::None && mechanisms.contains(QStringLiteral("SCRAM-SHA-256")));
    TScramClient scram(sha256, connection.User, connection.Password);
    const QString database = connection.AuthSource();
    // The second argument is left empty to make a prefix, to which the actual reason is appended
    // below.
    const QString context = FormatText(LoadResString(rsMongoAuthFailed), {connection.User, QString()});
    qsizetype body = 0;
    TMongoReply reply = RunCommand(
        database,
        [&scram](TBsonWriter& writer) {
            writer.AppendInt32(QStringLiteral("saslStart"), 1);
            writer.AppendString(QStringLiteral("mechanism"), scram.Mechanism());
            writer.AppendBinary(QStringLiteral("payload"), scram.ClientFirst());
            writer.AppendInt32(QStringLiteral("autoAuthorize"), 1);
            const qsizetype options = writer.BeginEmbedded(QStringLiteral("options"));
            writer.AppendBool(QStringLiteral("skipEmptyExchange"), true);
            writer.EndDocument(options);
        },
        context, body);
    QString error;
    for (int step = 0;; ++step) {
        // Built anew on each turn, because `reply` and `body` are replaced at the end of the loop.
        const TBsonReader reader(reply.Data);
        const qint64 conversation = reader.Integer(reader.Find(body, "conversationId"));
        const QByteArray payload = reader.Binary(reader.Find(body, "payload"));
        const bool done = reader.Integer(reader.Find(body, "done")) != 0;
        QByteArray answer;
        if (step == 0) {
            // A server that says it is done at this point has not yet proved that it knows the
            // user's keys, so this counts as a failure. ClientFinal is then not called and leaves
            // no error, hence the general text.
            if (done || !scram.ClientFinal(payload, answer, &error))
                Fail(context + (error.isEmpty() ? LoadResString(rsMongoScramBadMessage) : error));
        } else if (step == 1) {
            // The server's signature is checked before its "done" is believed.
            if (!scram.CheckServerFinal(payload, &error))
                Fail(context + error);
            if (done)
                return;
        } else {
            // Reached when the server did not honour skipEmptyExchange: the turn before sent an
            // empty payload, and this reply must close the conversation. A server that is still
            // not done is refused, so the loop ends after three replies at most.
            if (done)
                return;
            Fail(context + LoadResString(rsMongoScramBadMessage));
        }
        reply = RunCommand(
            database,
            [conversation, &answer](TBsonWriter& writer) {
                writer.AppendInt32(QStringLiteral("saslContinue"), 1);
                writer.AppendInt32(QStringLiteral("conversationId"), static_cast<qint32>(conversation));
                writer.AppendBinary(QStringLiteral("payload"), answer);
            },
            context, body);
    }
}

bool TMongoWire::Reselect()
{
    if (FConnection.Hosts.isEmpty())
        return false;
    // Open assigns its parameter to FConnection, so it is given a copy rather than that same
    // member.
    const TMongoConnectionString connection = FConnection;
    Open(connection);
    return true;
}

// Appends rather than replaces, so that two messages can share one buffer. The length counts the
// header too: a body of 100 bytes gives 116. The caller must hold FExchangeLock, which guards
// FRequestID.
qint32 TMongoWire::Frame(qint32 opCode, const QByteArray& body, QByteArray& out)
{
    const qint32 requestID = ++FRequestID;
    const qsizetype start = out.size();
    out.resize(start + headerSize);
    // Valid only until `out` grows again, so the header is filled in before the body is appended.
    char* header = out.data() + start;
    qToLittleEndian(static_cast<qint32>(headerSize + body.size()), header);
    qToLittleEndian(requestID, header + 4);
    qToLittleEndian(qint32(0), header + 8);
    qToLittleEndian(opCode, header + 12);
    out += body;
    return requestID;
}

// The caller holds FExchangeLock. A message sent only in part would leave the server waiting for
// its rest, so a failure midway closes the connection.
void TMongoWire::Write(const QByteArray& messages)
{
    if (!IsOpen())
        throw EMongoException(QStringLiteral("MongoWire: not connected"));
    if (FSocket->write(messages) != messages.size())
        Fail(FSocket->errorString());
    const QDeadlineTimer deadline(FReplyTimeoutMs);
    // One wait may send only a part, so it is repeated until the buffer is empty, with a single
    // deadline for the whole.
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
    // Even without a reply to wait for, the lock is needed: it keeps this message from going out
    // in the middle of another thread's exchange.
    const QMutexLocker locker(&FExchangeLock);
    QByteArray message;
    Frame(opCode, body, message);
    Write(message);
}

// Returns exactly `size` bytes once that many have arrived, and fails otherwise. The deadline
// belongs to the caller, so several reads can share it.
QByteArray TMongoWire::ReadBytes(qsizetype size, const QDeadlineTimer& deadline)
{
    while (FSocket->bytesAvailable() < size) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            Fail(QStringLiteral("MongoWire: no reply from the server within %1 ms").arg(FReplyTimeoutMs));
        // A server may close right after its last bytes, so a failed wait counts as a lost
        // connection only if too little has arrived. A wait that fails while still connected goes
        // round again, and the check above reports the timeout.
        if (!FSocket->waitForReadyRead(int(left)) && FSocket->bytesAvailable() < size &&
            FSocket->state() != QAbstractSocket::ConnectedState)
            Fail(QStringLiteral("MongoWire: the server closed the connection"));
    }
    return FSocket->read(size);
}

TMongoReply TMongoWire::Exchange(qint32 opCode, const QByteArray& body)
{
    // Held from the framing to the end of the reply, so that the next bytes read belong to this
    // request. The mutex is not recursive: Write and Receive must not call back into an exchange.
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
    // Only the second message is answered, so its identifier is the one the reply must carry.
    const qint32 requestID = Frame(opCode, body, messages);
    Write(messages);
    return Receive(requestID);
}

TMongoReply TMongoWire::Receive(qint32 requestID)
{
    // One deadline covers the header and the rest: if the header takes 3000 of 5000 ms, 2000
    // remain.
    const QDeadlineTimer deadline(FReplyTimeoutMs);
    TMongoReply reply;
    reply.Data = ReadBytes(headerSize, deadline);
    const qint32 length = qFromLittleEndian<qint32>(reply.Data.constData());
    // Checked before the rest is read, so that a wrong length is neither waited for nor given
    // memory.
    if (length < headerSize || length > MaxMessageSize)
        Fail(QStringLiteral("MongoWire: a reply declares %1 bytes").arg(length));
    reply.Data += ReadBytes(length - headerSize, deadline);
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
        for (qint32 i = 0; i < reply.NumberReturned; ++i) {
            const qint32 size = reader.Int32At(pos);
            // The smallest BSON document has 5 bytes, its length and a closing zero. In a reply of
            // 116 bytes, documents of 50 and 30 bytes are found at 36 and 86 and end at 116. The
            // whole message has been read by now, so raising without closing leaves the stream at
            // the start of the next one.
            if (size < 5 || size > length - pos)
                throw EMongoException(QStringLiteral("Unexpected end of stream"));
            reply.Documents.push_back(pos);
            pos += size;
        }
    } else if (reply.OpCode == OpMsg) {
        const quint32 flags = static_cast<quint32>(reader.Int32At(headerSize));
        const qsizetype end = length - ((flags & 1) ? 4 : 0); // a checksum closes the message
        qsizetype pos = headerSize + 4;
        while (pos < end) {
            // A section is a kind byte followed by a size that counts itself but not that byte,
            // hence the 1 added when stepping on. A lone body of 40 bytes makes a message of 61:
            // the kind is at 20 and the body at 21.
            const char kind = reply.Data[pos];
            const qint32 size = reader.Int32At(pos + 1);
            if (size < 5 || size > end - pos - 1)
                throw EMongoException(QStringLiteral("Unexpected end of stream"));
            // Kind 1, a sequence of documents, is stepped over without being recorded.
            if (kind == 0)
                reply.Body = pos + 1;
            else if (kind != 1)
                throw EMongoException(QStringLiteral("MongoWire: unknown OP_MSG section %1").arg(int(kind)));
            pos += 1 + size;
        }
        // Zero can stand for "none", since a body cannot begin before offset 21.
        if (reply.Body == 0)
            throw EMongoException(QStringLiteral("MongoWire: an OP_MSG reply without a body"));
    } else {
        Fail(QStringLiteral("MongoWire: a reply of op code %1").arg(reply.OpCode));
    }
    return reply;
}

// `command` is a finished BSON document that must already hold "$db". It is returned only when
// "ok" is 1; a refusal raises and leaves the connection open.
TMongoReply TMongoWire::Command(const QByteArray& command, const QString& context)
{
    QByteArray body(5, '\0'); // no flags, then the body section
    body += command;
    // At most two attempts. Exchange has released its lock when Reselect is called, which matters
    // because opening again makes exchanges of its own. If no primary is found, the error from
    // Open is raised in place of the server's refusal.
    for (int attempt = 0;; ++attempt) {
        TMongoReply reply = Exchange(OpMsg, body);
        if (reply.OpCode != OpMsg)
            throw EMongoException(context + QStringLiteral("a reply of op code %1").arg(reply.OpCode));
        const TBsonReader reader(reply.Data);
        if (reader.Number(reader.Find(reply.Body, "ok")) == 1.0)
            return reply;
        const QString message = reader.Text(reader.Find(reply.Body, "errmsg"));
        // The primary stepped down: nothing was done, so the command goes to the new one.
        if (attempt == 0 && NotPrimary(reader.Integer(reader.Find(reply.Body, "code")), message) &&
            Reselect())
            continue;
        throw EMongoException(context + (message.isEmpty() ? QStringLiteral("command failed") : message));
    }
}

bool TMongoWire::NotPrimary(qint64 code, const QString& message)
{
    // NotWritablePrimary, NotPrimaryNoSecondaryOk, NotPrimaryOrSecondary, PrimarySteppedDown,
    // InterruptedDueToReplStateChange.
    static const QList<qint64> codes = {10107, 13435, 13436, 189, 11602};
    // The text is looked at as well, so a refusal without one of these codes is still recognised
    // by how its message begins.
    return codes.contains(code) || message.startsWith(QLatin1String("not master")) ||
           message.startsWith(QLatin1String("not primary"));
}

// Gives a command reply the shape of an OP_REPLY: the cursor, the count and the document offsets
// are filled in, so later reading need not tell the two apart. The offsets point into the same
// Data, which is left as it is.
void TMongoWire::ReadCursor(TMongoReply& reply)
{
    const TBsonReader reader(reply.Data);
    const TBsonReader::Element cursor = reader.Find(reply.Body, "cursor");
    if (cursor.Type != 0x03)
        throw EMongoException(QStringLiteral("MongoWire: a command reply without a cursor"));
    reply.Documents.clear();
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

// "shop.orders.old" gives "shop" here and "orders.old" from CollectionOf, as collection names may
// hold full stops. Without a full stop, this returns the whole text and CollectionOf an empty one.
QString TMongoWire::DatabaseOf(const QString& collection)
{
    return collection.section(u'.', 0, 0);
}

QString TMongoWire::CollectionOf(const QString& collection)
{
    return collection.section(u'.', 1);
}

// Starts from an empty result, so nothing of the previous write remains. A non-empty Err is what
// marks a failure.
void TMongoWire::ReadWriteResult(const TMongoReply& reply, bool update)
{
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
            // The first error in the reply is kept, and later ones do not overwrite it.
            if (!FLastWrite.Err.isEmpty())
                continue;
            const auto errors = reader.Elements(element.Value);
            // The offset of the error document, or -1 for none. writeConcernError is that document
            // itself, while writeErrors is an array whose first entry is taken.
            qsizetype error = -1;
            if (element.Type == 0x03)
                error = element.Value;
            else if (!errors.empty() && errors.front().Type == 0x03)
                error = errors.front().Value;
            if (error >= 0) {
                FLastWrite.Err = reader.Text(reader.Find(error, "errmsg"));
                FLastWrite.Code = reader.Integer(reader.Find(error, "code"));
            }
            if (FLastWrite.Err.isEmpty())
                FLastWrite.Err = QStringLiteral("write error");
        }
    }
}
