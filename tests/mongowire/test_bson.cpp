// BSON writing and reading: every JSON kind and every BSON element type, the object-identifier
// text, the conversion and ordered modes, every reading error with its offset, and the bytes
// cross-checked both ways with pymongo's own BSON (through the peer script).

#include "tests/JsonTestKit.h"
#include "tests/mongowire/MongoPeerKit.h"

#include "mongowire/EMongoException.h"
#include "mongowire/ESOException.h"
#include "mongowire/TBsonReader.h"
#include "mongowire/TBsonWriter.h"

#include <QTest>

namespace {

// Turns one JSON value into BSON bytes for the tests below. With `conversion` left false the
// writer keeps "###_###" in keys and the "###^###" arrays as they are. An exception from the
// writer passes through to the caller, which valuesWithoutBsonFormAreRefused() relies on.
QByteArray written(const JsonValue& doc, bool conversion = false)
{
    QByteArray bytes;
    // The writer is a temporary that fills `bytes` by reference and is gone before the buffer is
    // returned.
    TBsonWriter(bytes).WriteDocument(doc, conversion);
    return bytes;
}

// What reading `bytes` gives: the JSON text, or the error text.
QString readOutcome(const QByteArray& bytes)
{
    // The two exception types are told apart by the "SO: " prefix, so an expected text also fixes
    // which type was thrown: EMongoException for data the reader rejects, ESOException for values
    // the JSON side cannot hold. Any other exception leaves the function and fails the test.
    try {
        return TBsonReader(bytes).ReadDocument(0).toJsonText();
    } catch (const EMongoException& ex) {
        return ex.Message();
    } catch (const ESOException& ex) {
        return QStringLiteral("SO: ") + ex.Message();
    }
}

} // namespace

// Most slots come in pairs: Qt Test calls the slot ending in _data first and then runs its partner
// once for each row. pymongo is the independent judge in the first two pairs; the other tests use
// bytes written by hand or set the writer against the reader.
class TestBson : public QObject
{
    Q_OBJECT

private slots:
    void writtenBsonDecodesInPymongo_data();
    void writtenBsonDecodesInPymongo();
    void pymongoBsonReadsBack_data();
    void pymongoBsonReadsBack();
    void readingErrors_data();
    void readingErrors();
    void orderedModeKeepsTheArrayOrder();
    void valuesWithoutBsonFormAreRefused_data();
    void valuesWithoutBsonFormAreRefused();
    void roundTrip();
    void deepNestingIsRefusedNotRecursed();
    void writingRefusesWhatTheReaderRefuses_data();
    void writingRefusesWhatTheReaderRefuses();
};

void TestBson::writtenBsonDecodesInPymongo_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("conversion");
    // In this notation an integer and a double look different, which plain JSON would hide, so
    // each row fixes the BSON type as well as the value.
    QTest::addColumn<QString>("pymongo"); // canonical extended JSON

    QTest::newRow("integer is 64-bit") << "{\"a\":1}" << false << R"({"a":{"$numberLong":"1"}})";
    // This is -(2^53 + 1), which a double cannot hold: a detour through floating point would give
    // ...992 instead of ...993.
    QTest::newRow("large integer") << "{\"a\":-9007199254740993}" << false
                                   << R"({"a":{"$numberLong":"-9007199254740993"}})";
    QTest::newRow("double") << "{\"a\":1.5}" << false << R"({"a":{"$numberDouble":"1.5"}})";
    QTest::newRow("boolean and null")
        << "{\"t\":true,\"f\":false,\"n\":null}" << false << R"({"t":true,"f":false,"n":null})";
    QTest::newRow("text") << "{\"s\":\"\\u0442\\u0435\\u043a\\u0441\\u0442 \\\"q\\\"\"}" << false
                          << R"({"s":"текст \"q\""})";
    QTest::newRow("nested") << R"({"o":{"p":[1,"x",{"q":2.5}]}})" << false
                            << R"({"o":{"p":[{"$numberLong":"1"},"x",{"q":{"$numberDouble":"2.5"}}]}})";
    // The digits mix upper and lower case; both are taken, and since twelve bytes are stored,
    // pymongo prints them in lower case.
    QTest::newRow("object identifier, either case")
        << R"~({"i":"ObjectID(\"5F0A1B2C3D4E5f6a7b8c9d0e\")"})~" << false
        << R"({"i":{"$oid":"5f0a1b2c3d4e5f6a7b8c9d0e"}})";
    QTest::newRow("object identifier, last two characters not examined")
        << R"~({"i":"ObjectID(\"5f0a1b2c3d4e5f6a7b8c9d0e??"})~" << false
        << R"({"i":{"$oid":"5f0a1b2c3d4e5f6a7b8c9d0e"}})";
    // One digit short, so the text has 35 characters and is written as an ordinary string instead
    // of raising an error.
    QTest::newRow("23 digits stay text") << R"~({"i":"ObjectID(\"5f0a1b2c3d4e5f6a7b8c9d0\")"})~" << false
                                         << R"~({"i":"ObjectID(\"5f0a1b2c3d4e5f6a7b8c9d0\")"})~";
    // The length is right here, but the last digit is "g", so this row tests the digits alone.
    QTest::newRow("not hexadecimal stays text")
        << R"~({"i":"ObjectID(\"5f0a1b2c3d4e5f6a7b8c9d0g\")"})~" << false
        << R"~({"i":"ObjectID(\"5f0a1b2c3d4e5f6a7b8c9d0g\")"})~";
    QTest::newRow("dot mark kept") << R"({"a###_###b":1})" << false << R"({"a###_###b":{"$numberLong":"1"}})";
    // Every mark in a key is replaced, also in nested objects: "c###_###d###_###e" becomes
    // "c.d.e".
    QTest::newRow("dot mark converted")
        << R"({"a###_###b":{"c###_###d###_###e":1}})" << true << R"({"a.b":{"c.d.e":{"$numberLong":"1"}}})";
    QTest::newRow("regular-expression array kept")
        << R"({"r":["###^###","^a","i","###^###"]})" << false << R"({"r":["###^###","^a","i","###^###"]})";
    // The second element is the pattern and the third the options, which may be empty. The array
    // is recognised at any depth shown here: directly under "r" and inside the object "s".
    QTest::newRow("regular-expression array converted")
        << R"({"r":["###^###","^a","i","###^###"],"s":{"t":["###^###","b$","","###^###"]}})" << true
        << R"({"r":{"$regularExpression":{"pattern":"^a","options":"i"}},)"
           R"("s":{"t":{"$regularExpression":{"pattern":"b$","options":""}}}})";
    // Even with conversion on, the marks at both ends are not enough: without the options there
    // are three elements and the array stays an array.
    QTest::newRow("three elements stay an array")
        << R"({"r":["###^###","^a","###^###"]})" << true << R"({"r":["###^###","^a","###^###"]})";
}

void TestBson::writtenBsonDecodesInPymongo()
{
    QFETCH(QString, json);
    QFETCH(bool, conversion);
    QFETCH(QString, pymongo);
    // The peer script works line by line, so the bytes travel as hexadecimal text. The list comes
    // back empty when the script fails or times out.
    const QList<QByteArray> answers =
        MongoPeerKit::Convert(QStringLiteral("decode"), {written(J(json), conversion).toHex()});
    // QCOMPARE leaves the function on failure, so answers[0] below is reached only when there is
    // an answer.
    QCOMPARE(answers.size(), 1);
    // Both sides are parsed and compared as values, so the spacing of pymongo's text does not
    // matter. The raw answer is the failure message.
    QVERIFY2(J(QString::fromUtf8(answers[0])).deepEquals(J(pymongo)), answers[0].constData());
}

void TestBson::pymongoBsonReadsBack_data()
{
    // A Python expression that the peer script evaluates and encodes; the other column is what
    // readOutcome() must return for those bytes, JSON text or error text.
    QTest::addColumn<QByteArray>("python");
    QTest::addColumn<QString>("outcome");

    // pymongo stores a small Python int in 32 bits, a form that the rows above never get from the
    // writer. The second value is the lowest 32-bit integer, which checks the sign extension.
    QTest::newRow("32-bit integer") << QByteArray("{'a': 7, 'b': -2147483648}")
                                    << R"({"a":7,"b":-2147483648})";
    QTest::newRow("64-bit integer") << QByteArray("{'a': Int64(1 << 62)}") << R"({"a":4611686018427387904})";
    QTest::newRow("double, text, boolean, null")
        << QByteArray("{'d': 0.25, 's': 'текст', 't': True, 'n': None}")
        << R"({"d":0.25,"n":null,"s":"\u0442\u0435\u043a\u0441\u0442","t":true})";
    QTest::newRow("nested") << QByteArray("{'o': {'p': [1, {'q': 'x'}]}}") << R"({"o":{"p":[1,{"q":"x"}]}})";
    QTest::newRow("object identifier") << QByteArray("{'i': ObjectId('5F0A1B2C3D4E5F6A7B8C9D0E')}")
                                       << R"~({"i":"ObjectID(\"5f0a1b2c3d4e5f6a7b8c9d0e\")"})~";
    // The bytes are 01 to 10 in hexadecimal. The first three groups are stored with the low byte
    // first, so 01 02 03 04 reads as 04030201, while the last eight bytes keep their order.
    QTest::newRow("GUID") << QByteArray("{'g': Binary(bytes(range(1, 17)), 3)}")
                          << R"({"g":"{04030201-0605-0807-090A-0B0C0D0E0F10}"})";
    // Offset 4 is where the first element begins, directly after the four length bytes of the
    // document.
    QTest::newRow("GUID of another length")
        << QByteArray("{'g': Binary(b'1234', 3)}") << "Unexpected UUID length (4) at offset 00000004";
    QTest::newRow("binary") << QByteArray("{'b': Binary(b'x', 0)}") << "SO: SuperObject cant contain Binary!";
    QTest::newRow("old binary") << QByteArray("{'b': Binary(b'x', 2)}")
                                << "SO: SuperObject cant contain Binary!";
    QTest::newRow("encrypted") << QByteArray("{'b': Binary(b'x', 6)}")
                               << "SO: SuperObject cant contain Binary!";
    QTest::newRow("function") << QByteArray("{'b': Binary(b'x', 1)}") << "Not Implemented";
    QTest::newRow("MD5") << QByteArray("{'b': Binary(b'x' * 16, 5)}") << "Not Implemented";
    // The offset is that of the failing element: 4 length bytes plus 7 for "a" (type, key with its
    // zero, 32-bit value) make 11, written 0000000B.
    QTest::newRow("UUID subtype") << QByteArray("{'a': 1, 'b': Binary(b'x' * 16, 4)}")
                                  << "Unknown BSON binary type 04 at offset 0000000B";
    // Types are reported in hexadecimal, so subtype 128 appears as 80.
    QTest::newRow("user subtype") << QByteArray("{'b': Binary(b'x', 128)}")
                                  << "Unknown BSON binary type 80 at offset 00000004";
    QTest::newRow("date-time") << QByteArray("{'d': datetime.datetime(2020, 1, 2)}")
                               << "SO: SuperObject cant contain DateTime!";
    QTest::newRow("regular expression")
        << QByteArray("{'r': Regex('^a', 'i')}") << "SO: SuperObject cant contain RegEx!";
    QTest::newRow("code") << QByteArray("{'c': Code('f()')}")
                          << "SO: SuperObject cant contain JavaScriptCode!";
    QTest::newRow("code with scope") << QByteArray("{'c': Code('f()', {'x': 1})}") << "Not Implemented";
    QTest::newRow("timestamp") << QByteArray("{'t': Timestamp(1, 2)}")
                               << "SO: SuperObject cant contain Timestamp!";
    QTest::newRow("decimal") << QByteArray("{'x': 1, 'd': Decimal128('1.5')}")
                             << "Unknown BSON element type 13 at offset 0000000B";
    QTest::newRow("min key") << QByteArray("{'k': MinKey()}")
                             << "Unknown BSON element type FF at offset 00000004";
    QTest::newRow("max key") << QByteArray("{'k': MaxKey()}")
                             << "Unknown BSON element type 7F at offset 00000004";
    // Offsets count from the start of the outermost document: 4 length bytes, 3 for the type and
    // key of "x", and 4 for the inner length give 11, or 0B.
    QTest::newRow("nested element offset")
        << QByteArray("{'x': {'k': MinKey()}}") << "Unknown BSON element type FF at offset 0000000B";
}

void TestBson::pymongoBsonReadsBack()
{
    QFETCH(QByteArray, python);
    QFETCH(QString, outcome);
    const QList<QByteArray> answers = MongoPeerKit::Convert(QStringLiteral("encode"), {python});
    QCOMPARE(answers.size(), 1);
    QCOMPARE(readOutcome(QByteArray::fromHex(answers[0])), outcome);
}

void TestBson::readingErrors_data()
{
    // Documents built by hand, since pymongo would not encode such faults. Each begins with its
    // length as four bytes, low byte first, and ends with a zero byte.
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("error");

    // The length says 13, but the closing zero comes at byte 9: 4 for the length, 4 for the
    // boolean element and 1 for the end.
    QTest::newRow("end before the declared length")
        << QByteArray("0d0000000861000100") << "Less BSON data than declared";
    // The same nine bytes with a declared length of 8.
    QTest::newRow("elements past the declared length")
        << QByteArray("080000000861000100") << "More BSON data than declared";
    // The array declares 8 bytes but takes 12: 4 for its length, 7 for the integer and 1 for the
    // end. The outer length of 20 is right, so only the inner check can report it.
    QTest::newRow("array past its length") << QByteArray("1400000004610008000000103000010000000000")
                                           << "More BSON array data than declared at offset 00000004";
    // The lengths agree here; the first element is named "1" where an array must begin with "0".
    QTest::newRow("array index out of order")
        << QByteArray("140000000461000c000000103100010000000000") << "Invalid BSON array index 1";
    // A string's length includes its closing zero. Length 2 covers "x" and "y", so the last
    // counted byte is "y" and not zero.
    QTest::newRow("string not terminated") << QByteArray("0e000000026100020000007879") + "00"
                                           << "BSON string incorrectly terminated at offset 00000004";
    // Because the closing zero is counted, the smallest valid length is 1; 0 leaves no byte that
    // could be the terminator.
    QTest::newRow("string of length 0")
        << QByteArray("0c0000000261000000000000") << "BSON string incorrectly terminated at offset 00000004";
    QTest::newRow("data ends inside the document")
        << QByteArray("10000000086100") << "Unexpected end of stream";
    QTest::newRow("data ends inside a key") << QByteArray("1000000008616263") << "Unexpected end of stream";
    // The four length bytes 00 ff ff 7f make 2147483392, while three bytes follow.
    QTest::newRow("string longer than the data")
        << QByteArray("0e00000002610000ffff7f780000") << "Unexpected end of stream";
    // The embedded document declares 127 bytes, but only 10 are left from its length field to the
    // end of the data.
    QTest::newRow("embedded document longer than the data")
        << QByteArray("100000000378007f000000106100010000") << "Unexpected end of stream";
    QTest::newRow("binary longer than the data")
        << QByteArray("0e000000056200ffffff7f0378") << "Unexpected end of stream";
    // The length is read as signed: f0 ff ff ff is -16, and the five bytes present are more than
    // that.
    QTest::newRow("negative length") << QByteArray("f0ffffff00") << "More BSON data than declared";
    QTest::newRow("undefined") << QByteArray("0800000006610000")
                               << "Unknown BSON element type 06 at offset 00000004";
    QTest::newRow("database pointer") << QByteArray("1a0000000c610002000000780000000000000000000000000000")
                                      << "Unknown BSON element type 0C at offset 00000004";
    QTest::newRow("nested unknown type") << QByteArray("10000000037800080000000661000000")
                                         << "Unknown BSON element type 06 at offset 0000000B";
    // From here on the rows are accepted input, so the `error` column holds the JSON text that
    // readOutcome() returns instead.
    QTest::newRow("null reads as null") << QByteArray("080000000a610000") << R"({"a":null})";
    QTest::newRow("any non-zero boolean is true") << QByteArray("090000000861007f00") << R"({"a":true})";
    QTest::newRow("symbol reads as text") << QByteArray("0e0000000e6100020000007800"
                                                        "00")
                                          << R"({"a":"x"})";
}

void TestBson::readingErrors()
{
    QFETCH(QByteArray, hex);
    QFETCH(QString, error);
    QCOMPARE(readOutcome(QByteArray::fromHex(hex)), error);
}

void TestBson::orderedModeKeepsTheArrayOrder()
{
    QByteArray bytes;
    // Each one-member object of the array becomes an element of a single document, so the caller
    // decides the order: "z" stays ahead of "a".
    TBsonWriter(bytes).WriteOrderedDocument(J(R"([{"z":true},{"a":null}])"));
    // Traced: length 12, then 08 "z" 01 (4 bytes), 0a "a" (3 bytes) and the closing zero, which
    // with the 4 length bytes makes 12.
    QCOMPARE(bytes.toHex(), QByteArray("0c000000087a00010a610000"));
    QByteArray empty;
    // The smallest document: its length, 5, and the closing zero.
    TBsonWriter(empty).WriteEmptyDocument();
    QCOMPARE(empty.toHex(), QByteArray("0500000000"));
}

void TestBson::valuesWithoutBsonFormAreRefused_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("error");
    // WriteDocument() takes an object only; an array at the top has to go through
    // WriteOrderedDocument().
    QTest::newRow("array at the top") << "[1]"
                                      << "Invalid SuperObject type array";
    QTest::newRow("text at the top") << "\"x\""
                                     << "Invalid SuperObject type string";
    // A zero would end the key early and let the rest pass for elements of its own.
    QTest::newRow("zero in a key") << R"({"a\u0000b":1})"
                                   << R"(A BSON name or pattern cannot hold a zero character: "a b")";
}

void TestBson::valuesWithoutBsonFormAreRefused()
{
    QFETCH(QString, json);
    QFETCH(QString, error);
    try {
        written(J(json));
        // Reached only when the writer raised nothing, which would mean the value was accepted.
        QFAIL("written");
    } catch (const ESOException& ex) {
        QCOMPARE(ex.Message(), error);
    }
}

void TestBson::roundTrip()
{
    const JsonValue doc = J(R"({"_ID":"x","Value":{"a":[1,2.5,"t",null,true,{"b":[]}],"e":{}},"Cntr":3,)"
                            R"~("i":"ObjectID(\"000102030405060708090a0b\")"})~");
    qsizetype end = 0;
    // The four extra bytes show that the reader stops at the document's own end and leaves what
    // follows alone.
    const QByteArray bytes = written(doc) + "tail";
    QVERIFY(TBsonReader(bytes).ReadDocument(0, &end).deepEquals(doc));
    // `end` is the position just after the document, which is where a reader of several documents
    // in a row would continue.
    QCOMPARE(end, bytes.size() - 4);
}

void TestBson::deepNestingIsRefusedNotRecursed()
{
    QByteArray bytes;
    const int depth = 5000;
    // Each step adds 7 bytes: a zero length, the type of an embedded document and the key "x".
    for (int i = 0; i < depth; ++i)
        bytes += QByteArray::fromHex("00000000037800"); // lengths are not checked before the depth
    // Five zeros give the innermost document its length and end, and one more closes each of the
    // 5000 around it. The data therefore never runs out, and depth is what stops the reader.
    bytes += QByteArray(depth + 5, '\0');
    // No "SO: " prefix is expected, so the refusal has to be an EMongoException.
    QVERIFY(readOutcome(bytes).startsWith(QStringLiteral("BSON documents nested too deeply")));
}

void TestBson::writingRefusesWhatTheReaderRefuses_data()
{
    QTest::addColumn<bool>("arrays");
    QTest::addColumn<int>("levels"); // nested below the outermost document
    QTest::addColumn<bool>("written");
    QTest::newRow("objects at the limit") << false << TBsonReader::MaxDepth << true;
    QTest::newRow("objects one beyond") << false << TBsonReader::MaxDepth + 1 << false;
    // Arrays count towards the same limit as objects.
    QTest::newRow("arrays at the limit") << true << TBsonReader::MaxDepth << true;
    QTest::newRow("arrays far beyond") << true << 1000 << false;
}

void TestBson::writingRefusesWhatTheReaderRefuses()
{
    QFETCH(bool, arrays);
    QFETCH(int, levels);
    // This name hides the helper written() inside the function, so the writer is called directly
    // below.
    QFETCH(bool, written);
    JsonValue value = JsonValue::makeInt(1);
    // The value is wrapped from the inside out. With two levels of objects, 1 becomes
    // {"n":{"n":1}}, and `doc` below adds the outermost document, which `levels` does not count.
    for (int i = 0; i < levels; ++i) {
        JsonValue outer = arrays ? JsonValue::makeArray() : JsonValue::makeObject();
        if (arrays)
            outer.append(value);
        else
            outer.setMember(QStringLiteral("n"), value);
        value = outer;
    }
    JsonValue doc = JsonValue::makeObject();
    doc.setMember(QStringLiteral("n"), value);
    QByteArray bytes;
    try {
        TBsonWriter(bytes).WriteDocument(doc);
        QVERIFY(written);
        // Reading back at the limit shows that the reader accepts the deepest document the writer
        // lets through. A reader error here is an EMongoException, which the handler does not
        // catch, so the test fails.
        QVERIFY(TBsonReader(bytes).ReadDocument(0).deepEquals(doc));
    } catch (const ESOException& ex) {
        // A refusal is right only for the rows beyond the limit.
        QVERIFY2(!written, qPrintable(ex.Message()));
        QVERIFY2(ex.Message().startsWith(QStringLiteral("BSON documents nest at most 256 levels deep")),
                 qPrintable(ex.Message()));
    }
}

// Provides main() with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestBson)
#include "test_bson.moc"
