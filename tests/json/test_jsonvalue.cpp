// JsonValue: typed reading with conversions, dotted paths, deep copies, deep equality, reference
// semantics and the database text form.

#include "tests/JsonTestKit.h"
#include "json/JsonStringText.h"
#include "json/JsonValue.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Exercises JsonValue as a handle to a shared node: reading it as other types, walking and
// changing it by dotted paths, copying and comparing it, and turning it into text and back. Most
// expectations are written as compact JSON text, which works because members come out in a fixed
// order by name. The text cases run in both directions, so that whatever the writer produces must
// be read again as an equal value, down to lone surrogates and the bits of a double. The cases
// share no state.
class TestJsonValue : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
    void readPaths_data();
    void readPaths();
    void writePaths();
    void deepCopyIsIndependent();
    void deepEquality_data();
    void deepEquality();
    void referenceSemantics();
    void parseKeepsNumberKinds();
    void parseMemberNames();
    void largeDocumentRoundTrips();
    void dbText_data();
    void dbText();
    void dbTextEscapes();
    void readableStringText();
    void everyWrittenStringReadsBack_data();
    void everyWrittenStringReadsBack();
    void doublesInPlainDecimals_data();
    void doublesInPlainDecimals();
};

// Each row gives one JSON text and the result of all four conversions, none of which fails: where
// a value has no sensible reading, the result is false, 0, 0.0 or an empty string.
void TestJsonValue::conversions_data()
{
    QTest::addColumn<QByteArray>("json"); // empty: a none value
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<qint64>("asInt");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<QString>("asString");

    QTest::newRow("empty string") << QByteArray("\"\"") << false << qint64(0) << 0.0 << QString();
    QTest::newRow("text") << QByteArray("\"abc\"") << true << qint64(0) << 0.0 << QStringLiteral("abc");
    QTest::newRow("integer text") << QByteArray("\"42\"") << true << qint64(42) << 42.0
                                  << QStringLiteral("42");
    QTest::newRow("negative integer text")
        << QByteArray("\"-7\"") << true << qint64(-7) << -7.0 << QStringLiteral("-7");
    // Text is read as an integer only if it is one: "2.5" gives 0, while the number 2.5 further
    // down is rounded to 2.
    QTest::newRow("decimal text") << QByteArray("\"2.5\"") << true << qint64(0) << 2.5
                                  << QStringLiteral("2.5");
    QTest::newRow("integer 0") << QByteArray("0") << false << qint64(0) << 0.0 << QStringLiteral("0");
    QTest::newRow("integer 5") << QByteArray("5") << true << qint64(5) << 5.0 << QStringLiteral("5");
    // This is 2 to the power of 53 plus 1, which a double can't hold. The integer and the text
    // stay exact, and asDouble() gives the neighbour ending in 2.
    QTest::newRow("large integer") << QByteArray("9007199254740993") << true << qint64(9007199254740993LL)
                                   << 9007199254740992.0 << QStringLiteral("9007199254740993");
    // The text keeps ".0", so a double can still be told from the integer 0.
    QTest::newRow("double 0.0") << QByteArray("0.0") << false << qint64(0) << 0.0 << QStringLiteral("0.0");
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding halves away from
    // zero would give 3 for this row.
    QTest::newRow("double 2.5 halves to even")
        << QByteArray("2.5") << true << qint64(2) << 2.5 << QStringLiteral("2.5");
    QTest::newRow("double 3.5 halves to even")
        << QByteArray("3.5") << true << qint64(4) << 3.5 << QStringLiteral("3.5");
    QTest::newRow("double -2.5 halves to even")
        << QByteArray("-2.5") << true << qint64(-2) << -2.5 << QStringLiteral("-2.5");
    QTest::newRow("double 2.6") << QByteArray("2.6") << true << qint64(3) << 2.6 << QStringLiteral("2.6");
    QTest::newRow("true") << QByteArray("true") << true << qint64(1) << 1.0 << QStringLiteral("true");
    QTest::newRow("false") << QByteArray("false") << false << qint64(0) << 0.0 << QStringLiteral("false");
    QTest::newRow("null") << QByteArray("null") << false << qint64(0) << 0.0 << QStringLiteral("null");
    // Containers count as true even when empty, unlike the empty string.
    QTest::newRow("empty object") << QByteArray("{}") << true << qint64(0) << 0.0 << QStringLiteral("{}");
    // A container's string is its JSON text, with the names sorted and the slash written as \/.
    QTest::newRow("object") << QByteArray("{\"b\":1,\"a\":\"x/y\"}") << true << qint64(0) << 0.0
                            << QStringLiteral("{\"a\":\"x\\/y\",\"b\":1}");
    QTest::newRow("array") << QByteArray("[1,2]") << true << qint64(0) << 0.0 << QStringLiteral("[1,2]");
    // The empty text makes conversions() use a default-constructed value. Its string is empty,
    // whereas that of null is "null".
    QTest::newRow("none") << QByteArray() << false << qint64(0) << 0.0 << QString();
}

void TestJsonValue::conversions()
{
    QFETCH(QByteArray, json);
    const JsonValue value = json.isEmpty() ? JsonValue() : J(json.constData());
    // QTEST compares with the column of that name in the current row, so these columns need no
    // QFETCH.
    QTEST(value.asBool(), "asBool");
    QTEST(value.asInt(), "asInt");
    QTEST(value.asDouble(), "asDouble");
    QTEST(value.asString(), "asString");
}

void TestJsonValue::readPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // the JSON text; empty for none
    QTest::newRow("empty path is the value")
        << QString() << QStringLiteral("{\"A\":{\"B\":{\"C\":3},\"D\":[1]}}");
    QTest::newRow("one step") << QStringLiteral("A.D") << QStringLiteral("[1]");
    QTest::newRow("three steps") << QStringLiteral("A.B.C") << QStringLiteral("3");
    QTest::newRow("missing last step") << QStringLiteral("A.B.X") << QString();
    QTest::newRow("missing middle step") << QStringLiteral("A.X.C") << QString();
    // A.B.C is the number 3, so a further step finds nothing and gives none instead of failing.
    QTest::newRow("through a non-object") << QStringLiteral("A.B.C.D") << QString();
}

void TestJsonValue::readPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const JsonValue root = J(QStringLiteral("{\"A\":{\"B\":{\"C\":3},\"D\":[1]}}"));
    const JsonValue found = root.at(path);
    // None is turned into an empty string, which can't be mistaken for a value because no JSON
    // text is empty.
    QCOMPARE(found.isNone() ? QString() : found.toJsonText(), expected);
}

void TestJsonValue::writePaths()
{
    JsonValue root = J(QStringLiteral("{\"A\":{\"B\":1},\"S\":\"text\"}"));
    root.setAt(QStringLiteral("A.C.D"), JsonValue::makeInt(2));   // creates C on the way
    root.setAt(QStringLiteral("S.T"), JsonValue::makeBool(true)); // replaces the string by an object
    root.setAt(QStringLiteral("A.B"), JsonValue::makeString(QStringLiteral("b")));
    QCOMPARE(root.toJsonText(), QStringLiteral("{\"A\":{\"B\":\"b\",\"C\":{\"D\":2}},\"S\":{\"T\":true}}"));

    // The result tells whether something was removed: the first call finds D, the second no longer
    // does, and a path whose first step is missing gives false without creating X.
    QVERIFY(root.removeAt(QStringLiteral("A.C.D")));
    QVERIFY(!root.removeAt(QStringLiteral("A.C.D")));
    QVERIFY(!root.removeAt(QStringLiteral("X.Y")));
    // Removing D leaves its parent C behind as an empty object.
    QCOMPARE(root.toJsonText(), QStringLiteral("{\"A\":{\"B\":\"b\",\"C\":{}},\"S\":{\"T\":true}}"));

    // A path written into a non-object changes nothing.
    JsonValue array = JsonValue::makeArray();
    // A non-object is replaced by an object when it lies inside the path, as S was above, but not
    // when it is the value setAt() is called on.
    array.setAt(QStringLiteral("A"), JsonValue::makeInt(1));
    QCOMPARE(array.toJsonText(), QStringLiteral("[]"));
}

void TestJsonValue::deepCopyIsIndependent()
{
    JsonValue original = J(QStringLiteral("{\"a\":{\"list\":[1,{\"x\":\"y\"}]},\"n\":1.5}"));
    JsonValue copy = original.deepCopy();
    QVERIFY(copy.deepEquals(original));

    // at() and item() return handles to the nodes inside the copy, so the change lands in the copy
    // itself, two containers deep. A shallow copy would share the list and change the original
    // too.
    copy.at(QStringLiteral("a.list"))
        .item(1)
        .setMember(QStringLiteral("x"), JsonValue::makeString(QStringLiteral("z")));
    copy.at(QStringLiteral("a.list")).append(JsonValue::makeNull());
    QCOMPARE(original.toJsonText(), QStringLiteral("{\"a\":{\"list\":[1,{\"x\":\"y\"}]},\"n\":1.5}"));

    // The other direction: a change to the original must not show in the copy, where n stays 1.5.
    original.setMember(QStringLiteral("n"), JsonValue::makeInt(2));
    QCOMPARE(copy.toJsonText(), QStringLiteral("{\"a\":{\"list\":[1,{\"x\":\"z\"},null]},\"n\":1.5}"));
}

void TestJsonValue::deepEquality_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("member order") << QByteArray(R"({"a":1,"b":{"c":[1,"x"],"d":null}})")
                                  << QByteArray(R"({"b":{"d":null,"c":[1,"x"]},"a":1})") << true;
    QTest::newRow("item order") << QByteArray("[1,2]") << QByteArray("[2,1]") << false;
    QTest::newRow("extra member") << QByteArray(R"({"a":1})") << QByteArray(R"({"a":1,"b":1})") << false;
    // Equal member counts are not enough; the names have to be looked up as well.
    QTest::newRow("same count, other name") << QByteArray(R"({"a":1})") << QByteArray(R"({"b":1})") << false;
    QTest::newRow("nested value differs")
        << QByteArray(R"({"a":{"b":[true]}})") << QByteArray(R"({"a":{"b":[false]}})") << false;
    // Numbers are compared by value, not by kind, so 1 equals 1.0. A number and a string with the
    // same digits stay different, as the next row shows.
    QTest::newRow("integer and double of one value") << QByteArray("[1]") << QByteArray("[1.0]") << true;
    QTest::newRow("number and its text") << QByteArray("1") << QByteArray("\"1\"") << false;
    QTest::newRow("null and false") << QByteArray("null") << QByteArray("false") << false;
    QTest::newRow("empty object and array") << QByteArray("{}") << QByteArray("[]") << false;
}

void TestJsonValue::deepEquality()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    // Compared both ways round, since a check that goes through the members of one side alone
    // would miss an extra member on the other.
    QCOMPARE(J(a.constData()).deepEquals(J(b.constData())), equal);
    QCOMPARE(J(b.constData()).deepEquals(J(a.constData())), equal);
}

void TestJsonValue::referenceSemantics()
{
    JsonValue parent = JsonValue::makeObject();
    JsonValue child = JsonValue::makeObject();
    // The child is put in while still empty. The member v added afterwards shows up in the parent
    // only because both handles refer to one node.
    parent.setMember(QStringLiteral("child"), child);
    child.setMember(QStringLiteral("v"), JsonValue::makeInt(1));
    QCOMPARE(parent.toJsonText(), QStringLiteral("{\"child\":{\"v\":1}}"));

    // A handle read back from the parent is the same node, and so is a copy of a handle.
    JsonValue again = parent.member(QStringLiteral("child"));
    QVERIFY(again.isSameNode(child));
    JsonValue handle = again;
    handle.setMember(QStringLiteral("w"), JsonValue::makeNull());
    QCOMPARE(child.toJsonText(), QStringLiteral("{\"v\":1,\"w\":null}"));

    // One node in two places shows a change in both.
    JsonValue list = JsonValue::makeArray();
    // Appending does not copy, so the list holds the same node twice and one removeMember()
    // changes both items.
    list.append(child);
    list.append(child);
    child.removeMember(QStringLiteral("v"));
    QCOMPARE(list.toJsonText(), QStringLiteral("[{\"w\":null},{\"w\":null}]"));

    // The parent keeps its member alive after every other handle is gone.
    child = JsonValue();
    again = JsonValue();
    handle = JsonValue();
    list = JsonValue();
    QCOMPARE(parent.at(QStringLiteral("child")).toJsonText(), QStringLiteral("{\"w\":null}"));
}

void TestJsonValue::parseKeepsNumberKinds()
{
    // A decimal point or an exponent makes a double, so 1.0 and 1e2 are doubles. -0 has neither
    // and is an integer, which loses its sign and is written as 0.
    const JsonValue value = J(QStringLiteral("[1, 1.0, -0, 1e2, 9223372036854775807, 18446744073709551615]"));
    QVERIFY(value.item(0).isInt());
    QVERIFY(value.item(1).isDouble());
    QVERIFY(value.item(2).isInt());
    QVERIFY(value.item(3).isDouble());
    QCOMPARE(value.item(4).asInt(), std::numeric_limits<qint64>::max());
    QVERIFY(value.item(5).isDouble()); // beyond 64-bit signed integers
    // The last number, 2 to the power of 64 minus 1, rounds to the nearest double. It is written
    // with the shortest digits that identify this double, 18446744073709552, and filled up with
    // zeros.
    QCOMPARE(value.toJsonText(),
             QStringLiteral("[1,1.0,0,100.0,9223372036854775807,18446744073709552000.0]"));

    QString error;
    // Text after a complete value makes the whole input invalid; the object before it is not
    // returned.
    QVERIFY(JsonValue::parse(QByteArray("{\"a\":1} x"), &error).isNone());
    QVERIFY(!error.isEmpty());

    // Beyond the range of a double: too small reads as zero, too large is refused (an infinite value
    // would be written back as null).
    QCOMPARE(J("[1e-400, -1e-400]").toJsonText(), QStringLiteral("[0.0,-0.0]"));
    // The last text has an exponent below 308, but its ten digits make it about 1.2e309, so the
    // exponent alone does not decide.
    for (const char* huge : {"1e400", "[-1e+9999]", "1234567890e300"})
        QVERIFY2(JsonValue::parse(QByteArray(huge)).isNone(), huge);
}

void TestJsonValue::parseMemberNames()
{
    // Names out of order, a repeated name (the last value counts), and the same short texts many times.
    const JsonValue value = J(R"({"b": "x", "a": {"b": "x", "c": "x"}, "b": "y", "_": [true, true, 1, 1]})");
    // The repeated b comes out once, with "y". The b inside a is a separate member and keeps "x".
    QCOMPARE(value.toJsonText(),
             QStringLiteral("{\"_\":[true,true,1,1],\"a\":{\"b\":\"x\",\"c\":\"x\"},\"b\":\"y\"}"));
    // The order follows the character codes: "_" is 0x5F and comes before "a", 0x61.
    QCOMPARE(value.memberNames(),
             QStringList({QStringLiteral("_"), QStringLiteral("a"), QStringLiteral("b")}));
}

void TestJsonValue::largeDocumentRoundTrips()
{
    // Many records with the same names and many equal values, as a settings database holds them.
    JsonValue document = JsonValue::makeObject();
    for (int i = 0; i < 2000; ++i) {
        // Parsed anew in each round, because setMember() stores the handle: one shared record
        // would end up as the same node under all 2000 names.
        JsonValue record =
            J(R"({"AspectRatio": "16:9", "EDebug": false, "Rotate": 0, "List": [1, "x"], "Sub": {}})");
        record.setMember(QStringLiteral("OutputDir"),
                         JsonValue::makeString(QStringLiteral("C:\\out\\%1\\").arg(i)));
        record.setMember(QStringLiteral("BitRate"), JsonValue::makeInt(5000 + i));
        document.setMember(QStringLiteral("R%1").arg(i), record);
    }
    const QByteArray text = document.toDbText();
    // Guards the purpose of the test: with a shorter text it would no longer be a large document.
    QVERIFY(text.size() > 100000);
    JsonValue read = JsonValue::parse(text);
    QVERIFY(read.deepEquals(document));

    // Records read from one text are still independent of each other.
    read.at(QStringLiteral("R1.List")).append(JsonValue::makeNull());
    read.at(QStringLiteral("R1.Sub")).setMember(QStringLiteral("k"), JsonValue::makeInt(1));
    read.member(QStringLiteral("R1"))
        .setMember(QStringLiteral("AspectRatio"), JsonValue::makeString(QStringLiteral("4:3")));
    // R1 and R2 were written with equal lists, objects and strings. If the parser shared a node
    // between equal parts, the changes made to R1 would show here.
    QCOMPARE(read.at(QStringLiteral("R2.List")).toJsonText(), QStringLiteral("[1,\"x\"]"));
    QCOMPARE(read.at(QStringLiteral("R2.Sub")).toJsonText(), QStringLiteral("{}"));
    QCOMPARE(read.at(QStringLiteral("R2.AspectRatio")).asString(), QStringLiteral("16:9"));
    QCOMPARE(read.at(QStringLiteral("R1.AspectRatio")).asString(), QStringLiteral("4:3"));
}

void TestJsonValue::dbText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}");
    QTest::newRow("empty array") << QByteArray("[]") << QByteArray("[]");
    QTest::newRow("scalar") << QByteArray("-12") << QByteArray("-12");
    // Capital letters come first, then "_", then small letters (0x42, 0x5F, 0x61). Lines end in
    // \r\n, and each level is indented by one space.
    QTest::newRow("members in ordinal name order")
        << QByteArray(R"({"b":true,"B":null,"a":1.5,"_":"x"})")
        << QByteArray("{\r\n \"B\": null,\r\n \"_\": \"x\",\r\n \"a\": 1.5,\r\n \"b\": true\r\n}");
    // Objects and arrays are laid out differently: an object puts each member and its closing
    // brace on a line of their own, while an array breaks once after "[", separates its items by
    // bare commas and closes right after the last one. Empty containers stay on one line.
    QTest::newRow("nested containers")
        << QByteArray(R"({"a":[1,2,{"k":[]}],"o":{"p":{}}})")
        << QByteArray(
               "{\r\n \"a\": [\r\n  1,2,{\r\n   \"k\": []\r\n  }],\r\n \"o\": {\r\n  \"p\": {}\r\n }\r\n}");
    QTest::newRow("array of arrays") << QByteArray("[[1],[]]") << QByteArray("[\r\n [\r\n  1],[]]");
}

void TestJsonValue::dbText()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    const JsonValue value = J(json.constData());
    QCOMPARE(value.toDbText(), expected);
    QVERIFY(JsonValue::parse(value.toDbText()).deepEquals(value));
}

void TestJsonValue::dbTextEscapes()
{
    JsonValue value = JsonValue::makeObject();
    // Covers the short escapes, two other control characters, the slash, 0x7F and characters of
    // one and of two UTF-16 units.
    const QString text = QStringLiteral("\b\t\n\f\r\"\\/ ~\x7f\x01\x1f") + QChar(0xE9) + QChar(0x416) +
                         QString::fromUtf8("\xF0\x9F\x98\x80");
    value.setMember(QStringLiteral("k\xE9y"), JsonValue::makeString(text));
    const QByteArray expected =
        "{\r\n \"k\\u00e9y\": \"\\b\\t\\n\\f\\r\\\"\\\\\\/ ~\x7f\\u0001\\u001f\\u00e9\\u0416"
        "\\ud83d\\ude00\"\r\n}";
    QCOMPARE(value.toDbText(), expected);
    QCOMPARE(JsonValue::parse(expected).member(QStringLiteral("k\xE9y")).asString(), text);
}

// The readable form escapes what JSON needs and keeps every other character, and reads back.
void TestJsonValue::readableStringText()
{
    const QString text =
        QStringLiteral("\b\t\n\f\r\"\\/ ~\x7f\x01\x1f") + QChar(0xE9) + QString::fromUtf8("\xF0\x9F\x98\x80");
    // Compared with the database form, the slash has no backslash, and the accented letter and the
    // last character stay unescaped.
    const QString expected = QStringLiteral("\"\\b\\t\\n\\f\\r\\\"\\\\/ ~\x7f\\u0001\\u001f") + QChar(0xE9) +
                             QString::fromUtf8("\xF0\x9F\x98\x80") + u'"';
    QCOMPARE(JsonStringText(text, JsonEscaping::Readable), expected);
    QCOMPARE(JsonValue::parse(expected).asString(), text);
    // The Ascii form has to match what the database writer gives for a lone string, so the two
    // can't drift apart.
    QCOMPARE(JsonStringText(text, JsonEscaping::Ascii).toLatin1(), JsonValue::makeString(text).toDbText());
}

void TestJsonValue::everyWrittenStringReadsBack_data()
{
    // The writer escapes each UTF-16 code unit on its own, so any sequence of units can be written,
    // surrogates without their partner among them.
    QTest::addColumn<QString>("text");
    // Filled completely by the loop, which is why it may start uninitialized. The counter is an
    // int because a 16-bit one would wrap to 0 and never reach 0x10000.
    QString all(0x10000, Qt::Uninitialized);
    for (int unit = 0; unit < 0x10000; ++unit)
        all[unit] = QChar(char16_t(unit));
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    // Includes the zero character and all surrogates. Just one valid pair forms in this order,
    // where 0xDBFF is followed by 0xDC00.
    QTest::newRow("every code unit in order") << all;
    QTest::newRow("high surrogate then a letter") << QString(high) + u'x';
    QTest::newRow("high surrogate at the end") << QStringLiteral("ab") + high;
    QTest::newRow("low surrogate first") << QString(low) + u'b';
    QTest::newRow("pair in reverse order") << QString(low) + high;
    // The first unit has no partner and the other two belong together, so the reader must not give
    // up on the pair after the lone one.
    QTest::newRow("two high surrogates then a pair") << QString(high) + high + low;
}

void TestJsonValue::everyWrittenStringReadsBack()
{
    QFETCH(QString, text);
    JsonValue object = JsonValue::makeObject();
    // The text serves as both name and value, so the escaping of names is tested along with that
    // of strings.
    object.setMember(text, JsonValue::makeString(text));
    object.setMember(QStringLiteral("list"), JsonValue::makeArray());
    // member() returns a handle to the stored array, so the append reaches the object.
    object.member(QStringLiteral("list")).append(JsonValue::makeString(text));

    QStringList names{text, QStringLiteral("list")};
    names.sort(); // ordinal order of the code units
    const QByteArray written = object.toDbText();
    // With pure ASCII output no encoding can damage the text. For the compact form below,
    // toLatin1() would turn anything beyond Latin-1 into other characters and the comparison would
    // fail.
    QVERIFY(std::all_of(written.begin(), written.end(), [](char c) { return uchar(c) < 128; }));
    for (const QByteArray& form : {written, object.toJsonText().toLatin1()}) {
        QString error;
        const JsonValue read = JsonValue::parse(form, &error);
        QVERIFY2(!read.isNone(), qPrintable(error));
        QCOMPARE(read.memberNames(), names);
        QCOMPARE(read.member(text).asString(), text);
        QCOMPARE(read.at(QStringLiteral("list")).item(0).asString(), text);
    }
}

// The written column is the exact text expected, the exponent column another spelling that must
// parse to the same double.
void TestJsonValue::doublesInPlainDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("written");      // empty: only that it reads back
    QTest::addColumn<QByteArray>("exponentForm"); // also reads as the same double

    const double tiny = std::numeric_limits<double>::denorm_min();
    const double huge = std::numeric_limits<double>::max();
    QTest::newRow("0.0001") << 0.0001 << QByteArray("0.0001") << QByteArray("1e-04");
    QTest::newRow("1e20") << 1e20 << QByteArray("100000000000000000000.0") << QByteArray("1e+20");
    QTest::newRow("1.5e-7") << 1.5e-7 << QByteArray("0.00000015") << QByteArray("1.5E-7");
    QTest::newRow("whole") << 1.0 << QByteArray("1.0") << QByteArray("1e0");
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0.0") << QByteArray("-0e5");
    QTest::newRow("one tenth") << 0.1 << QByteArray("0.1") << QByteArray("1e-1");
    QTest::newRow("a third") << 1.0 / 3 << QByteArray("0.3333333333333333")
                             << QByteArray("3.333333333333333e-1");
    // The 17 digits are the shortest that identify this double; the places after them are filled
    // with zeros instead of its exact decimal digits.
    QTest::newRow("shortest of 17 digits") << 1.2345678901234568e20 << QByteArray("123456789012345680000.0")
                                           << QByteArray("1.2345678901234568e20");
    // The extreme values have plain forms of more than 300 digits, so their text is not spelled
    // out and only the round trip is checked.
    QTest::newRow("smallest subnormal") << tiny << QByteArray() << QByteArray("5e-324");
    QTest::newRow("largest") << huge << QByteArray() << QByteArray("1.7976931348623157e308");
    QTest::newRow("negative largest") << -huge << QByteArray() << QByteArray("-1.7976931348623157e+308");
}

void TestJsonValue::doublesInPlainDecimals()
{
    QFETCH(double, value);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, exponentForm);

    const QByteArray text = JsonValue::makeDouble(value).toDbText();
    if (!written.isEmpty())
        QCOMPARE(text, written);
    // The point matters as much as the missing exponent: 1.0 written as "1" would be read back as
    // an integer.
    QVERIFY2(!text.contains('e') && !text.contains('E') && text.contains('.'), text.constData());
    for (const QByteArray& form : {text, exponentForm}) {
        const JsonValue read = JsonValue::parse(form);
        QVERIFY2(read.isDouble(), form.constData());
        const double back = read.asDouble();
        // Compares the bits, because 0.0 == -0.0 holds and a lost sign would go unnoticed with an
        // ordinary comparison.
        QVERIFY2(std::memcmp(&back, &value, sizeof value) == 0, form.constData());
    }
}

QTEST_APPLESS_MAIN(TestJsonValue)
#include "test_jsonvalue.moc"
