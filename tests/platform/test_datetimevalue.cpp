// Date-time values to and from their parts: exact to the millisecond, invalid parts refused.
#include "platform/DateTimeValue.h"

#include <QTest>

#include <cmath>

// Lets the structure be stored in a test data column and fetched again.
Q_DECLARE_METATYPE(TDateTimeParts)

class TestDateTimeValue : public QObject
{
    Q_OBJECT

    static std::optional<double> Encode(const TDateTimeParts& p)
    {
        const std::optional<double> date = EncodeDate(p.year, p.month, p.day);
        const std::optional<double> time = EncodeTime(p.hour, p.minute, p.second, p.millisecond);
        // One invalid half is enough to refuse the whole value.
        if (!date || !time)
            return std::nullopt;
        return ComposeDateTime(*date, *time);
    }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<TDateTimeParts>("parts");
        QTest::addColumn<double>("value");
        QTest::newRow("day zero") << TDateTimeParts{1899, 12, 30, 0, 0, 0, 0} << 0.0;
        QTest::newRow("noon of day one") << TDateTimeParts{1899, 12, 31, 12, 0, 0, 0} << 1.5;
        // The time counts away from zero on negative days: day -1 with a quarter of a day is
        // -1.25, not -0.75.
        QTest::newRow("day before zero, 06:00") << TDateTimeParts{1899, 12, 29, 6, 0, 0, 0} << -1.25;
        QTest::newRow("Christmas 2024") << TDateTimeParts{2024, 12, 25, 0, 0, 0, 0} << 45651.0;
        // A day has 86400000 milliseconds, numbered from 0, so the last one is 86399999.
        QTest::newRow("last millisecond of a leap day")
            << TDateTimeParts{2024, 2, 29, 23, 59, 59, 999} << 45351 + 86399999.0 / 86400000;
        // One millisecond into the earliest day. As the day is negative, the fraction is
        // subtracted.
        QTest::newRow("first day of year 1")
            << TDateTimeParts{1, 1, 1, 0, 0, 0, 1} << -693593 - 1.0 / 86400000;
        QTest::newRow("last millisecond of 9999")
            << TDateTimeParts{9999, 12, 31, 23, 59, 59, 999} << 2958465 + 86399999.0 / 86400000;
    }

    void roundTrip()
    {
        QFETCH(TDateTimeParts, parts);
        QFETCH(double, value);
        const std::optional<double> encoded = Encode(parts);
        QVERIFY(encoded);
        QCOMPARE(*encoded, value);
        // This is the check that is exact to the millisecond, as comparing doubles above tolerates
        // a small relative difference.
        QCOMPARE(DecodeDateTime(value), std::optional(parts));
    }

    void everyMillisecondStays()
    {
        // A sample of times on days far apart: splitting what was composed gives the same parts.
        for (const TDateTimeParts day : {TDateTimeParts{1, 1, 1}, TDateTimeParts{1850, 6, 15},
                                         TDateTimeParts{2024, 6, 15}, TDateTimeParts{9999, 12, 31}}) {
            // 997 shares no factor with 1000, so the steps reach every millisecond remainder from
            // 0 to 999 within a day while testing only about 86700 times.
            for (int ms = 0; ms < 86400000; ms += 997) {
                TDateTimeParts p = day;
                // For example, 3661981 splits into 981 milliseconds, 1 second, 1 minute and 1
                // hour.
                p.millisecond = ms % 1000;
                p.second = ms / 1000 % 60;
                p.minute = ms / 60000 % 60;
                p.hour = ms / 3600000;
                const std::optional<TDateTimeParts> back = DecodeDateTime(*Encode(p));
                // An empty result also differs from `p`, so a refused value fails here too.
                if (back != p)
                    QFAIL(qPrintable(
                        QStringLiteral("%1-%2-%3 at %4 ms").arg(p.year).arg(p.month).arg(p.day).arg(ms)));
            }
        }
    }

    void invalidParts_data()
    {
        QTest::addColumn<TDateTimeParts>("parts");
        // Each row spoils one part. Members not listed are zero, which is valid for the time
        // parts.
        QTest::newRow("year 0") << TDateTimeParts{0, 1, 1};
        QTest::newRow("year 10000") << TDateTimeParts{10000, 1, 1};
        QTest::newRow("month 13") << TDateTimeParts{2024, 13, 1};
        QTest::newRow("month 0") << TDateTimeParts{2024, 0, 1};
        QTest::newRow("30 February") << TDateTimeParts{2024, 2, 30};
        // With the row above, this shows that the length of February depends on the year.
        QTest::newRow("29 February of 2023") << TDateTimeParts{2023, 2, 29};
        QTest::newRow("hour 24") << TDateTimeParts{2024, 1, 1, 24};
        QTest::newRow("minute 60") << TDateTimeParts{2024, 1, 1, 0, 60};
        QTest::newRow("second 60") << TDateTimeParts{2024, 1, 1, 0, 0, 60};
        QTest::newRow("millisecond 1000") << TDateTimeParts{2024, 1, 1, 0, 0, 0, 1000};
        QTest::newRow("negative minute") << TDateTimeParts{2024, 1, 1, 0, -1};
    }

    void invalidParts()
    {
        QFETCH(TDateTimeParts, parts);
        QVERIFY(!Encode(parts));
    }

    void valuesWithoutDate_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("not a number") << std::nan("");
        QTest::newRow("infinite") << HUGE_VAL;
        // Finite, but far beyond any integer type, so the range has to be checked before a
        // conversion to a day number.
        QTest::newRow("huge") << 1e300;
        // The first day past the upper limit: 31 December 9999 is 2958465.
        QTest::newRow("year 10000") << 2958466.0;
        // The earliest day is -693593, so this is noon of the day before it.
        QTest::newRow("before year 1") << -693594.5;
    }

    void valuesWithoutDate()
    {
        QFETCH(double, value);
        QVERIFY(!DecodeDateTime(value));
    }

    void timeRoundedIntoNextDay()
    {
        // Half a millisecond before midnight is midnight of the next day, before and after day 0.
        const double halfMs = 0.5 / 86400000;
        // The value lies a quarter of a millisecond before day 2. The time rounds up to 24:00,
        // which has to carry into the date.
        QCOMPARE(DecodeDateTime(2 - halfMs / 2), std::optional(TDateTimeParts{1900, 1, 1}));
        // Day -1 with a time just short of 24:00, so the carry leads to day 0. Rounding the plain
        // number -1.99999... would give -2, two days too early.
        QCOMPARE(DecodeDateTime(-1 - (1 - halfMs / 2)), std::optional(TDateTimeParts{1899, 12, 30}));
    }
};

// These conversions need no application object or event loop.
QTEST_APPLESS_MAIN(TestDateTimeValue)
#include "test_datetimevalue.moc"
