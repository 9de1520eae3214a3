// The client against the peer (a stand-in for a MongoDB server, which cannot run here), in both
// protocol modes: the legacy messages with getlasterror, and OP_MSG commands for servers of wire
// version 14 and later. Also replies whose lengths lie, a dead server and a refused connection.

#include "tests/JsonTestKit.h"
#include "tests/mongowire/MongoPeerKit.h"

#include "mongowire/EMongoException.h"
#include "mongowire/TBsonWriter.h"
#include "mongowire/TMongoWireSO.h"
#include "mongowire/TMongoWireSOQuery.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <dlfcn.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using MongoPeerKit::MongoPeer;

namespace {

// Database and collection joined by a dot; lastErrorRules() names the database part alone, "db",
// when it asks for the last error.
const QString coll = QStringLiteral("db.items");

// Runs `op` and returns the text of its exception, or an empty string when nothing was thrown, so
// a missing error shows up as a mismatch with the expected text.
QString errorOf(const std::function<void()>& op)
{
    try {
        op();
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    }
    return {};
}

// Four bytes with the low byte first, as the MongoDB wire protocol has its integers on any
// machine.
QByteArray int32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// An OP_REPLY with the given fields; `length` replaces the true message length when not 0.
QByteArray opReply(const QByteArray& documents, qint32 numberReturned, qint32 length = 0)
{
    // The fixed fields take 20 bytes: flags (4), cursor identifier (8), starting position (4) and
    // the number of documents (4). After the 16-byte header the documents thus begin at byte 36,
    // on which the offset in lyingReplies_data() depends.
    QByteArray body = int32(0) + QByteArray(8, '\0') + int32(0) + int32(numberReturned) + documents;
    // Header: length, request identifier, response-to and the operation code, 1 for OP_REPLY.
    // Response-to can stay 0, since the peer fills it in before sending.
    return int32(length ? length : 16 + body.size()) + int32(0) + int32(0) + int32(1) + body;
}

// The same for OP_MSG, operation code 2013: four flag bytes and then the sections. The caller
// supplies the kind byte that begins each section.
QByteArray opMsg(const QByteArray& sections, qint32 length = 0)
{
    const QByteArray body = int32(0) + sections;
    return int32(length ? length : 16 + body.size()) + int32(0) + int32(0) + int32(2013) + body;
}

// Only ever counted up, so a test reads it before and after an operation and uses the difference.
// It is atomic because write() can be called from any thread.
std::atomic<int> socketWrites{0};

} // namespace

// Every write(2) of this process passes here on its way to the C library's, so that the writes to
// sockets can be counted (Qt's socket engine writes with write(2); the count of a plain exchange
// checks that it still does).
extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    // RTLD_NEXT finds the definition after this one, the C library's; calling write() by name here
    // would recurse without end. The lookup happens once, on the first call.
    static const auto next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    struct stat status;
    // Only sockets count, so test output to a terminal or a file does not disturb the numbers.
    // When fstat() fails, the call is still passed on uncounted.
    if (fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode))
        ++socketWrites;
    return next(fd, data, size);
}

// Each test that needs a server starts its own MongoPeer, so no stored documents pass from one
// test or row to the next, and their order does not matter.
class TestMongoWire : public QObject
{
    Q_OBJECT

private slots:
    void handshakeChoosesTheMessages_data();
    void handshakeChoosesTheMessages();

    // Shared rows for the tests that run in both protocol modes. Qt Test does not run a slot
    // ending in _data as a test, so each user below has its own _data slot that forwards here.
    void modes_data();
    void writesAndReads_data() { modes_data(); }
    void writesAndReads();
    void lastErrorRules_data();
    void lastErrorRules();
    void acknowledgedWriteIsOneSocketWrite_data() { modes_data(); }
    void acknowledgedWriteIsOneSocketWrite();
    void dotMarkOnlyInQuery_data() { modes_data(); }
    void dotMarkOnlyInQuery();
    void regexArrayOnlyInQuery_data() { modes_data(); }
    void regexArrayOnlyInQuery();
    void cursorOverSeveralBatches_data() { modes_data(); }
    void cursorOverSeveralBatches();

    void documentsRequiredBeforeSending();
    void connectionRefused();
    void deadServerTimesOut();
    void serverHangsUp();
    void lyingReplies_data();
    void lyingReplies();
};

void TestMongoWire::handshakeChoosesTheMessages_data()
{
    QTest::addColumn<int>("maxWire");
    QTest::addColumn<bool>("commands");
    QTest::newRow("0") << 0 << false;
    // 13 and 14 are the two sides of the switch: the last version served with legacy messages and
    // the first served with commands.
    QTest::newRow("13") << 13 << false;
    QTest::newRow("14") << 14 << true;
    QTest::newRow("21") << 21 << true;
}

void TestMongoWire::handshakeChoosesTheMessages()
{
    QFETCH(int, maxWire);
    QFETCH(bool, commands);
    MongoPeer peer(maxWire);
    // Port() is 0 when the peer did not start; stopping here gives a clearer failure than a
    // refused connection.
    QVERIFY(peer.Port());
    TMongoWireSO wire;
    wire.Open(QStringLiteral("127.0.0.1"), peer.Port()); // the answer holds a date, which JSON cannot
    QCOMPARE(wire.MaxWireVersion(), maxWire);
    QCOMPARE(wire.UsesCommands(), commands);
}

void TestMongoWire::modes_data()
{
    QTest::addColumn<int>("maxWire");
    // One version on either side of the switch at 14, so the same test body goes through both sets
    // of messages.
    QTest::newRow("legacy") << 6;
    QTest::newRow("OP_MSG") << 17;
}

void TestMongoWire::writesAndReads()
{
    QFETCH(int, maxWire);
    MongoPeer peer(maxWire);
    TMongoWireSO wire;
    wire.Open(QStringLiteral("localhost"), peer.Port());

    // The writes in this test do not ask for an acknowledgement, so the Get() after them is what
    // shows their effect.
    wire.Insert(coll, J(R"({"_ID":"a","Value":{"v":1},"Cntr":0})"));
    wire.Insert(coll, J(R"({"_ID":"b","Value":{"v":2}})"));
    JsonValue a = wire.Get(coll, J(R"({"_ID":"a"})"));
    QCOMPARE(a.member(QStringLiteral("Value")).toJsonText(), QStringLiteral(R"({"v":1})"));
    // The server's own identifier comes back in the object-identifier text.
    QVERIFY(a.member(QStringLiteral("_id")).asString().startsWith(QStringLiteral("ObjectID(\"")));
    // 36 characters: 10 for the opening ObjectID(", 24 digits and 2 for the closing quote and
    // parenthesis.
    QCOMPARE(a.member(QStringLiteral("_id")).asString().size(), 36);

    // Ordered query and a field selector.
    a = wire.Get(coll, J(R"([{"_ID":"a"},{"Cntr":0}])"), J(R"({"Cntr":1})"));
    // The selector names only "Cntr", so "Value", which the stored document has, must be absent
    // from the answer.
    QVERIFY(!a.hasMember(QStringLiteral("Value")));
    QCOMPARE(a.member(QStringLiteral("Cntr")).asInt(), 0);

    wire.Update(coll, J(R"({"_ID":"a"})"), J(R"({"_ID":"a","Value":{"v":5}})"), false, false);
    // at() follows a dotted path into the nested object, whereas member() takes a single name.
    QCOMPARE(wire.Get(coll, J(R"({"_ID":"a"})")).at(QStringLiteral("Value.v")).asInt(), 5);
    wire.Delete(coll, J(R"({"_ID":"b"})"), true);
    // A Get() that matches nothing returns a none value and raises no error.
    QVERIFY(wire.Get(coll, J(R"({"_ID":"b"})")).isNone());
    // No selector: the empty document, which matches everything.
    wire.Delete(coll, JsonValue(), false);
    QVERIFY(wire.Get(coll, JsonValue()).isNone());
}

void TestMongoWire::lastErrorRules_data()
{
    // The server's account of each write, asked for after it or given by the write itself.
    QTest::addColumn<int>("maxWire");
    // True when the write call itself returns the account, false when GetLastError() has to fetch
    // it afterwards.
    QTest::addColumn<bool>("acknowledged");
    QTest::newRow("legacy, asked after") << 6 << false;
    QTest::newRow("legacy, with the write") << 6 << true;
    QTest::newRow("OP_MSG, asked after") << 17 << false;
    QTest::newRow("OP_MSG, with the write") << 17 << true;
}

void TestMongoWire::lastErrorRules()
{
    QFETCH(int, maxWire);
    QFETCH(bool, acknowledged);
    MongoPeer peer(maxWire);
    TMongoWireSO wire;
    wire.Open(QStringLiteral("localhost"), peer.Port());
    int answersGiven = 0; // by the writes themselves
    // Gives both ways one form. The write is the argument, so it has been carried out before
    // GetLastError() asks about it. Unacknowledged writes must return none, which `answersGiven`
    // checks at the end.
    auto lastError = [&](const JsonValue& given) {
        answersGiven += given.isNone() ? 0 : 1;
        return acknowledged ? given : wire.GetLastError(QStringLiteral("db"));
    };
    const JsonValue doc = J(R"({"_ID":"a","Value":1})");

    QVERIFY(lastError(wire.Insert(coll, doc, acknowledged)).member(QStringLiteral("err")).isNull());
    // Replacing a document by an equal one still updates an existing document.
    JsonValue answer = lastError(wire.Update(coll, J(R"({"_ID":"a"})"), doc, false, false, acknowledged));
    QCOMPARE(answer.member(QStringLiteral("updatedExisting")).asBool(), true);
    QCOMPARE(answer.member(QStringLiteral("n")).asInt(), 1);
    // Nothing matches "none" and upsert is off, so no existing document is reported as updated.
    answer = lastError(wire.Update(coll, J(R"({"_ID":"none"})"), doc, false, false, acknowledged));
    QCOMPARE(answer.member(QStringLiteral("updatedExisting")).asBool(), false);
    // An upsert that inserted: one document, none of them existing.
    answer =
        lastError(wire.Update(coll, J(R"({"_ID":"new"})"), J(R"({"_ID":"new"})"), true, false, acknowledged));
    QCOMPARE(answer.member(QStringLiteral("updatedExisting")).asBool(), false);
    QCOMPARE(answer.member(QStringLiteral("n")).asInt(), 1);
    answer = lastError(wire.Delete(coll, J(R"({"_ID":"new"})"), false, acknowledged));
    QCOMPARE(answer.member(QStringLiteral("n")).asInt(), 1);
    // Deleting the same document again matches nothing: `n` falls from 1 to 0, and that is not an
    // error, so "err" stays null.
    answer = lastError(wire.Delete(coll, J(R"({"_ID":"new"})"), false, acknowledged));
    QCOMPARE(answer.member(QStringLiteral("n")).asInt(), 0);
    QVERIFY(answer.member(QStringLiteral("err")).isNull());
    // Six writes go through lastError(): one insert, three updates and two deletes. Each gives an
    // answer when acknowledged, and none does otherwise.
    QCOMPARE(answersGiven, acknowledged ? 6 : 0);
}

void TestMongoWire::acknowledgedWriteIsOneSocketWrite()
{
    // A write and the question how it went cost one socket write and one reply, as with drivers.
    QFETCH(int, maxWire);
    MongoPeer peer(maxWire);
    TMongoWireSO wire;
    wire.Open(QStringLiteral("localhost"), peer.Port());
    // Returns the socket writes made while `op` runs and hands its result out through `answer`.
    // Opening the connection comes earlier and is not counted.
    const auto writesOf = [](const std::function<JsonValue()>& op, JsonValue& answer) {
        const int before = socketWrites.load();
        answer = op();
        return socketWrites.load() - before;
    };
    JsonValue answer;
    // The measure for the rest: a plain question and answer costs one write. A count of 0 would
    // mean that the traffic bypasses the counter, and the checks below would prove nothing.
    QCOMPARE(writesOf([&] { return wire.Get(coll, JsonValue()); }, answer), 1);
    QVERIFY(answer.isNone());
    QCOMPARE(writesOf([&] { return wire.Insert(coll, J(R"({"_ID":"a","Cntr":1})"), true); }, answer), 1);
    QVERIFY(answer.member(QStringLiteral("err")).isNull());
    // Each round selects the value the round before has stored: 1 becomes 2, 2 becomes 3, 3
    // becomes 4. An update that was lost would leave the next selector without a match, and
    // updatedExisting would be false.
    for (int cntr = 1; cntr <= 3; ++cntr) {
        const JsonValue selector = J(QStringLiteral(R"({"_ID":"a","Cntr":%1})").arg(cntr));
        const JsonValue doc = J(QStringLiteral(R"({"_ID":"a","Cntr":%1})").arg(cntr + 1));
        QCOMPARE(writesOf([&] { return wire.Update(coll, selector, doc, false, false, true); }, answer), 1);
        QCOMPARE(answer.member(QStringLiteral("updatedExisting")).asBool(), true);
    }
    QCOMPARE(writesOf([&] { return wire.Delete(coll, J(R"({"_ID":"a"})"), false, true); }, answer), 1);
    QCOMPARE(answer.member(QStringLiteral("n")).asInt(), 1);
    QCOMPARE(wire.Get(coll, JsonValue()).isNone(), true);
}

void TestMongoWire::dotMarkOnlyInQuery()
{
    QFETCH(int, maxWire);
    MongoPeer peer(maxWire);
    TMongoWireSO wire;
    wire.Open(QStringLiteral("localhost"), peer.Port());
    // One document has the mark in its key and the other has the nested path that the mark stands
    // for in a query, so the one that is found tells which form was sent.
    wire.Insert(coll, J(R"({"_ID":"marked","k###_###x":1})"));
    wire.Insert(coll, J(R"({"_ID":"nested","k":{"x":1}})"));

    // Get sends the key as it is, so it finds the document that holds the mark itself.
    QCOMPARE(wire.Get(coll, J(R"({"k###_###x":1})")).member(QStringLiteral("_ID")).asString(),
             QStringLiteral("marked"));
    // Query sends "k.x", a path into the nested document.
    TMongoWireSOQuery query(&wire);
    query.Query(coll, J(R"({"k###_###x":1})"));
    JsonValue doc;
    QVERIFY(query.Next(doc));
    QCOMPARE(doc.member(QStringLiteral("_ID")).asString(), QStringLiteral("nested"));
    // Exactly one match: the document whose key holds the mark itself is not found by the
    // converted query.
    QVERIFY(!query.Next(doc));
    // Update and Delete send it unchanged too.
    wire.Update(coll, J(R"({"k###_###x":1})"), J(R"({"_ID":"marked","done":true})"), false, false);
    QVERIFY(wire.Get(coll, J(R"({"_ID":"marked"})")).member(QStringLiteral("done")).asBool());
    // No document has the literal key any more, so this must delete nothing. Had the key been sent
    // as "k.x", the nested document would be gone and the check below would fail.
    wire.Delete(coll, J(R"({"k###_###x":1})"), false);
    QVERIFY(!wire.Get(coll, J(R"({"_ID":"nested"})")).isNone());
}

void TestMongoWire::regexArrayOnlyInQuery()
{
    QFETCH(int, maxWire);
    MongoPeer peer(maxWire);
    TMongoWireSO wire;
    wire.Open(QStringLiteral("localhost"), peer.Port());
    wire.Insert(coll, J(R"({"_ID":"r","name":"Alpha"})"));
    const JsonValue pattern = J(R"({"name":["###^###","^al","i","###^###"]})");

    QVERIFY(wire.Get(coll, pattern).isNone()); // an array, which no text equals
    TMongoWireSOQuery query(&wire);
    // Here the array is sent as the regular expression ^al with option i, which matches "Alpha"
    // despite the capital letter.
    query.Query(coll, pattern);
    JsonValue doc;
    QVERIFY(query.Next(doc));
    QCOMPARE(doc.member(QStringLiteral("_ID")).asString(), QStringLiteral("r"));
    // A stored document that holds the array is written as an array.
    wire.Insert(coll, J(R"({"_ID":"s","name":["###^###","^al","i","###^###"]})"));
    // Get() compares the array as a value, so it finds "s", which stores the same array, and
    // passes over "r", whose name is text.
    QCOMPARE(wire.Get(coll, pattern).member(QStringLiteral("_ID")).asString(), QStringLiteral("s"));
}

void TestMongoWire::cursorOverSeveralBatches()
{
    QFETCH(int, maxWire);
    // Three documents a batch: the eight below arrive as 3, 3 and 2, so Next() has to fetch more
    // twice.
    MongoPeer peer(maxWire, 3);
    TMongoWireSO wire;
    wire.Open(QStringLiteral("localhost"), peer.Port());
    for (int i = 0; i < 8; ++i)
        wire.Insert(coll, J(QStringLiteral(R"({"_ID":"r%1","group":%2})").arg(i).arg(i % 2)));

    TMongoWireSOQuery query(&wire);
    query.Query(coll, JsonValue(), J(R"({"_ID":1})"));
    // A cursor identifier other than 0 means that the server holds more documents after the first
    // batch.
    QVERIFY(query.CursorID() != 0);
    QStringList seen;
    JsonValue doc;
    while (query.Next(doc))
        seen << doc.member(QStringLiteral("_ID")).asString();
    QCOMPARE(seen.join(u' '), QStringLiteral("r0 r1 r2 r3 r4 r5 r6 r7"));
    // Counts the documents handed out so far over all batches, not just those of the last one.
    QCOMPARE(query.NumberToSkip(), 8);
    // Back to 0 once the server has nothing left; a further Next() then returns false again
    // instead of failing.
    QCOMPARE(query.CursorID(), 0);
    QVERIFY(!query.Next(doc));

    // A second query resets the cursor.
    query.Query(coll, J(R"({"group":1})"));
    int count = 0;
    while (query.Next(doc))
        ++count;
    QCOMPARE(count, 4);
}

void TestMongoWire::documentsRequiredBeforeSending()
{
    TMongoWireSO wire; // not connected: the errors come before anything would be sent
    QCOMPARE(errorOf([&] { wire.Insert(coll, JsonValue()); }),
             QStringLiteral("MongoWire.Insert: SuperObject required"));
    QCOMPARE(errorOf([&] { wire.Update(coll, JsonValue(), JsonValue(), false, false); }),
             QStringLiteral("MongoWire.Update: SuperObject required"));
    // A missing selector is allowed, as it stands for the empty document, so Get() passes that
    // check and stops at the missing connection.
    QCOMPARE(errorOf([&] { wire.Get(coll, JsonValue()); }), QStringLiteral("MongoWire: not connected"));
}

void TestMongoWire::connectionRefused()
{
    // Listening briefly makes the system choose a free port; once it is closed, nobody listens
    // there and the connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // Must be read before close(), after which the server no longer reports a port.
    const quint16 port = closed.serverPort();
    closed.close();
    TMongoWireSO wire;
    QCOMPARE(errorOf([&] { wire.Open(QStringLiteral("127.0.0.1"), port); }),
             QStringLiteral("Connection refused"));
    QVERIFY(!wire.IsOpen());
}

void TestMongoWire::deadServerTimesOut()
{
    // The system accepts connections to a listening socket on its own; nobody ever answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    TMongoWireSO wire;
    // The second value, 300, is the wait for a reply that the error below quotes. It is set before
    // Open() because the handshake is the exchange that gets no answer.
    wire.SetTimeouts(1000, 300);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(errorOf([&] { wire.Open(QStringLiteral("127.0.0.1"), silent.serverPort()); }),
             QStringLiteral("MongoWire: no reply from the server within 300 ms"));
    // A wide margin over the 300 ms, so a slow machine passes while a client that waits without
    // limit does not.
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(!wire.IsOpen());
}

void TestMongoWire::serverHangsUp()
{
    MongoPeer peer(6);
    TMongoWireSO wire;
    wire.Open(QStringLiteral("localhost"), peer.Port());
    // Asked for only after Open(); otherwise the handshake would be the request that is cut off.
    QVERIFY(peer.HangUpNext());
    QCOMPARE(errorOf([&] { wire.Get(coll, JsonValue()); }),
             QStringLiteral("MongoWire: the server closed the connection"));
    QVERIFY(!wire.IsOpen());
    // The same object can be opened again after the failure, and the peer still serves, since it
    // dropped one connection only.
    wire.Open(QStringLiteral("localhost"), peer.Port());
    QVERIFY(wire.Get(coll, JsonValue()).isNone());
}

void TestMongoWire::lyingReplies_data()
{
    QTest::addColumn<int>("maxWire");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error");

    const QByteArray doc = QByteArray::fromHex("0c0000001061000100000000"); // {"a": 1} as int32
    // The document gives its length as 2147483647 although it takes 8 bytes.
    QTest::newRow("document longer than the message")
        << 6 << opReply(QByteArray::fromHex("ffffff7f0a610000"), 1) << "Unexpected end of stream";
    // One document is present and 1000 are announced, so reading the second one meets the end of
    // the message.
    QTest::newRow("more documents than the message holds")
        << 6 << opReply(doc, 1000) << "Unexpected end of stream";
    QTest::newRow("element past the message")
        << 6 << opReply(QByteArray::fromHex("0e00000002610000ffff7f78"), 1) << "Unexpected end of stream";
    // 20 bytes cover the header and 4 of the 20 bytes of fixed fields; a legacy reply needs at
    // least 36.
    QTest::newRow("message shorter than its fields")
        << 6 << opReply(doc, 1, 20) << "MongoWire: a reply declares 20 bytes";
    // The error must name the length at once. Waiting for that many bytes would end in the timeout
    // text of the next row instead.
    QTest::newRow("message far too long")
        << 6 << opReply(doc, 1, 0x7fffffff) << "MongoWire: a reply declares 2147483647 bytes";
    // 48 bytes are sent, 36 before the document and 12 for it. A length of 200 is believable, so
    // the client waits for the rest until its time is up.
    QTest::newRow("message longer than what is sent")
        << 6 << opReply(doc, 1, 200) << "MongoWire: no reply from the server within 500 ms";
    // 36 bytes of header and fixed fields plus the document's 4 length bytes make 40, or 28 in
    // hexadecimal.
    QTest::newRow("error offsets count from the message start")
        << 6 << opReply(QByteArray::fromHex("0800000006610000"), 1)
        << "Unknown BSON element type 06 at offset 00000028";
    QTest::newRow("date-time in a reply")
        << 6 << opReply(QByteArray::fromHex("1000000009640000000000000000000000"), 1)
        << "SuperObject cant contain DateTime!";
    // A section of kind 0 whose document declares 16777215 bytes, with one byte after the length.
    QTest::newRow("section longer than the message")
        << 17 << opMsg(QByteArray(1, '\0') + QByteArray::fromHex("ffffff0001")) << "Unexpected end of stream";
    // The document is {"ok":1.0}, 17 bytes: well formed and reporting success, but without the
    // cursor that a find needs.
    QTest::newRow("command reply without a cursor")
        << 17 << opMsg(QByteArray(1, '\0') + QByteArray::fromHex("11000000016f6b00000000000000f03f00"))
        << "MongoWire: a command reply without a cursor";
    // Built with the writer, since the BSON itself is valid: the batch holds the number 1 where a
    // document belongs.
    QByteArray batchOfNumbers;
    TBsonWriter(batchOfNumbers).WriteDocument(J(R"({"cursor":{"firstBatch":[1],"id":0},"ok":1.0})"));
    QTest::newRow("batch of no documents")
        << 17 << opMsg(QByteArray(1, '\0') + batchOfNumbers) << "MongoWire: a cursor batch holds no document";
}

void TestMongoWire::lyingReplies()
{
    QFETCH(int, maxWire);
    QFETCH(QByteArray, reply);
    QFETCH(QString, error);
    MongoPeer peer(maxWire);
    TMongoWireSO wire;
    wire.Open(QStringLiteral("localhost"), peer.Port());
    // Set after Open(), so the handshake keeps the default times.
    wire.SetTimeouts(2000, 500); // short only for the reply that never ends
    // The prepared reply goes to the next request, which must be the Get() below and not the
    // handshake.
    QVERIFY(peer.AnswerNextWith(reply));
    QCOMPARE(errorOf([&] { wire.Get(coll, JsonValue()); }), error);
}

QTEST_GUILESS_MAIN(TestMongoWire)
#include "test_mongowire.moc"
