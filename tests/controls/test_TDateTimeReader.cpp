// Reading typed text as the date-time edit does, and writing values so that they read back,
// with "today" fixed at 15 June 2024.
#include "controls/DateTimeFormat.h"
#include "controls/TDateTimeReader.h"
#include "platform/DateTimeValue.h"

#include <QTest>

namespace {

// Options of a reading, or-ed together.
constexpr int Plain = 0;
// Every option has a bit of its own, so a row can combine them and a test can add one to those of
// its row.
constexpr int EmptyOk = 1;
constexpr int Negative = 2;
// Works the other way round from the two above: setting the bit switches a feature off.
constexpr int NoShortInput = 4;
// Lets two trailing fields be left out instead of the usual one.
constexpr int SkipTwo = 8;

// Expected values follow from this day: it fills in parts that were left out and decides the
// century of two-digit years.
const QDate Today(2024, 6, 15);
// A fixed locale keeps month and day names independent of the machine running the tests.
const QLocale English(QLocale::English, QLocale::UnitedStates);

// Dereferences both results unchecked, so it may only be given parts that exist, never those of a
// row expected to fail.
double Date(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return ComposeDateTime(*EncodeDate(y, m, d), *EncodeTime(h, n, s, ms));
}

// Turns the bits of a table row into the options of one reading. The month names are taken from
// the locale here, so the same text can be tried in several languages.
TDateTimeReadOptions Options(const QString& format, int options, const QLocale& locale = English)
{
    TDateTimeReadOptions o;
    o.format = format;
    o.emptyEnabled = options & EmptyOk;
    o.negativeEnable = options & Negative;
    o.shortInputEnable = !(options & NoShortInput);
    // The bit test is done before the choice, so this gives 2 with SkipTwo and 1 otherwise.
    o.shortInputSkeepArgs = options & SkipTwo ? 2 : 1;
    o.today = Today;
    o.shortMonthNames = ReadableShortMonthNames(locale);
    o.longMonthNames = ReadableLongMonthNames(locale);
    return o;
}

// The same format a newly built edit starts with.
const QString DefaultFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss,zzz");

} // namespace

// Table-driven checks of the functions behind the edit, without any widget: reading text, writing
// it, reducing a value to what a format can hold, and classifying formats. The round-trip test
// ties the first three together.
class TestDateTimeReader : public QObject
{
    Q_OBJECT

private slots:
    // A row expected to succeed gives its value and a null failure; one expected to fail gives 0.0
    // and the message. The fields are matched from the end of the text, which explains many of the
    // messages.
    void reading_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");    // when read
        QTest::addColumn<QString>("failure"); // the failure's message; "empty" for an empty field

        const QString dmy = QStringLiteral("dd/mm/yyyy");
        const QString hhnn = QStringLiteral("hh:nn");
        // Null rather than just empty, because reading() uses isNull() to recognise rows that
        // should succeed.
        const QString none;
        // Short input: trailing fields left out take today's date and a time of 0.
        QTest::newRow("lone 5 is the seconds")
            << DefaultFormat << Plain << "5" << Date(2024, 6, 15, 0, 0, 5) << none;
        // With the year left out, the last field is the month, so 5 becomes May; the missing day
        // is taken from today, the 15th.
        QTest::newRow("lone 5 is the month") << dmy << Plain << "5" << Date(2024, 5, 15) << none;
        QTest::newRow("day and month") << dmy << Plain << "25/12" << Date(2024, 12, 25) << none;
        QTest::newRow("full date") << dmy << Plain << "25/12/2020" << Date(2020, 12, 25) << none;
        // Leaving out both seconds and milliseconds makes 05 the minutes and 13 the hour.
        QTest::newRow("two left out")
            << DefaultFormat << SkipTwo << "25/12/2020 13:05" << Date(2020, 12, 25, 13, 5) << none;
        // The position counts ten characters of date, one blank and two digits of the hour, so the
        // colon is the 14th.
        QTest::newRow("one may be left out, not two") << DefaultFormat << Plain << "25/12/2020 13:05" << 0.0
                                                      << "Character \":\" at position 14 is invalid.";
        QTest::newRow("blanks trimmed and made one")
            << DefaultFormat << Plain << "  25/12/2020    13:05:00,007 \t" << Date(2020, 12, 25, 13, 5, 0, 7)
            << none;
        // Blank text.
        QTest::newRow("blank is today") << DefaultFormat << Plain << "  " << Date(2024, 6, 15) << none;
        QTest::newRow("blank is empty") << DefaultFormat << EmptyOk << " " << 0.0 << "empty";
        // One-letter fields take one or two digits, but no leading zero.
        QTest::newRow("d/m/yyyy") << "d/m/yyyy" << Plain << "1/5/2020" << Date(2020, 5, 1) << none;
        // Width one is a minimum: 10 is accepted for a single m, while 05 in the next row is
        // refused at its zero.
        QTest::newRow("d/m/yyyy with two digits")
            << "d/m/yyyy" << Plain << "1/10/2020" << Date(2020, 10, 1) << none;
        QTest::newRow("d/m/yyyy, leading zero")
            << "d/m/yyyy" << Plain << "1/05/2020" << 0.0 << "Character \"0\" at position 3 is invalid.";
        // A run of digits is not divided by the widths in the format, so the minutes, read first,
        // meet all four digits.
        QTest::newRow("fields without a literal between")
            << "hhnn" << Plain << "1030" << 0.0 << "Too many digits for value of \"Minute\".";
        // A literal after the last field is read like any other.
        QTest::newRow("trailing dot")
            << "dd.mm.yyyy." << Plain << "25.12.2020." << Date(2020, 12, 25) << none;
        // When the year is left out, the dot after it and the one before it go too, so "25.12" is
        // complete.
        QTest::newRow("trailing dot left out with the year")
            << "dd.mm.yyyy." << Plain << "25.12" << Date(2024, 12, 25) << none;
        QTest::newRow("trailing dot, strict")
            << "dd.mm.yyyy." << NoShortInput << "25.12.2020." << Date(2020, 12, 25) << none;
        // Month names, compared without regard to case.
        QTest::newRow("short name") << "dd/mmm/yyyy" << Plain << "25/Dec/2020" << Date(2020, 12, 25) << none;
        QTest::newRow("short name in capitals")
            << "dd/mmm/yyyy" << Plain << "25/DEC/2020" << Date(2020, 12, 25) << none;
        QTest::newRow("long name in small letters")
            << "dd mmmm yyyy" << Plain << "25 december 2020" << Date(2020, 12, 25) << none;
        // The length is right but no month matches, which gives a different message from a name
        // that is too short or too long.
        QTest::newRow("no such month")
            << "dd/mmm/yyyy" << Plain << "25/Dez/2020" << 0.0 << "Invalid value of Month.";
        QTest::newRow("name too short") << "dd/mmm/yyyy" << Plain << "25/De/2020" << 0.0
                                        << "Not enough characters for value of \"Month\".";
        QTest::newRow("name too long") << "dd mmmm yyyy" << Plain << "25 Decemberdecember 2020" << 0.0
                                       << "Too many characters for value of \"Month\".";
        // Two-digit years fall within 50 years of today.
        QTest::newRow("74 is 1974") << "dd/mm/yy" << Plain << "01/01/74" << Date(1974, 1, 1) << none;
        // 1974 is exactly 50 years before 2024 and is still accepted. 1973 would be 51 years back,
        // so 73 moves on to 2073, 49 years ahead.
        QTest::newRow("73 is 2073") << "dd/mm/yy" << Plain << "01/01/73" << Date(2073, 1, 1) << none;
        QTest::newRow("24 is 2024") << "dd/mm/yy" << Plain << "01/01/24" << Date(2024, 1, 1) << none;
        QTest::newRow("one y is two") << "dd/mm/y" << Plain << "01/01/99" << Date(1999, 1, 1) << none;
        // Signs.
        QTest::newRow("negative duration") << "q hh:nn" << Negative << "-1 12:00" << -1.5 << none;
        QTest::newRow("sign not allowed")
            << "q hh:nn" << Plain << "-1 12:00" << 0.0 << "Character \"-\" at position 1 is invalid.";
        // Six hours are a quarter of a day, and the sign applies to the whole time: -0.25.
        QTest::newRow("negative time") << hhnn << Negative << "-06:00" << -0.25 << none;
        // A date accepts the sign when negative values are allowed, but the result stays the
        // positive day number.
        QTest::newRow("date reads the sign only")
            << dmy << Negative << "-25/12/2020" << Date(2020, 12, 25) << none;
        // Parts that make no date or time.
        QTest::newRow("30 February") << dmy << Plain << "30/02/2024" << 0.0 << "Invalid date.";
        QTest::newRow("hour 24") << hhnn << Plain << "24:00" << 0.0 << "Invalid time.";
        // Today's year stands in only for a year the user left out, not for one the format never
        // had.
        QTest::newRow("no year in the format") << "dd/mm" << Plain << "25/12" << 0.0 << "Invalid date.";
        // Day names can be written, as the display tests show, but a format that contains one
        // cannot be read.
        QTest::newRow("day names are not read")
            << "ddd dd/mm/yyyy" << Plain << "Wed 25/12/2024" << 0.0 << "Unsupported format for \"Day\".";
        QTest::newRow("two z") << "hh:nn:ss,zz" << Plain << "10:00:00,12" << 0.0
                               << "Unsupported format for \"Microsecond\".";
        // Without short input the first reading is the only one.
        QTest::newRow("strict, year too short")
            << dmy << NoShortInput << "25/12" << 0.0 << "Not enough digits for value of \"Year\".";
        QTest::newRow("strict, text used up at a literal") << dmy << NoShortInput << "2020" << 0.0 << "";
        // The minutes take 30 and nothing is left for the hour, so the message names the hour.
        QTest::newRow("strict, text used up before a field")
            << "hhnn" << NoShortInput << "30" << 0.0 << "Not enough digits for value of \"Hour\".";
        QTest::newRow("strict, no digit")
            << hhnn << NoShortInput << "10:x" << 0.0 << "Character \"x\" at position 4 is invalid.";
        // All fields have been matched by the time the x is reached, so it is reported as a
        // leftover at the first position.
        QTest::newRow("text before the format")
            << dmy << Plain << "x25/12/2020" << 0.0 << "Character \"x\" at position 1 is invalid.";
        QTest::newRow("duration of too many days")
            << "q hh:nn" << Plain << "123456 00:00" << 0.0 << "Too many digits for value of \"Day\".";
    }

    // Chooses one of three outcomes from the row: the word "empty", a value, or a failure whose
    // message must match exactly.
    void reading()
    {
        QFETCH(QString, format);
        QFETCH(int, options);
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(QString, failure);
        const TDateTimeReading reading = TextToValue(text, Options(format, options));
        if (failure == u"empty") {
            QCOMPARE(reading.outcome, TDateTimeReading::TOutcome::Empty);
        } else if (value != 0 || failure.isNull()) {
            QCOMPARE(reading.outcome, TDateTimeReading::TOutcome::Value);
            // Compared with == because QCOMPARE on doubles allows a relative difference of about
            // 1e-12. For a day number near 45000 that is some 4 milliseconds, enough to hide a
            // wrong one. Seventeen digits print the double in full.
            QVERIFY2(reading.value == value, qPrintable(QString::number(reading.value, 'g', 17)));
        } else {
            QCOMPARE(reading.outcome, TDateTimeReading::TOutcome::Failed);
            QCOMPARE(reading.message, failure);
            QCOMPARE(reading.messageId.has_value(), !failure.isEmpty());
        }
    }

    // A short month name is the first three letters of the month's name, in every form the locale
    // has; the locale's own short names read as well.
    void russianShortMonthNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("month"); // 0: refused
        // May is listed in both of its forms, and three months also with four letters. The last
        // entry differs from February in one letter and must match nothing.
        const struct
        {
            const char* text;
            int month;
        } cases[] = {{"янв", 1},  {"фев", 2}, {"мар", 3},  {"апр", 4},  {"мая", 5},   {"май", 5},
                     {"июн", 6},  {"июл", 7}, {"авг", 8},  {"сен", 9},  {"окт", 10},  {"ноя", 11},
                     {"дек", 12}, {"ФЕВ", 2}, {"февр", 2}, {"сент", 9}, {"нояб", 11}, {"фер", 0}};
        for (const auto& c : cases)
            QTest::newRow(c.text) << QString::fromUtf8(c.text) << c.month;
    }

    void russianShortMonthNames()
    {
        QFETCH(QString, text);
        QFETCH(int, month);
        // The name is placed between a fixed day and year, so the month is the only part that can
        // make the reading fail.
        const TDateTimeReading reading = TextToValue(
            QStringLiteral("25/") + text + QStringLiteral("/2020"),
            Options(QStringLiteral("dd/mmm/yyyy"), Plain, QLocale(QLocale::Russian, QLocale::Russia)));
        if (month == 0) {
            QCOMPARE(reading.outcome, TDateTimeReading::TOutcome::Failed);
            QCOMPARE(reading.message, QStringLiteral("Invalid value of Month."));
        } else {
            QCOMPARE(reading.outcome, TDateTimeReading::TOutcome::Value);
            QCOMPARE(reading.value, Date(2020, month, 25));
        }
    }

    // Positions in a message refer to the trimmed text, so the reading hands that text back along
    // with the message.
    void messageNamesTheTextAsRead()
    {
        const TDateTimeReading reading =
            TextToValue(QStringLiteral("  1/05/2020  "), Options(QStringLiteral("d/m/yyyy"), Plain));
        QCOMPARE(reading.text, QStringLiteral("1/05/2020"));
        // The id tells callers which kind of failure it was without comparing message texts.
        QCOMPARE(reading.messageId, std::optional(rsInvalidCharacter));
    }

    // Rows with Negative keep the sign through writing and reading; the rest treat a negative
    // value as a date or time before 30/12/1899.
    void writtenTextReadsBack_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("options");
        QTest::addColumn<QLocale>("locale");
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        for (const char* format :
             {"dd/mm/yyyy hh:nn:ss,zzz", "dd/mm/yyyy", "d/m/yyyy", "dd/mm/yy", "yyyy-mm-dd hh:nn", "hh:nn",
              "h:n:s,z", "hh:nn:ss,zzz", "dd.mm.yyyy.", "dd/mmm/yyyy", "dd mmmm yyyy"})
            QTest::newRow(format) << QString::fromLatin1(format) << Plain << English;
        QTest::newRow("dd/mmm/yyyy, Russian") << "dd/mmm/yyyy" << Plain << russian;
        QTest::newRow("dd mmmm yyyy, Russian") << "dd mmmm yyyy" << Plain << russian;
        QTest::newRow("duration") << "q hh:nn:ss,zzz" << Negative << English;
        QTest::newRow("signed time") << "hh:nn:ss" << Negative << English;
    }

    void writtenTextReadsBack()
    {
        QFETCH(QString, format);
        QFETCH(int, options);
        QFETCH(QLocale, locale);
        // Short input is switched off so that the written text must fill the whole format;
        // otherwise a text with a field missing could still be accepted.
        const TDateTimeReadOptions o = Options(format, options | NoShortInput, locale);
        // Days of every month (the names), a leap day, the last millisecond of a day, signs.
        QList<double> values;
        // The 28th exists in every month, so one loop covers all twelve names.
        for (int month = 1; month <= 12; ++month)
            values << Date(2024, month, 28, 1, 2, 3, 4);
        values << Date(2024, 2, 29, 23, 59, 59, 999) << Date(1975, 7, 1, 0, 0, 0, 1) << -1.5 << -0.25
               << 1234.75;
        for (double value : values) {
            // Two-digit years read back within 50 years of today only.
            const bool twoDigitYear = format.contains(u'y') && !format.contains(QStringLiteral("yyy"));
            // Skips values that "yy" cannot bring back. -1.5 lies in 1899 and 1234.75 in 1903,
            // while 1975 is 49 years before 2024 and stays in.
            if (twoDigitYear && DecodeDateTime(value)->year < Today.year() - 50)
                continue;
            // The text can only return what the format holds, so the value is reduced first:
            // "hh:nn" keeps neither the date nor the seconds.
            const double normalized = *NormalizeDateTime(value, format, o.negativeEnable);
            const QString text = DateTimeToText(normalized, format, o.negativeEnable, locale);
            const TDateTimeReading reading = TextToValue(text, o);
            // A failed check prints the written text and the reader's message, which QCOMPARE on
            // the outcome would not show.
            QVERIFY2(reading.outcome == TDateTimeReading::TOutcome::Value,
                     qPrintable(text + QStringLiteral(": ") + reading.message));
            QVERIFY2(reading.value == normalized, qPrintable(text));
        }
    }

    void normalizing_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("normalized");
        // Every part is different from its default, so whatever a format drops shows in the
        // result.
        const double x = Date(2024, 12, 25, 13, 5, 7, 9);
        QTest::newRow("date drops the time") << "dd/mm/yyyy" << x << Date(2024, 12, 25);
        QTest::newRow("hh:nn drops seconds") << "dd/mm/yyyy hh:nn" << x << Date(2024, 12, 25, 13, 5);
        // Without date fields the day number becomes 0 and only the fraction of a day remains.
        QTest::newRow("time drops the date") << "hh:nn:ss" << x << *EncodeTime(13, 5, 7, 0);
        QTest::newRow("month without day is the 1st") << "mm/yyyy" << x << Date(2024, 12, 1);
        // A q counts whole days, so the date part survives while the minutes and everything finer
        // are dropped.
        QTest::newRow("duration keeps its days") << "q hh" << x << Date(2024, 12, 25, 13);
    }

    void normalizing()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(double, normalized);
        // Comparing optionals makes a missing result fail the row instead of being dereferenced.
        QCOMPARE(NormalizeDateTime(value, format, false), std::optional(normalized));
    }

    // 45651 is 25/12/2024, an ordinary day, so the first refusal is due to the format alone; the
    // other two are due to the size of the value.
    void formatsThatHoldNoValue()
    {
        QVERIFY(!NormalizeDateTime(45651, QStringLiteral("dd/mm"), false));
        QVERIFY(!NormalizeDateTime(1e300, DefaultFormat, false));
        QCOMPARE(DateTimeToText(1e300, DefaultFormat, false, English), QString());
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<QString>("text");
        QTest::newRow("as constructed") << DefaultFormat << 0.0 << false << "30/12/1899 00:00:00,000";
        QTest::newRow("negative duration") << "q hh:nn" << -1.5 << true << "-1 12:00";
        // As a date, -1.25 is day -1, or 29/12/1899, with the fraction counted forward from
        // midnight: 06:00. The duration in the row above applies the sign to the whole amount
        // instead.
        QTest::newRow("negative value as a date")
            << "dd/mm/yyyy hh:nn" << -1.25 << false << "29/12/1899 06:00";
        QTest::newRow("names") << "ddd d mmmm yy, mmm" << Date(2024, 12, 25) << false
                               << "Wed 25 December 24, Dec";
        // Writing treats only small letters as fields and copies capitals unchanged.
        QTest::newRow("upper case is literal") << "dd DD" << Date(2024, 12, 5) << false << "05 DD";
        // The first q becomes the number of days and a second one is copied as a plain letter.
        QTest::newRow("only the first q") << "q q" << 2.0 << false << "2 q";
    }

    void displayText()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(bool, negative);
        QFETCH(QString, text);
        QCOMPARE(DateTimeToText(value, format, negative, English), text);
    }

    void formatType_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<TFormatType>("type");
        // The type follows from which groups of fields occur: time only, date only, both, or a q,
        // which makes it a duration even beside time fields.
        QTest::newRow("time") << "hh:nn:ss" << TFormatType::fmt_Time;
        QTest::newRow("date") << "dd/mm/yyyy" << TFormatType::fmt_Date;
        QTest::newRow("date-time") << DefaultFormat << TFormatType::fmt_DateTime;
        QTest::newRow("duration") << "q hh:nn" << TFormatType::fmt_DeltaTime;
        // Classifying ignores case, unlike writing, where DD is plain text.
        QTest::newRow("letters in any case") << "DD/MM HH" << TFormatType::fmt_DateTime;
    }

    void formatType()
    {
        QFETCH(QString, format);
        QFETCH(TFormatType, type);
        QCOMPARE(FormatTypeOf(format), type);
    }
};

// Nothing here needs a widget or an event loop, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestDateTimeReader)
#include "test_TDateTimeReader.moc"
