// SettingsProblems and TrimStartProblem: which settings cannot make an ffmpeg command, and what the
// user is told of each. Values the builder turns into a valid command stay unnamed.

#include "engine/settings/OptionDefaults.h"
#include "engine/settings/SettingsCheck.h"

#include <QTest>

// Runs two table-driven tests in which a row pairs an input with the exact text expected back. Qt
// Test calls the function ending in _data first and then runs its partner once per row, so the two
// names must stay in step. The settings rows hold raw JSON, which is parsed, completed by
// FillOptionDefaults() and passed to SettingsProblems(); the list that comes back must match in
// wording and in order. The trim start rows skip the JSON and hand plain seconds to
// TrimStartProblem().
class TestSettingsCheck : public QObject
{
    Q_OBJECT

private slots:
    void problems_data();
    void problems();
    void trimStartBeyondTheSource_data();
    void trimStartBeyondTheSource();
};

void TestSettingsCheck::problems_data()
{
    QTest::addColumn<QByteArray>("record"); // JSON, before the defaults are filled in
    QTest::addColumn<QStringList>("problems");
    // These templates repeat the messages word for word, so a change of wording in the checker has
    // to be made here too. %1 takes the offending value in the form the user is to see.
    const QString bitRate = QStringLiteral(
        "The video bit rate \"%1\" can not be used: it must be a whole number of kbit/s from 1 to 200000.");
    const QString size = QStringLiteral(
        "The resolution \"%1\" is no known frame size (NTSC, PAL, HD720, HD1080, 4K or WIDTHxHEIGHT).");

    QTest::newRow("defaults") << QByteArray("{}") << QStringList();
    QTest::newRow("what the options window writes")
        << QByteArray(R"({"BitRate": 70000, "Resolution": "4K 3840x2160", "Start": "1:01.234",)"
                      R"( "Duration": "0:02", "VFormat": 1})")
        << QStringList();
    QTest::newRow("bit rate limits") << QByteArray(R"({"BitRate": 1})") << QStringList();
    QTest::newRow("largest bit rate") << QByteArray(R"({"BitRate": 200000})") << QStringList();
    QTest::newRow("bit rate as text") << QByteArray(R"({"BitRate": "1500"})") << QStringList();
    // A fraction is no problem in itself: 1500.4 passes, while 0.4 further down is refused because
    // it rounds to 0, and is quoted unrounded.
    QTest::newRow("bit rate as a double") << QByteArray(R"({"BitRate": 1500.4})") << QStringList();
    QTest::newRow("bit rate above the largest")
        << QByteArray(R"({"BitRate": 200001})") << QStringList{bitRate.arg(200001)};
    // The low 32 bits of 2^40 are all zero, so a value cut down to 32 bits would be quoted as 0;
    // the message must show 1099511627776.
    QTest::newRow("bit rate 2^40") << QByteArray(R"({"BitRate": 1099511627776})")
                                   << QStringList{bitRate.arg(1099511627776)};
    QTest::newRow("bit rate 0") << QByteArray(R"({"BitRate": 0})") << QStringList{bitRate.arg(0)};
    QTest::newRow("negative bit rate") << QByteArray(R"({"BitRate": -5})") << QStringList{bitRate.arg(-5)};
    QTest::newRow("bit rate that rounds to 0")
        << QByteArray(R"({"BitRate": 0.4})") << QStringList{bitRate.arg(QStringLiteral("0.4"))};
    QTest::newRow("huge double bit rate")
        << QByteArray(R"({"BitRate": 1e300})") << QStringList{bitRate.arg(QStringLiteral("1e+300"))};
    QTest::newRow("bit rate text that is no number")
        << QByteArray(R"({"BitRate": "fast"})") << QStringList{bitRate.arg(QStringLiteral("fast"))};
    QTest::newRow("bit rate flag") << QByteArray(R"({"BitRate": true})")
                                   << QStringList{bitRate.arg(QStringLiteral("true"))};
    QTest::newRow("preset in lower case") << QByteArray(R"({"Resolution": "pal"})") << QStringList();
    QTest::newRow("pixel size") << QByteArray(R"({"Resolution": "1280x720"})") << QStringList();
    // The size after the name does not rescue an unknown name, though "4K 3840x2160" above passes.
    QTest::newRow("unknown preset") << QByteArray(R"({"Resolution": "HD999 999x999"})")
                                    << QStringList{size.arg(QStringLiteral("HD999 999x999"))};
    // An empty text counts as present, so it is refused instead of giving way to the default.
    QTest::newRow("empty resolution")
        << QByteArray(R"({"Resolution": ""})") << QStringList{size.arg(QString())};
    QTest::newRow("pixel size of 0") << QByteArray(R"({"Resolution": "0x720"})")
                                     << QStringList{size.arg(QStringLiteral("0x720"))};
    QTest::newRow("negative start") << QByteArray(R"({"Start": " -0:05 "})")
                                    << QStringList{QStringLiteral("The trim start \"-0:05\" is negative.")};
    QTest::newRow("start 0") << QByteArray(R"({"Start": "0"})") << QStringList();
    QTest::newRow("start that does not read is left to ffmpeg")
        << QByteArray(R"({"Start": "soon"})") << QStringList();
    // Zero is judged by member: a start of 0 passes, but a length of 0 is refused. A length left
    // empty, as in the defaults, passes.
    QTest::newRow("length 0") << QByteArray(R"({"Duration": "00:00:00"})")
                              << QStringList{
                                     QStringLiteral("The trim length \"00:00:00\" is not longer than 0.")};
    QTest::newRow("negative length") << QByteArray(R"({"Duration": "-2.5"})")
                                     << QStringList{
                                            QStringLiteral("The trim length \"-2.5\" is not longer than 0.")};
    const QString check = QStringLiteral("The quality check \"%1\" is none of off, sampled and full.");
    const QString floor = QStringLiteral("The SSIM floor \"%1\" is no number from 0 to 1.");
    QTest::newRow("quality check and floor")
        << QByteArray(R"({"QualityCheck": 2, "MinSsim": 0.95})") << QStringList();
    QTest::newRow("floor of 1") << QByteArray(R"({"MinSsim": 1})") << QStringList();
    QTest::newRow("unknown quality check")
        << QByteArray(R"({"QualityCheck": 3})") << QStringList{check.arg(3)};
    // The check is stored as a number, such as the 2 accepted above; its name as text is refused,
    // unlike the bit rate, where "1500" passes.
    QTest::newRow("quality check as text")
        << QByteArray(R"({"QualityCheck": "full"})") << QStringList{check.arg(QStringLiteral("full"))};
    QTest::newRow("floor above 1") << QByteArray(R"({"MinSsim": 1.5})") << QStringList{floor.arg(1.5)};
    QTest::newRow("negative floor") << QByteArray(R"({"MinSsim": -0.1})") << QStringList{floor.arg(-0.1)};
    QTest::newRow("floor as text") << QByteArray(R"({"MinSsim": "0.9"})")
                                   << QStringList{floor.arg(QStringLiteral("0.9"))};
    // Unlike the floor, which may be 1, the target has to stay below 1.
    const QString target = QStringLiteral("The target SSIM \"%1\" is no number from 0 to below 1.");
    QTest::newRow("target") << QByteArray(R"({"TargetSsim": 0.97})") << QStringList();
    QTest::newRow("target 0 is off") << QByteArray(R"({"TargetSsim": 0})") << QStringList();
    QTest::newRow("target of 1") << QByteArray(R"({"TargetSsim": 1})") << QStringList{target.arg(1)};
    QTest::newRow("target as text") << QByteArray(R"({"TargetSsim": "0.9"})")
                                    << QStringList{target.arg(QStringLiteral("0.9"))};
    QTest::newRow("target for an encoder without a constant quality")
        << QByteArray(R"({"TargetSsim": 0.95, "VideoCodec": "mpeg2"})")
        << QStringList{
               QStringLiteral("A target SSIM needs an encoder with a constant quality; MPEG-2 has none.")};
    // No VideoCodec is given here; VFormat 1 alone leads to the same refusal as the codec "mpeg2".
    QTest::newRow("target for the classic MPEG-2")
        << QByteArray(R"({"TargetSsim": 0.95, "VFormat": 1})")
        << QStringList{
               QStringLiteral("A target SSIM needs an encoder with a constant quality; MPEG-2 has none.")};
    // One bad value does not end the check: all four are reported, and the list comparison fails
    // if their order changes. "0ms" reads as a length of zero, unit included.
    QTest::newRow("every problem, in the order of the options window")
        << QByteArray(R"({"BitRate": 0, "Resolution": "HUGE", "Start": "-1", "Duration": "0ms"})")
        << QStringList{bitRate.arg(0), size.arg(QStringLiteral("HUGE")),
                       QStringLiteral("The trim start \"-1\" is negative."),
                       QStringLiteral("The trim length \"0ms\" is not longer than 0.")};
}

void TestSettingsCheck::problems()
{
    QFETCH(QByteArray, record);
    QFETCH(QStringList, problems);
    JsonValue settings = JsonValue::parse(record);
    QVERIFY(settings.isObject());
    // Filling in the defaults first means that a row naming one member is still checked as a full
    // record. The "defaults" row thereby shows that the defaults themselves pass.
    FillOptionDefaults(settings);
    QCOMPARE(SettingsProblems(settings), problems);
}

void TestSettingsCheck::trimStartBeyondTheSource_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("source");
    QTest::addColumn<QString>("problem");
    QTest::newRow("inside") << 9.99 << 10.0 << QString();
    // The end itself counts as beyond: a start of 10.0 in a source of 10.0 s is refused, 9.99
    // passes. The message gives the source's length with two decimals.
    QTest::newRow("at the end")
        << 10.0 << 10.0
        << QStringLiteral("The trim start \"T\" is beyond the end of the source, which lasts 10.00 s.");
    QTest::newRow("beyond")
        << 61.5 << 2.04
        << QStringLiteral("The trim start \"T\" is beyond the end of the source, which lasts 2.04 s.");
    // A source length of 0 stands for unknown, so even a start of 61.5 s raises no problem.
    QTest::newRow("duration unknown") << 61.5 << 0.0 << QString();
}

void TestSettingsCheck::trimStartBeyondTheSource()
{
    QFETCH(double, start);
    QFETCH(double, source);
    QFETCH(QString, problem);
    // "T" is no time, which shows that the first argument is just quoted in the message, while the
    // comparison rests on the two numbers.
    QCOMPARE(TrimStartProblem(QStringLiteral("T"), start, source), problem);
}

QTEST_GUILESS_MAIN(TestSettingsCheck)
#include "test_settings_check.moc"
