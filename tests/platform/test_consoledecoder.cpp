// ConsoleDecoder: UTF-8 decoding across read boundaries, replacement of invalid bytes, and the
// line-end form the output parsers rely on.

#include "platform/ConsoleDecoder.h"

#include <QTest>

class TestConsoleDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void resetForgetsCarriageReturnAndPartialCharacter();
};

void TestConsoleDecoder::decode_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks"); // as read, one after another
    QTest::addColumn<QString>("expected");         // everything decoded, joined

    using Chunks = QList<QByteArray>;
    QTest::newRow("line feed alone") << Chunks{"abc\ndef\n"} << QStringLiteral("abc\r\ndef\r\n");
    QTest::newRow("windows line ends unchanged")
        << Chunks{"abc\r\ndef\r\n"} << QStringLiteral("abc\r\ndef\r\n");
    // A carriage return without a line feed after it rewrites the same console line, so it must
    // not become a line end.
    QTest::newRow("progress line keeps lone carriage return")
        << Chunks{"frame=1\rframe=2\r"} << QStringLiteral("frame=1\rframe=2\r");
    // The decoder has to remember that the previous read ended in a carriage return. Otherwise the
    // line feed would get a second one: `abc\r\r\ndef`.
    QTest::newRow("carriage return ends previous read")
        << Chunks{"abc\r", "\ndef"} << QStringLiteral("abc\r\ndef");
    QTest::newRow("line feed starts a read after text")
        << Chunks{"abc", "\ndef"} << QStringLiteral("abc\r\ndef");
    QTest::newRow("empty lines") << Chunks{"\n\n"} << QStringLiteral("\r\n\r\n");
    // The first read ends with 0xd0, half a character. It is held back until 0xbe arrives and
    // completes it.
    QTest::newRow("multibyte split between reads")
        << Chunks{"\xd0\x9a\xd0", "\xbe\xd0\xb4\n"} << QStringLiteral("Код\r\n");
    QTest::newRow("three-byte character split twice")
        << Chunks{"\xe2", "\x82", "\xac"} << QString(QChar(0x20ac));
    // The byte 0xff occurs nowhere in valid UTF-8. It costs one replacement character, and the
    // text after it is kept.
    QTest::newRow("invalid byte replaced")
        << Chunks{"a\xffz\n"}
        << (QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + QStringLiteral("z\r\n"));
    // An empty read must not clear the remembered carriage return.
    QTest::newRow("empty read changes nothing") << Chunks{"a\r", "", "\n"} << QStringLiteral("a\r\n");
}

void TestConsoleDecoder::decode()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QString, expected);
    ConsoleDecoder decoder;
    QString text;
    // One decoder takes all chunks in order, since its state between calls is what is tested.
    for (const QByteArray& chunk : chunks)
        text += decoder.decode(chunk);
    QCOMPARE(text, expected);
}

void TestConsoleDecoder::resetForgetsCarriageReturnAndPartialCharacter()
{
    ConsoleDecoder decoder;
    decoder.decode("abc\r\xd0");
    decoder.reset();
    // Without the reset, the line feed would pair with the old carriage return and get none of its
    // own, and the pending 0xd0 would come out as a replacement character.
    QCOMPARE(decoder.decode("\nx"), QStringLiteral("\r\nx"));
}

QTEST_APPLESS_MAIN(TestConsoleDecoder)
#include "test_consoledecoder.moc"
