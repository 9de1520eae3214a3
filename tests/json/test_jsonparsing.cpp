// The parser against the public JSON parsing test suite (tests/fixtures/json-test-suite): every text
// a parser must accept is accepted, every text it must refuse is refused, and none crashes or hangs.

#include "json/JsonValue.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Runs texts through JsonValue::parse() and judges them by one sign: a refused text gives a none
// value, an accepted one does not. One table is built from the files of a folder, while the others
// build their texts in code to reach the limits of number range and nesting depth. Accepted suite
// files are also written and parsed again, so reader and writer are checked against each other.
// The last case takes a value of the greatest allowed depth through copying, comparing, writing
// and freeing.
class TestJsonParsing : public QObject
{
    Q_OBJECT

private slots:
    void suite_data();
    void suite();
    void numbersBeyondDoubleRange_data();
    void numbersBeyondDoubleRange();
    void nestingDepth_data();
    void nestingDepth();
    void deepValueCopiesAndFrees();
};

void TestJsonParsing::suite_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(TAVI_FIXTURES_DIR "/json-test-suite/test_parsing"));
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // A missing or partly copied folder would otherwise just give fewer rows, and the test would
    // pass without having checked them. The number has to change together with the fixtures.
    QVERIFY2(names.size() == 318, "the vendored suite is incomplete");
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

void TestJsonParsing::suite()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const QString name = QFileInfo(path).fileName();

    QString error;
    const JsonValue value = JsonValue::parse(text, &error);
    // The first letter of the file name is the verdict: y must give a value, n must give none
    // together with an error text. With any other letter both outcomes pass.
    if (name.startsWith(u'y')) {
        QVERIFY2(!value.isNone(), qPrintable(error));
    } else if (name.startsWith(u'n')) {
        QVERIFY(value.isNone());
        QVERIFY(!error.isEmpty());
    }
    // Whatever was read (the implementation-defined cases too) is written and read back as the same
    // value: a number beyond a double's range must not come back as null.
    if (!value.isNone())
        QVERIFY(JsonValue::parse(value.toDbText()).deepEquals(value));
}

void TestJsonParsing::numbersBeyondDoubleRange_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted"); // then it reads as zero

    QTest::newRow("too large") << QByteArray("[1e400]") << false;
    QTest::newRow("too large, negative") << QByteArray("[-1.5e+9999]") << false;
    // A 1 with 400 zeros and e-1 is 1e399, above the largest double of about 1.8e308 although the
    // exponent is negative.
    QTest::newRow("too large by its digits, negative exponent")
        << QByteArray("[1") + QByteArray(400, '0') + QByteArray("e-1]") << false;
    QTest::newRow("too small") << QByteArray("[1e-400]") << true;
    // The exponent itself does not fit into a 64-bit integer, so it can't simply be read into one.
    QTest::newRow("too small, negative") << QByteArray("[-0.0000001e-99999999999999999999]") << true;
    // The 1 stands at decimal place 701, so the value is 1e-701 times 1e300, that is 1e-401, below
    // the smallest double.
    QTest::newRow("too small by its zeros, positive exponent")
        << QByteArray("[0.") + QByteArray(700, '0') + QByteArray("1e+300]") << true;
}

void TestJsonParsing::numbersBeyondDoubleRange()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QString error;
    const JsonValue value = JsonValue::parse(text, &error);
    QCOMPARE(!value.isNone(), accepted);
    if (accepted) {
        QVERIFY(value.item(0).isDouble());
        // Negative zero equals 0.0 in this comparison, so the sign is not checked here.
        QCOMPARE(value.item(0).asDouble(), 0.0);
    } else {
        QVERIFY(!error.isEmpty());
    }
}

void TestJsonParsing::nestingDepth_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("accepted");
    // MaxDepth itself is still allowed; one level more is refused.
    QTest::newRow("at the bound") << JsonValue::MaxDepth << true;
    QTest::newRow("one deeper") << JsonValue::MaxDepth + 1 << false;
    QTest::newRow("far deeper, never closed") << 100000 << false;
}

void TestJsonParsing::nestingDepth()
{
    QFETCH(int, depth);
    QFETCH(bool, accepted);
    // Above 1000 levels the closing brackets are left out. This relies on MaxDepth being at most
    // 1000: with a larger bound the first row would be unclosed and refused for that reason.
    const QByteArray text = QByteArray(depth, '[') + QByteArray(depth > 1000 ? 0 : depth, ']');
    QCOMPARE(!JsonValue::parse(text).isNone(), accepted);
}

void TestJsonParsing::deepValueCopiesAndFrees()
{
    const int depth = JsonValue::MaxDepth;
    // A string sits in the innermost array, so the copy and the comparison have to reach the
    // bottom to be right.
    const QByteArray text = QByteArray(depth, '[') + "\"x\"" + QByteArray(depth, ']');
    JsonValue value = JsonValue::parse(text);
    QVERIFY(!value.isNone());
    JsonValue copy = value.deepCopy();
    QVERIFY(copy.deepEquals(value));
    QVERIFY(!copy.isSameNode(value));
    QCOMPARE(JsonValue::parse(copy.toDbText()).deepEquals(value), true);
    // Dropping the two handles one after the other frees each deep tree on its own.
    value = JsonValue();
    copy = JsonValue();
}

QTEST_APPLESS_MAIN(TestJsonParsing)
#include "test_jsonparsing.moc"
