// Reading ffmpeg's times and showing durations in the user's long time format.

#include "engine/output/TOutputCheck.h"
#include "engine/text/ClockText.h"

#include <QTest>

// Checks the text and time conversions of the engine with table rows. Qt Test calls a `_data` slot
// first and then the slot of the same name once per row, where QFETCH takes the values by column
// name; name and type there must match the addColumn calls. The expected values are written out by
// hand, so a changed conversion shows up as a named row.
class TestClockText : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void durationFormat_data();
    void durationFormat();
    void formatDuration_data();
    void formatDuration();
    void ffmpegTime_data();
    void ffmpegTime();
};

// A zero result has two sources here: a real time of zero, and text that does not read as a time.
// The function under test returns only a number, so callers cannot tell the two apart.
void TestClockText::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("zero") << QStringLiteral("00:00:00") << qint64(0);
    QTest::newRow("minutes and seconds") << QStringLiteral("00:01:30") << qint64(90);
    // The largest time that reads: 23 * 3600 + 59 * 60 + 59 = 86399. One second more is the next
    // row, which gives 0.
    QTest::newRow("hours") << QStringLiteral("23:59:59") << qint64(86399);
    QTest::newRow("24 hours do not read") << QStringLiteral("24:00:00") << qint64(0);
    QTest::newRow("not available") << QStringLiteral("N/A, bit") << qint64(0);
    QTest::newRow("cut short") << QStringLiteral("00:01") << qint64(0);
    QTest::newRow("empty") << QString() << qint64(0);
}

void TestClockText::read()
{
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QCOMPARE(ReadClockText(text), seconds);
}

// The expected formats follow from the locale data built into Qt, so a Qt update that changes a
// locale can change a row here.
void TestClockText::durationFormat_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");
    QTest::newRow("en_US drops AM/PM and zone") << QStringLiteral("en_US") << QStringLiteral("h:mm:ss");
    QTest::newRow("de_DE") << QStringLiteral("de_DE") << QStringLiteral("HH:mm:ss");
    QTest::newRow("ru_RU") << QStringLiteral("ru_RU") << QStringLiteral("HH:mm:ss");
    QTest::newRow("zone in front") << QStringLiteral("zh_CN") << QStringLiteral("HH:mm:ss");
    QTest::newRow("zone in parentheses") << QStringLiteral("fa_IR") << QStringLiteral("H:mm:ss");
    QTest::newRow("marker, comma and zone") << QStringLiteral("sq_AL") << QStringLiteral("h:mm:ss");
    // Letters in quotes are literal text in a Qt time format, so removing the marker and the zone
    // must leave them and their quotes alone.
    QTest::newRow("quoted units stay") << QStringLiteral("fr_CA") << QStringLiteral("HH 'h' mm 'min' ss 's'");
    QTest::newRow("marker in front") << QStringLiteral("ko_KR") << QStringLiteral("h시 m분 s초");
}

void TestClockText::durationFormat()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QCOMPARE(DurationFormat(QLocale(locale)), format);
}

void TestClockText::formatDuration_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("a minute") << QStringLiteral("en_US") << qint64(60) << QStringLiteral("0:01:00");
    QTest::newRow("two and a half minutes")
        << QStringLiteral("en_US") << qint64(152) << QStringLiteral("0:02:32");
    // 13 * 3600 + 5 = 46805 seconds. Without an AM/PM marker Qt's `h` runs from 0 to 23, so this
    // shows 13 and not 1.
    QTest::newRow("afternoon hours are no PM")
        << QStringLiteral("en_US") << qint64(13 * 3600 + 5) << QStringLiteral("13:00:05");
    // 86400 + 61 seconds: the full day drops out and the remaining 61 seconds show as one minute
    // and one second.
    QTest::newRow("whole days left out")
        << QStringLiteral("en_US") << qint64(86400 + 61) << QStringLiteral("0:01:01");
    // A negative duration shows as zero and does not wrap back to a time before midnight.
    QTest::newRow("negative is nothing")
        << QStringLiteral("en_US") << qint64(-5) << QStringLiteral("0:00:00");
    QTest::newRow("24-hour locale") << QStringLiteral("de_DE") << qint64(90) << QStringLiteral("00:01:30");
    QTest::newRow("units") << QStringLiteral("fr_CA") << qint64(3661) << QStringLiteral("01 h 01 min 01 s");
}

void TestClockText::formatDuration()
{
    QFETCH(QString, locale);
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatDuration(seconds, QLocale(locale)), text);
}

void TestClockText::ffmpegTime_data()
{
    // The trim times of the settings, as ffmpeg reads them.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("seconds");
    QTest::newRow("seconds") << QStringLiteral("30") << true << 30.0;
    // 1 * 60 + 1.234 = 61.234: the last field is seconds and may carry a fraction.
    QTest::newRow("minutes, seconds, fraction") << QStringLiteral("1:01.234") << true << 61.234;
    QTest::newRow("hours") << QStringLiteral("01:00:30.5") << true << 3630.5;
    QTest::newRow("milliseconds") << QStringLiteral("1500ms") << true << 1.5;
    QTest::newRow("microseconds") << QStringLiteral("250000us") << true << 0.25;
    QTest::newRow("negative") << QStringLiteral("-5") << true << -5.0;
    QTest::newRow("blanks around") << QStringLiteral(" 5 ") << true << 5.0;
    // Text that does not read must both clear the flag and return 0.0.
    QTest::newRow("four fields") << QStringLiteral("1:2:3:4") << false << 0.0;
    QTest::newRow("words") << QStringLiteral("five") << false << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0;
}

void TestClockText::ffmpegTime()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, seconds);
    // Starts as the opposite of the expected flag, so the last comparison passes only if the call
    // really wrote it.
    bool read = !ok;
    // QCOMPARE compares doubles with a small tolerance, so a fraction such as 61.234 need not
    // match to the last bit.
    QCOMPARE(ReadFfmpegTime(text, &read), seconds);
    QCOMPARE(read, ok);
}

// No application object is created: nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestClockText)
#include "test_clocktext.moc"
