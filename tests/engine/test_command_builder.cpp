// The ffmpeg argument texts: the full lines for typical settings, the numbers derived from the
// presets, the filter and trim rules, output naming, and paths that must survive the quoting.

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/FfmpegLocation.h"
#include "engine/settings/OptionDefaults.h"
#include "engine/settings/TVideoRateTableRow.h"
#include "engine/settings/TVideoSizeTableRow.h"
#include "platform/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Turns a row's JSON into the settings the builder expects. The defaults are filled in after
// parsing, so a value named by the row stands and the members it leaves out are completed: "{}"
// yields a full set of defaults.
JsonValue settingsFrom(const QByteArray& json)
{
    JsonValue settings = JsonValue::parse(json);
    // Catches a slip in a row's JSON before it shows up as a puzzling difference in a command. It
    // acts only in builds where Q_ASSERT is compiled in.
    Q_ASSERT(settings.isObject());
    FillOptionDefaults(settings);
    return settings;
}

// Gives the arguments before source, gain and output path are put in, for tests that look at the
// encoding options alone. The MP4 flag is an output parameter of BuildCommandTemplate and is
// dropped here, because no output name is formed.
QString templateFor(const JsonValue& settings)
{
    bool isMp4 = false;
    return BuildCommandTemplate(settings, isMp4);
}

// The complete argument text of one file, as the queue builds it.
QString fileCommand(const JsonValue& settings, const QString& source, const QString& outputDir,
                    double maxVolume, const PlatformValues& platform)
{
    // BuildCommandTemplate sets this flag and OutputFilePath reads it to choose the extension, so
    // the template has to be built before the output path.
    bool isMp4 = false;
    const QString commandTemplate = BuildCommandTemplate(settings, isMp4);
    const QString output = OutputFilePath(
        source, outputDir, settings.member(QStringLiteral("KeepExt")).asBool(), isMp4, platform);
    // The output path is worked out from the unquoted source and handed over unquoted; the quotes
    // seen in the expected lines are added while the command is built.
    return BuildFileCommand(commandTemplate, source, maxVolume, output);
}

// Creates the file, or empties an existing one, and writes one byte. It reports success as a bool
// because QVERIFY returns from the function it stands in, so the check has to be made in the test
// itself. The QFile destructor closes the file.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

// Qt Test runs the private slots as tests, in the order declared here. A slot whose name ends in
// _data is not a test: it fills the table for the slot of the same name, which then runs once per
// row. A slot without such a partner runs once. QFETCH finds a column by its name and type, so
// both must agree with addColumn.
class TestCommandBuilder : public QObject
{
    Q_OBJECT

private slots:
    void fullCommandLines_data();
    void fullCommandLines();
    void presetNumbers_data();
    void presetNumbers();
    void bufferSizeRounding_data();
    void bufferSizeRounding();
    void frameRateToInt_data();
    void frameRateToInt();
    void findVideoRate_data();
    void findVideoRate();
    void interlacedOutput_data();
    void interlacedOutput();
    void resolution_data();
    void resolution();
    void rateMode_data();
    void rateMode();
    void rotation_data();
    void rotation();
    void trimAndFilters_data();
    void trimAndFilters();
    void aPartSeeksBeforeTheInput();
    void volumeGain_data();
    void volumeGain();
    void volumeDetect();
    void outputFilePath_data();
    void outputFilePath();
    void pathsSurviveQuoting_data();
    void pathsSurviveQuoting();
    void settingsTextsStandAsTheyAre_data();
    void settingsTextsStandAsTheyAre();
    void outputWouldReplaceSource();
    void ffmpegProgramPath();
    void ffmpegIsFoundBelowTheProgramElseOnThePath_data();
    void ffmpegIsFoundBelowTheProgramElseOnThePath();
};

// Whole argument lines, compared character by character, so a change in the order, the blanks or
// the quoting of the arguments shows up here even when the narrower tests still pass. maxVolume is
// the measured peak in dB; 0 means that no gain argument is written.
void TestCommandBuilder::fullCommandLines_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("maxVolume");
    QTest::addColumn<QString>("expected");

    // An empty object shows every default at once: H.264 at 10000 kbit/s, hd1080, 25 frames, 16:9,
    // and an output name whose .m2t has become .mp4.
    QTest::newRow("defaults, H.264")
        << QByteArray("{}") << QStringLiteral("C:\\video\\clip.m2t") << 0.0
        << QStringLiteral(
               "-i \"C:\\video\\clip.m2t\" -metadata service_provider=\"Corvane\" -acodec aac -ac 2 -ab 128k "
               "-x264opts level=4:cabac=1:8x8dct=1:ref=1:bframes=0:b_pyramid=0:no-mixed-refs:weightp=0:aud=1:"
               "bitrate=10000:vbv-maxrate=10000:vbv-bufsize=1260:ratetol=1:vbv-init=1:keyint=25 -f mp4 "
               "-movflags use_metadata_tags -c:v libx264 -profile high -pix_fmt yuv420p -flags +cgop -s "
               "hd1080 "
               "-r 25 -g 25 -aspect 16:9 -y \"C:\\video\\output\\clip.mp4\"");
    // 50I means 50 fields a second, hence -r 25 and -g 25 together with the ilme and ildct flags.
    // The bit rate is repeated as minimum and maximum, while the buffer stays at 9776k. The output
    // is an .m2t although the source is a .ts.
    QTest::newRow("MPEG-2, PAL, 50I")
        << QByteArray(R"({"VFormat":1,"BitRate":18000,"Resolution":"PAL 720x576","AspectRatio":"4:3",)"
                      R"("FrameRate":"50I"})")
        << QStringLiteral("C:\\video\\clip.ts") << 0.0
        << QStringLiteral(
               "-i \"C:\\video\\clip.ts\" -metadata service_provider=\"Corvane\" -acodec aac -ac 2 -ab 128k "
               "-b:v 18000k -minrate 18000k -maxrate 18000k -bufsize 9776k -f mpegts -vcodec mpeg2video "
               "-sc_threshold 1000000000 -flags +cgop+ilme+ildct -s pal -r 25 -g 25 -aspect 4:3 "
               "-y \"C:\\video\\output\\clip.m2t\"");
    // Several rules in one line: Rotate 2 gives transpose=1, a peak of -6.4 dB gives a gain of 6.4
    // dB, and KeepExt turns clip.m2t into clip.m2t.mp4. The buffer is 5000 * 3.15 / 29.97 = 525.5,
    // written as 526. The volume comes first, then rotation, start, length and the free filter
    // text.
    QTest::newRow("H.264, HD720, 30P, rotated, trimmed, gain")
        << QByteArray(R"({"BitRate":5000,"Resolution":"HD720 1280x720","FrameRate":"30P","Rotate":2,)"
                      R"("Start":"1:01.234","Duration":"30","Filters":"-an","KeepExt":true})")
        << QStringLiteral("C:\\video\\clip.m2t") << -6.4
        << QStringLiteral(
               "-i \"C:\\video\\clip.m2t\" -af \"volume=6.4dB\" -vf \"transpose=1\" -ss 1:01.234 -t 30 -an "
               "-metadata service_provider=\"Corvane\" -acodec aac -ac 2 -ab 128k "
               "-x264opts level=4:cabac=1:8x8dct=1:ref=1:bframes=0:b_pyramid=0:no-mixed-refs:weightp=0:aud=1:"
               "bitrate=5000:vbv-maxrate=5000:vbv-bufsize=526:ratetol=1:vbv-init=1:keyint=30 -f mp4 "
               "-movflags use_metadata_tags -c:v libx264 -profile high -pix_fmt yuv420p -flags +cgop -s "
               "hd720 "
               "-r 30000/1001 -g 30 -aspect 16:9 -y \"C:\\video\\output\\clip.m2t.mp4\"");
    // The source size gives no -s; a constant quality stands where the bit rate and its buffer were.
    QTest::newRow("H.264, source size, constant quality")
        << QByteArray(R"({"Resolution":"Source","RateMode":1,"Quality":18,"BitRate":5000})")
        << QStringLiteral("C:\\video\\clip.m2t") << 0.0
        << QStringLiteral(
               "-i \"C:\\video\\clip.m2t\" -metadata service_provider=\"Corvane\" -acodec aac -ac 2 -ab 128k "
               "-x264opts level=4:cabac=1:8x8dct=1:ref=1:bframes=0:b_pyramid=0:no-mixed-refs:weightp=0:aud=1:"
               "crf=18:keyint=25 -f mp4 -movflags use_metadata_tags -c:v libx264 -profile high -pix_fmt "
               "yuv420p "
               "-flags +cgop -r 25 -g 25 -aspect 16:9 -y \"C:\\video\\output\\clip.mp4\"");
    // MPEG-2 has no constant quality; the aspect and the interlaced flags stay with the source size.
    QTest::newRow("MPEG-2, source size, 50I")
        << QByteArray(R"({"VFormat":1,"BitRate":6000,"Resolution":"Source","RateMode":1,"AspectRatio":"4:3",)"
                      R"("FrameRate":"50I"})")
        << QStringLiteral("C:\\video\\clip.ts") << 0.0
        << QStringLiteral(
               "-i \"C:\\video\\clip.ts\" -metadata service_provider=\"Corvane\" -acodec aac -ac 2 -ab 128k "
               "-b:v 6000k -minrate 6000k -maxrate 6000k -bufsize 9776k -f mpegts -vcodec mpeg2video "
               "-sc_threshold 1000000000 -flags +cgop+ilme+ildct -r 25 -g 25 -aspect 4:3 "
               "-y \"C:\\video\\output\\clip.m2t\"");
}

void TestCommandBuilder::fullCommandLines()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, source);
    QFETCH(double, maxVolume);
    QFETCH(QString, expected);

    // The Windows values are chosen explicitly, so the expected texts hold on whatever system the
    // tests run. The output folder in them is the default of these values.
    const PlatformValues windows = PlatformValues::windows();
    QCOMPARE(fileCommand(settingsFrom(settings), source, windows.defaultOutputDir, maxVolume, windows),
             expected);
}

// The numbers that follow from the frame rate preset at the default bit rate of 10000. The buffers
// agree with bit rate * 3.15 / real frame rate: for 24P, 31500 / 23.976 = 1313.8, so 1314; for
// 60P, 31500 / 59.94 = 525.5, so 526. An interlaced preset has the numbers of half its field rate:
// 60I equals 30P.
void TestCommandBuilder::presetNumbers_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("gop");
    QTest::addColumn<int>("keyInterval");
    QTest::addColumn<int>("bufferSize");

    QTest::newRow("24P") << "24P"
                         << "24000/1001" << 24 << 24 << 1314;
    QTest::newRow("25P") << "25P"
                         << "25" << 25 << 25 << 1260;
    QTest::newRow("30P") << "30P"
                         << "30000/1001" << 30 << 30 << 1051;
    QTest::newRow("50P") << "50P"
                         << "50" << 50 << 50 << 630;
    QTest::newRow("60P") << "60P"
                         << "60000/1001" << 60 << 60 << 526;
    QTest::newRow("50I") << "50I"
                         << "25" << 25 << 25 << 1260;
    QTest::newRow("60I") << "60I"
                         << "30000/1001" << 30 << 30 << 1051;
}

// Checks the numbers twice: first from the functions that derive them, then as they appear in the
// finished template. A failure in the second half alone points to the way the template is put
// together.
void TestCommandBuilder::presetNumbers()
{
    QFETCH(QString, preset);
    QFETCH(QString, rate);
    QFETCH(int, gop);
    QFETCH(int, keyInterval);
    QFETCH(int, bufferSize);

    const TVideoRateTableRow row = FindVideoRate(preset);
    // An unknown name gives the 25P row instead of an error, so the text is compared first to show
    // that the preset itself was found.
    QCOMPARE(row.text, preset);
    QCOMPARE(FrameRateToInt(row.FrameRate), gop);
    QCOMPARE(KeyFrameInterval(row), keyInterval);
    QCOMPARE(H264BufferSize(10000, row), bufferSize);

    // The raw strings leave an open quote on either side of the preset; for 24P the pieces join to
    // {"FrameRate":"24P"}.
    const QString command = templateFor(settingsFrom(R"({"FrameRate":")" + preset.toUtf8() + R"("})"));
    QVERIFY2(command.contains(QStringLiteral(" -r %1 -g %2 ").arg(rate).arg(gop)), qPrintable(command));
    QVERIFY2(command.contains(QStringLiteral(":vbv-bufsize=%1:").arg(bufferSize)), qPrintable(command));
    QVERIFY2(command.contains(QStringLiteral(":keyint=%1").arg(gop)), qPrintable(command));
    // The x264 settings have to stay together in one list, so the option may occur just once.
    QCOMPARE(command.count(QStringLiteral("-x264opts")), 1);
}

// Cases on the edge of rounding. Exact halves go to the even neighbour, which only rates that give
// a true .5 can show; other values go to the nearest whole number. The colon after the number
// keeps 158 from matching 1580.
void TestCommandBuilder::bufferSizeRounding_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("expected");

    // 1250 * 3.15 / 25 = 157.5, halfway between 157 and 158; 158 is the even one.
    QTest::newRow("157.5 goes to 158")
        << QByteArray(R"({"BitRate":1250,"FrameRate":"25P"})") << "vbv-bufsize=158:";
    // 3750 * 3.15 / 25 = 472.5. Rounding halves up would give 473, so this row together with the
    // one before tells the two rules apart.
    QTest::newRow("472.5 goes to 472")
        << QByteArray(R"({"BitRate":3750,"FrameRate":"25P"})") << "vbv-bufsize=472:";
    // 31500 / 59.94 = 525.53 is above the half, so it goes up for the ordinary reason and not
    // because 526 is even.
    QTest::newRow("525.5 goes up") << QByteArray(R"({"BitRate":10000,"FrameRate":"60P"})")
                                   << "vbv-bufsize=526:";
    // Names are compared with their case, so "25p" is unknown and falls back to the 25P row; the
    // result is the same 158 as for the correct name.
    QTest::newRow("unknown preset divides by 25")
        << QByteArray(R"({"BitRate":1250,"FrameRate":"25p"})") << "vbv-bufsize=158:";
    // VFormat 2 takes the MPEG-2 arguments, as 1 does in the other tests. Neither the low bit rate
    // nor the 60P preset moves the buffer from 9776k.
    QTest::newRow("MPEG-2 buffer is fixed")
        << QByteArray(R"({"VFormat":2,"BitRate":1250,"FrameRate":"60P"})") << "-bufsize 9776k ";
}

void TestCommandBuilder::bufferSizeRounding()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, expected);

    const QString command = templateFor(settingsFrom(settings));
    QVERIFY2(command.contains(expected), qPrintable(command));
}

// Rates come as a whole number or as a fraction in text. The fraction is divided and rounded to
// the nearest whole number, halves to the even one: 24000/1001 = 23.976 gives 24.
void TestCommandBuilder::frameRateToInt_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("expected");

    QTest::newRow("whole") << "50" << 50;
    QTest::newRow("24000/1001") << "24000/1001" << 24;
    QTest::newRow("60000/1001") << "60000/1001" << 60;
    // 5/2 = 2.5 gives 2 and 7/2 = 3.5 gives 4. Both rows are needed, since cutting off the
    // fraction would also pass the first and rounding halves up would also pass the second.
    QTest::newRow("half goes down to even") << "5/2" << 2;
    QTest::newRow("half goes up to even") << "7/2" << 4;
    // A zero denominator has to yield 0 instead of a division; callers get no other sign of a
    // malformed rate.
    QTest::newRow("zero denominator") << "25/0" << 0;
}

void TestCommandBuilder::frameRateToInt()
{
    QFETCH(QString, rate);
    QFETCH(int, expected);
    QCOMPARE(FrameRateToInt(rate), expected);
}

// A name must match a preset exactly, including its case. Anything else, the empty name included,
// yields the 25P row, so a lookup gives a usable rate even for unknown settings.
void TestCommandBuilder::findVideoRate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<double>("asReal");

    QTest::newRow("50I") << "50I"
                         << "50I"
                         << "25" << true << 25.0;
    QTest::newRow("24P") << "24P"
                         << "24P"
                         << "24000/1001" << false << 23.976;
    QTest::newRow("lower case is no match") << "25p"
                                            << "25P"
                                            << "25" << false << 25.0;
    // The near miss is not repaired to 60I: the result is the progressive 25P row, with a
    // different rate and without the interlaced flag.
    QTest::newRow("60i is no match") << "60i"
                                     << "25P"
                                     << "25" << false << 25.0;
    QTest::newRow("empty") << ""
                           << "25P"
                           << "25" << false << 25.0;
}

void TestCommandBuilder::findVideoRate()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, rate);
    QFETCH(bool, interlaced);
    QFETCH(double, asReal);

    const TVideoRateTableRow row = FindVideoRate(name);
    QCOMPARE(row.text, text);
    QCOMPARE(row.FrameRate, rate);
    QCOMPARE(row.Interlaced, interlaced);
    // QCOMPARE compares doubles with a small relative tolerance, so 23.976 need not agree to the
    // last bit.
    QCOMPARE(row.FrameRateAsReal, asReal);
}

// For H.264 an interlaced preset has to appear in two places: tff=1 at the end of the x264 list,
// and ilme and ildct among the codec flags. MPEG-2 has just the flags. The absent column catches
// leftovers that a search for the right text would overlook.
void TestCommandBuilder::interlacedOutput_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // The blank in " tff" matters: ":tff=1" inside the x264 list is wanted, while tff at the start
    // of an argument of its own is not.
    QTest::newRow("H.264 50I") << QByteArray(R"({"FrameRate":"50I"})")
                               << QStringList{QStringLiteral(":vbv-init=1:keyint=25:tff=1 -f mp4 "),
                                              QStringLiteral("-pix_fmt yuv420p -flags +cgop+ilme+ildct -s ")}
                               << QStringList{QStringLiteral("interlaced="), QStringLiteral(" tff")};
    QTest::newRow("H.264 60I") << QByteArray(R"({"FrameRate":"60I"})")
                               << QStringList{QStringLiteral(":keyint=30:tff=1 -f mp4 "),
                                              QStringLiteral("+cgop+ilme+ildct -s hd1080 -r 30000/1001 ")}
                               << QStringList{QStringLiteral("interlaced=")};
    // The progressive counterpart of 50I: the key interval is 50 instead of 25, and neither tff
    // nor ilme may occur.
    QTest::newRow("H.264 50P") << QByteArray(R"({"FrameRate":"50P"})")
                               << QStringList{QStringLiteral(":keyint=50 -f mp4 "),
                                              QStringLiteral("-pix_fmt yuv420p -flags +cgop -s ")}
                               << QStringList{QStringLiteral("tff"), QStringLiteral("ilme")};
    // MPEG-2 has no x264 list that could carry tff, so both words must be missing while the
    // interlaced flags remain.
    QTest::newRow("MPEG-2 60I") << QByteArray(R"({"VFormat":1,"FrameRate":"60I"})")
                                << QStringList{QStringLiteral(
                                       "-sc_threshold 1000000000 -flags +cgop+ilme+ildct -s ")}
                                << QStringList{QStringLiteral("tff"), QStringLiteral("x264")};
}

// Looks for each text separately, so a failure names the one text concerned along with the whole
// command.
void TestCommandBuilder::interlacedOutput()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    const QString command = templateFor(settingsFrom(settings));
    for (const QString& text : present)
        QVERIFY2(command.contains(text), qPrintable(text + QStringLiteral(" not in ") + command));
    for (const QString& text : absent)
        QVERIFY2(!command.contains(text), qPrintable(text + QStringLiteral(" in ") + command));
}

// The first word of the setting, in lower case, becomes the value of -s; a size after it is
// dropped, so "HD1080 1920x1080" gives hd1080. The word Source, in any case, leaves -s out.
void TestCommandBuilder::resolution_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name alone") << "HD1080"
                                << " -s hd1080 ";
    QTest::newRow("name and size") << "HD1080 1920x1080"
                                   << " -s hd1080 ";
    QTest::newRow("4K") << "4K 3840x2160"
                        << " -s 4k ";
    QTest::newRow("NTSC") << "NTSC 720x480"
                          << " -s ntsc ";
    // With no -s, the -r follows the flags directly. Expecting the two side by side proves that
    // nothing was written between them, not even a second blank.
    QTest::newRow("source size") << "Source"
                                 << "-flags +cgop -r ";
    QTest::newRow("source size, any case, with a blank") << "source SIZE"
                                                         << "-flags +cgop -r ";
    // The whole first word is compared, not its beginning, so "Sourcex" is passed on like any
    // other size name.
    QTest::newRow("a name only beginning like it") << "Sourcex"
                                                   << " -s sourcex ";
}

void TestCommandBuilder::resolution()
{
    QFETCH(QString, resolution);
    QFETCH(QString, expected);

    // The object is built member by member instead of from JSON text, so a row can hold any
    // characters without escaping. The member is set before the defaults are filled in, so that
    // the default resolution does not take its place.
    JsonValue settings = JsonValue::makeObject();
    settings.setMember(QStringLiteral("Resolution"), JsonValue::makeString(resolution));
    FillOptionDefaults(settings);
    const QString command = templateFor(settings);
    QVERIFY2(command.contains(expected), qPrintable(command));
}

// Which rate control the x264 list gets: the bit rate unless the mode names the constant quality,
// whose crf is held to x264's range.
void TestCommandBuilder::rateMode_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("expected");

    // The end of the x264 list from aud=1 on, shared by the three rows that must fall back to the
    // bit rate. The closing blank shows that the list ends after keyint.
    const QString bitRate =
        QStringLiteral(":aud=1:bitrate=10000:vbv-maxrate=10000:vbv-bufsize=1260:ratetol=1:"
                       "vbv-init=1:keyint=25 ");
    QTest::newRow("no mode") << QByteArray(R"({"Quality":30})") << bitRate;
    QTest::newRow("bit rate") << QByteArray(R"({"RateMode":0,"Quality":30})") << bitRate;
    // An unknown mode number behaves like mode 0 and is not reported as an error.
    QTest::newRow("a mode the list lacks") << QByteArray(R"({"RateMode":7})") << bitRate;
    // The row names no quality; the 23 comes from the defaults filled in by settingsFrom.
    QTest::newRow("quality, default crf") << QByteArray(R"({"RateMode":1})") << ":aud=1:crf=23:keyint=25 ";
    // An explicit 0 is a valid quality and must not be mistaken for a missing one, which would
    // give 23.
    QTest::newRow("quality 0") << QByteArray(R"({"RateMode":1,"Quality":0})") << ":aud=1:crf=0:keyint=25 ";
    // Values outside the range are moved to its nearer end: 70 becomes 51, and -3 in the next row
    // becomes 0.
    QTest::newRow("quality above 51")
        << QByteArray(R"({"RateMode":1,"Quality":70})") << ":aud=1:crf=51:keyint=25 ";
    QTest::newRow("quality below 0") << QByteArray(R"({"RateMode":1,"Quality":-3})")
                                     << ":aud=1:crf=0:keyint=25 ";
}

void TestCommandBuilder::rateMode()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, expected);

    const QString command = templateFor(settingsFrom(settings));
    QVERIFY2(command.contains(expected), qPrintable(command));
    // The expected text tells which mode the row is about. The options of the other mode must then
    // be missing, because a list with both crf and bitrate would ask x264 for two rate controls at
    // once.
    if (expected.contains(QStringLiteral("crf="))) {
        QVERIFY2(!command.contains(QStringLiteral("bitrate")) && !command.contains(QStringLiteral("vbv")),
                 qPrintable(command));
    } else {
        QVERIFY2(!command.contains(QStringLiteral("crf")), qPrintable(command));
    }
}

// Rotate 1 to 4 map to transpose 0 to 3, one less than the setting. 0 and numbers outside 1 to 5
// give no argument at all. A result that is not empty ends in a blank, so the next argument can be
// joined directly.
void TestCommandBuilder::rotation_data()
{
    QTest::addColumn<int>("rotate");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0") << 0 << "";
    QTest::newRow("1") << 1 << "-vf \"transpose=0\" ";
    QTest::newRow("2") << 2 << "-vf \"transpose=1\" ";
    QTest::newRow("3") << 3 << "-vf \"transpose=2\" ";
    QTest::newRow("4") << 4 << "-vf \"transpose=3\" ";
    // The transpose filter has no half turn of its own; two quarter turns counterclockwise in one
    // filter chain make 180 degrees.
    QTest::newRow("5") << 5 << "-vf \"transpose=2,transpose=2\" ";
    QTest::newRow("6 is none") << 6 << "";
    QTest::newRow("-1 is none") << -1 << "";
}

void TestCommandBuilder::rotation()
{
    QFETCH(int, rotate);
    QFETCH(QString, expected);

    // No defaults are filled in here: VideoFilterArgs has to work with an object that holds
    // nothing but the rotation.
    JsonValue settings = JsonValue::makeObject();
    settings.setMember(QStringLiteral("Rotate"), JsonValue::makeInt(rotate));
    QCOMPARE(VideoFilterArgs(settings), expected);
}

// Start, length and free filter text lose the white space around them, and a text that is blank
// after that counts as not given. Each part that remains ends in a blank, so leaving one out never
// leaves two blanks in a row.
void TestCommandBuilder::trimAndFilters_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing") << QByteArray("{}") << "";
    QTest::newRow("blank start") << QByteArray(R"({"Start":"   "})") << "";
    QTest::newRow("start with blanks around") << QByteArray(R"({"Start":" 5 "})") << "-ss 5 ";
    // The backslashes stand in a raw string, so it is the JSON parser and not the compiler that
    // turns them into a tab and a line break.
    QTest::newRow("tab and line break trimmed") << QByteArray(R"({"Duration":"\t30\r\n"})") << "-t 30 ";
    QTest::newRow("filters only") << QByteArray(R"({"Filters":"  -an -sn "})") << "-an -sn ";
    // The members are deliberately out of order in the JSON: the output order is fixed as
    // rotation, start, length, filters, whatever order the settings have.
    QTest::newRow("all, in order")
        << QByteArray(R"({"Filters":"-an","Duration":"30","Start":"1:01.234","Rotate":5})")
        << "-vf \"transpose=2,transpose=2\" -ss 1:01.234 -t 30 -an ";
}

// Checks the arguments by themselves, from settings without defaults, and then their place in a
// whole command with the defaults filled in.
void TestCommandBuilder::trimAndFilters()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, expected);

    QCOMPARE(VideoFilterArgs(JsonValue::parse(settings)), expected);

    // In the command the arguments follow the source and the volume argument after one blank.
    const PlatformValues windows = PlatformValues::windows();
    // A peak of 0 gives no volume argument, so the expected text has to follow the source
    // directly. In the row with no arguments, -metadata comes right after the one blank.
    const QString command = fileCommand(settingsFrom(settings), QStringLiteral("C:\\v\\a.ts"),
                                        QStringLiteral("C:\\o\\"), 0, windows);
    QVERIFY2(
        command.startsWith(QStringLiteral("-i \"C:\\v\\a.ts\" ") + expected + QStringLiteral("-metadata ")),
        qPrintable(command));
}

// A job's part of its source: the start before the input, so that ffmpeg does not decode the whole
// source up to it; the length stays after it.
void TestCommandBuilder::aPartSeeksBeforeTheInput()
{
    // SeekInput moves the start from VideoFilterArgs to InputSeekArgs. The two functions have to
    // agree on this: otherwise -ss would appear twice and skip twice, or be lost.
    const QByteArray settings = R"({"Start":"20.5","Duration":"10","SeekInput":true})";
    QCOMPARE(VideoFilterArgs(JsonValue::parse(settings)), QStringLiteral("-t 10 "));
    QCOMPARE(InputSeekArgs(JsonValue::parse(settings)), QStringLiteral("-ss 20.5 "));
    // A start without SeekInput belongs to VideoFilterArgs, so there is nothing to write before
    // the input. The next line is the opposite case, where the switch is set but no start is
    // given.
    QCOMPARE(InputSeekArgs(JsonValue::parse(QByteArray(R"({"Start":"20.5"})"))), QString());
    QCOMPARE(InputSeekArgs(JsonValue::parse(QByteArray(R"({"SeekInput":true})"))), QString());
    const PlatformValues windows = PlatformValues::windows();
    const QString command = fileCommand(settingsFrom(settings), QStringLiteral("C:\\v\\a.ts"),
                                        QStringLiteral("C:\\o\\"), 0, windows);
    // The order is the point here: -ss before -i applies to the input, whereas -t after it limits
    // the output to 10 seconds.
    QVERIFY2(command.startsWith(QStringLiteral("-ss 20.5 -i \"C:\\v\\a.ts\" -t 10 -metadata ")),
             qPrintable(command));
}

// The gain is the measured peak with its sign reversed, which brings the peak to 0 dB: -6.4 gives
// +6.4, and 1.5 gives -1.5. It has at most two decimals and no trailing zeros. Here the blank
// stands in front, because the text is appended directly after the quoted source.
void TestCommandBuilder::volumeGain_data()
{
    QTest::addColumn<double>("maxVolume");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << 0.0 << "";
    QTest::newRow("-6.4 dB raises by 6.4") << -6.4 << " -af \"volume=6.4dB\"";
    QTest::newRow("+1.5 dB lowers by 1.5") << 1.5 << " -af \"volume=-1.5dB\"";
    QTest::newRow("whole number") << -3.0 << " -af \"volume=3dB\"";
    QTest::newRow("two decimals at most") << -12.345678 << " -af \"volume=12.35dB\"";
    QTest::newRow("trailing zero dropped") << -0.5 << " -af \"volume=0.5dB\"";
    // Only a peak of exactly 0 leaves the argument out; the test is made before rounding. 0.001
    // therefore still gives an argument, and its reversed sign must not show up as "-0dB".
    QTest::newRow("rounds to nothing") << 0.001 << " -af \"volume=0dB\"";
}

void TestCommandBuilder::volumeGain()
{
    QFETCH(double, maxVolume);
    QFETCH(QString, expected);
    QCOMPARE(VolumeGainArgs(maxVolume), expected);
}

// The measuring run decodes the source and throws the result away, so it ends in the null device
// of the platform. The second call has quotes and a %s in the path: the quotes get a backslash,
// and the %s stays as it is instead of being taken as a slot.
void TestCommandBuilder::volumeDetect()
{
    QCOMPARE(VolumeDetectArgs(QStringLiteral("C:\\video\\clip.m2t"), PlatformValues::windows()),
             QStringLiteral("-i \"C:\\video\\clip.m2t\" -af \"volumedetect\" -f null NUL"));
    QCOMPARE(VolumeDetectArgs(QStringLiteral("/v/a \"b\" %s.ts"), PlatformValues::posix()),
             QStringLiteral("-i \"/v/a \\\"b\\\" %s.ts\" -af \"volumedetect\" -f null /dev/null"));
}

// The output name is the part of the source after its last separator. The extension is replaced,
// or kept with the new one behind it when keepExt is set; MP4 output ends in .mp4 and the rest in
// .m2t.
void TestCommandBuilder::outputFilePath_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("keepExt");
    QTest::addColumn<bool>("mp4");
    QTest::addColumn<QString>("expected");

    // This folder already ends in a separator, which must not be doubled. The rows with D:\out and
    // /o cover a folder without one.
    const QString out = QStringLiteral("C:\\video\\output\\");
    QTest::newRow("mp4") << true << "C:\\video\\clip.m2t" << out << false << true
                         << "C:\\video\\output\\clip.mp4";
    QTest::newRow("mp4, extension kept")
        << true << "C:\\video\\clip.m2t" << out << true << true << "C:\\video\\output\\clip.m2t.mp4";
    QTest::newRow("MPEG-2") << true << "C:\\video\\clip.m2t" << out << false << false
                            << "C:\\video\\output\\clip.m2t";
    QTest::newRow("MPEG-2, extension kept")
        << true << "C:\\video\\clip.ts" << out << true << false << "C:\\video\\output\\clip.ts.m2t";
    QTest::newRow("no extension") << true << "C:\\video\\clip" << out << false << true
                                  << "C:\\video\\output\\clip.mp4";
    // The dot is looked for in the file name alone. Searching the whole path would cut it at "my"
    // and lose the name.
    QTest::newRow("dot in the folder only")
        << true << "C:\\my.videos\\clip" << out << false << true << "C:\\video\\output\\clip.mp4";
    QTest::newRow("last dot counts") << true << "C:\\v\\a.b.ts" << out << false << true
                                     << "C:\\video\\output\\a.b.mp4";
    QTest::newRow("forward slashes") << true << "C:/video/clip.m2t" << out << false << true
                                     << "C:\\video\\output\\clip.mp4";
    // With the Windows values the colon of a drive ends the folder part too, so "D:clip.ts" leaves
    // clip and no part of the drive.
    QTest::newRow("drive only") << true << "D:clip.ts" << out << false << true
                                << "C:\\video\\output\\clip.mp4";
    QTest::newRow("folder without separator") << true << "C:\\video\\clip.m2t"
                                              << "D:\\out" << false << true << "D:\\out\\clip.mp4";
    // An empty folder is treated like one that lacks its separator: one is added, and the name
    // lands in the root, not in the current folder.
    QTest::newRow("empty folder is the root") << true << "C:\\video\\clip.m2t"
                                              << "" << false << true << "\\clip.mp4";
    QTest::newRow("posix") << false << "/home/u/Videos/clip.ts"
                           << "/home/u/Videos/output/" << false << true << "/home/u/Videos/output/clip.mp4";
    // With the posix values only the slash separates, so a\b.ts is one file name and keeps its
    // backslash in the output.
    QTest::newRow("posix, backslash is part of the name") << false << "/v/a\\b.ts"
                                                          << "/o" << false << false << "/o/a\\b.m2t";
}

void TestCommandBuilder::outputFilePath()
{
    QFETCH(bool, windows);
    QFETCH(QString, source);
    QFETCH(QString, folder);
    QFETCH(bool, keepExt);
    QFETCH(bool, mp4);
    QFETCH(QString, expected);

    // The platform is passed as a value, so the rules of both systems are tested on either one.
    const PlatformValues platform = windows ? PlatformValues::windows() : PlatformValues::posix();
    QCOMPARE(OutputFilePath(source, folder, keepExt, mp4, platform), expected);
}

// Paths with characters that mean something to the quoting, to the slots of the template or to
// ffmpeg's own options. The command is split again afterwards, and each path must come back
// exactly as it went in.
void TestCommandBuilder::pathsSurviveQuoting_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("outputDir");

    QTest::newRow("blanks") << "C:\\my videos\\a clip.m2t"
                            << "D:\\out put\\";
    QTest::newRow("double quotes") << "C:\\v\\say \"hi\".m2t"
                                   << "C:\\o\"ut\\";
    // The path contains a backslash directly before a quote: a\"b.m2t. Escaping the quote alone
    // would let the two backslashes be read as one and the quote as the end of the argument.
    QTest::newRow("backslash before a quote") << "C:\\v\\a\\\"b.m2t"
                                              << "C:\\o\\";
    QTest::newRow("percent signs") << "C:\\v\\100% %s %% %intinp% %d.m2t"
                                   << "C:\\%s\\%%\\";
    // A source called -i.m2t looks like an option, but stays a file name because it stands as the
    // value of -i.
    QTest::newRow("leading dash") << "-i.m2t"
                                  << "-y\\";
    QTest::newRow("non-ASCII") << "C:\\видео\\клип.m2t"
                               << "C:\\вывод\\";
    QTest::newRow("posix") << "/home/u/it's \"50%\".ts"
                           << "/tmp/out dir/";
}

void TestCommandBuilder::pathsSurviveQuoting()
{
    QFETCH(QString, source);
    QFETCH(QString, outputDir);

    // The row needs no platform column: a source that begins with a slash is a posix path, the
    // others are Windows paths.
    const PlatformValues platform =
        source.startsWith(u'/') ? PlatformValues::posix() : PlatformValues::windows();
    // A start and a filter text put further arguments between source and output, so the checks at
    // both ends do not depend on a short command.
    const JsonValue settings = settingsFrom(R"({"Start":"1","Filters":"-an"})");
    const QString output = OutputFilePath(source, outputDir, false, true, platform);

    // Splitting expects a whole command line, so a quoted program name is put in front. It takes
    // index 0, and -i follows at index 1.
    const QStringList encode = SplitCommandLine(QStringLiteral("\"ffmpeg\" ") +
                                                fileCommand(settings, source, outputDir, -2, platform));
    // Guards the fixed positions read below; at() must not be called with an index beyond the end
    // of the list.
    QVERIFY(encode.size() > 6);
    QCOMPARE(encode.at(1), QStringLiteral("-i"));
    QCOMPARE(encode.at(2), source);
    QCOMPARE(encode.at(3), QStringLiteral("-af"));
    QCOMPARE(encode.at(4), QStringLiteral("volume=2dB"));
    // The output has to be the last argument, with the -y that permits overwriting directly before
    // it, so the two are counted from the end.
    QCOMPARE(encode.at(encode.size() - 2), QStringLiteral("-y"));
    QCOMPARE(encode.last(), output);

    // The same source in the measuring run, which is built by another function and must quote it
    // just as well. mid(1) leaves out the program name, and the rest is compared in full.
    const QStringList measure =
        SplitCommandLine(QStringLiteral("\"ffmpeg\" ") + VolumeDetectArgs(source, platform));
    QCOMPARE(measure.mid(1),
             (QStringList{QStringLiteral("-i"), source, QStringLiteral("-af"), QStringLiteral("volumedetect"),
                          QStringLiteral("-f"), QStringLiteral("null"), platform.nullDevice}));
}

// Free texts from the settings may look like the slots and placeholders used for building the
// command. They must reach ffmpeg letter by letter, neither replaced nor with their percent signs
// reduced.
void TestCommandBuilder::settingsTextsStandAsTheyAre_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("expectedArgs");

    QTest::newRow("slot in filters") << QByteArray(R"({"Filters":"-metadata title=%s"})")
                                     << QStringList{QStringLiteral("-metadata"), QStringLiteral("title=%s")};
    // Names between percent signs, doubled signs and three at the end: an escape that is undone
    // once too often or too seldom would change their number.
    QTest::newRow("placeholders in filters")
        << QByteArray(R"({"Filters":"-metadata comment=%bitrate%%gop%%intinp%%%"})")
        << QStringList{QStringLiteral("-metadata"), QStringLiteral("comment=%bitrate%%gop%%intinp%%%")};
    QTest::newRow("slot in start") << QByteArray(R"({"Start":"%s"})")
                                   << QStringList{QStringLiteral("-ss"), QStringLiteral("%s")};
    QTest::newRow("placeholder in aspect")
        << QByteArray(R"({"AspectRatio":"%resolut%"})")
        << QStringList{QStringLiteral("-aspect"), QStringLiteral("%resolut%")};
    QTest::newRow("odd percent in duration")
        << QByteArray(R"({"Duration":"5%"})") << QStringList{QStringLiteral("-t"), QStringLiteral("5%")};
    // Resolution names are put in lower case, so "%S" turns into "%s", a slot that was not there
    // in the setting. It must remain plain text as well.
    QTest::newRow("percent in resolution") << QByteArray(R"({"Resolution":"%S 1x1"})")
                                           << QStringList{QStringLiteral("-s"), QStringLiteral("%s")};
}

void TestCommandBuilder::settingsTextsStandAsTheyAre()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, expectedArgs);

    const QString source = QStringLiteral("C:\\v\\a.m2t");
    const PlatformValues windows = PlatformValues::windows();
    const QStringList args =
        SplitCommandLine(QStringLiteral("\"ffmpeg\" ") +
                         fileCommand(settingsFrom(settings), source, QStringLiteral("C:\\o\\"), 0, windows));
    // If a text from the settings had used up a slot, the source or the output would end up in the
    // wrong place, so both are checked before the text itself.
    QCOMPARE(args.at(2), source);
    QCOMPARE(args.last(), QStringLiteral("C:\\o\\a.mp4"));
    // Finds the first match. The command has a -metadata of its own for the service provider, but
    // the filter text stands before it, so the first one is the one from the settings.
    const qsizetype at = args.indexOf(expectedArgs.first());
    // Index 0 is the program name and -1 means not found, so a real match is greater than 0.
    QVERIFY2(at > 0, qPrintable(args.join(u'|')));
    QCOMPARE(args.mid(at, expectedArgs.size()), expectedArgs);
}

// Uses real files, because two different paths can lead to the same file and comparing texts would
// miss that. The folder "videos" holds the source and an .mp4, "linked" is a link to that folder,
// and "other" holds a link to the source. QTemporaryDir removes it all at the end.
void TestCommandBuilder::outputWouldReplaceSource()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString videos = dir.filePath(QStringLiteral("videos"));
    QVERIFY(QDir().mkpath(videos));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("other"))));
    const QString source = videos + QStringLiteral("/clip.m2t");
    QVERIFY(touch(source));
    QVERIFY(touch(videos + QStringLiteral("/clip.mp4")));
    QVERIFY(QFile::link(videos, dir.filePath(QStringLiteral("linked"))));
    QVERIFY(QFile::link(source, dir.filePath(QStringLiteral("other/clip.m2t"))));

    // The name is shown when a case fails; without it the loop would not tell which of the paths
    // was meant.
    struct Case
    {
        const char* name;
        QString output;
        bool expected;
    };
    // The first five outputs reach the source by different ways and must be refused. The other
    // three name a different file, a file not yet made and a folder that does not exist, none of
    // which can overwrite the source.
    const Case cases[] = {
        {"same path", source, true},
        {"through ..", dir.filePath(QStringLiteral("other/../videos/clip.m2t")), true},
        {"through ./", videos + QStringLiteral("/./clip.m2t"), true},
        {"through a linked folder", dir.filePath(QStringLiteral("linked/clip.m2t")), true},
        {"a link to the source", dir.filePath(QStringLiteral("other/clip.m2t")), true},
        {"another file", videos + QStringLiteral("/clip.mp4"), false},
        {"not there yet", dir.filePath(QStringLiteral("other/clip.mp4")), false},
        {"no such folder", dir.filePath(QStringLiteral("missing/clip.m2t")), false},
    };
    for (const Case& c : cases)
        QVERIFY2(OutputWouldReplaceSource(source, c.output) == c.expected, c.name);
    // Here the two paths are equal, yet the source does not exist, so there is nothing to lose and
    // the answer is no.
    QVERIFY(!OutputWouldReplaceSource(dir.filePath(QStringLiteral("gone.m2t")),
                                      dir.filePath(QStringLiteral("gone.m2t"))));

    // The case the queue meets: an MPEG-2 encode of an .m2t into its own folder, named by a link.
    const PlatformValues& platform = PlatformValues::current();
    // Without the kept extension, clip.m2t becomes clip.m2t again, and the linked folder leads
    // back to the source.
    QVERIFY(OutputWouldReplaceSource(
        source, OutputFilePath(source, dir.filePath(QStringLiteral("linked")), false, false, platform)));
    // With the extension kept the name is clip.m2t.m2t, a different file in the same folder, so
    // the encode may go ahead.
    QVERIFY(!OutputWouldReplaceSource(
        source, OutputFilePath(source, dir.filePath(QStringLiteral("linked")), true, false, platform)));
}

// Both forms of the folder must work: one ends in a separator, the other gets it added. The
// platform values decide the separator and whether .exe is appended.
void TestCommandBuilder::ffmpegProgramPath()
{
    QCOMPARE(FfmpegProgramPath(QStringLiteral("C:\\Program Files\\Taviencoder\\"), PlatformValues::windows()),
             QStringLiteral("C:\\Program Files\\Taviencoder\\ffmpeg\\bin\\ffmpeg.exe"));
    QCOMPARE(FfmpegProgramPath(QStringLiteral("/opt/tavi"), PlatformValues::posix()),
             QStringLiteral("/opt/tavi/ffmpeg/bin/ffmpeg"));
}

// A build links ffmpeg and ffprobe below the program's folder; an installed copy has neither there
// and uses those on the search path. Which copies exist: "ffmpeg", "ffprobe", both or none, below
// the program's folder and on the search path; the programs are only looked for, never run.
void TestCommandBuilder::ffmpegIsFoundBelowTheProgramElseOnThePath_data()
{
    // The names of the programs to create in each folder. An entry with ":text" at its end becomes
    // a file of that name which is not executable.
    QTest::addColumn<QStringList>("below");
    QTest::addColumn<QStringList>("onPath");
    QTest::addColumn<QString>("ffmpegFrom"); // "below" or "path"
    QTest::addColumn<QString>("ffprobeFrom");

    const QStringList both{QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")};
    QTest::newRow("a build: both below") << both << both << "below"
                                         << "below";
    QTest::newRow("installed: both on the path") << QStringList() << both << "path"
                                                 << "path";
    // The two programs are looked for separately: finding ffmpeg below does not tie ffprobe to the
    // same folder.
    QTest::newRow("ffprobe missing below") << QStringList{QStringLiteral("ffmpeg")} << both << "below"
                                           << "path";
    // The start then fails as the program's own copy missing always did.
    QTest::newRow("none anywhere") << QStringList() << QStringList() << "below"
                                   << "below";
    // A file with the right name but no permission to run must be passed over, and the search goes
    // on along the path.
    QTest::newRow("a file below that is no program")
        << QStringList{QStringLiteral("ffmpeg:text")} << both << "path"
        << "path";
}

void TestCommandBuilder::ffmpegIsFoundBelowTheProgramElseOnThePath()
{
    QFETCH(QStringList, below);
    QFETCH(QStringList, onPath);
    QFETCH(QString, ffmpegFrom);
    QFETCH(QString, ffprobeFrom);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The slash at the end is needed, because the next line appends the subfolder without adding
    // one.
    const QString programDir = dir.filePath(QStringLiteral("program/"));
    const QString belowDir = programDir + QStringLiteral("ffmpeg/bin");
    const QString pathDir = dir.filePath(QStringLiteral("path"));
    // Fills one folder according to a list of entries and returns false if a file cannot be
    // written. The folder is made even for an empty list, so that "nothing found" means an empty
    // folder and not a missing one.
    const auto place = [](const QString& folder, const QStringList& names) {
        QDir().mkpath(folder);
        for (const QString& entry : names) {
            // Cuts off the ":text" mark: "ffmpeg:text" creates a file called ffmpeg. An entry
            // without a colon is returned whole.
            const QString name = entry.section(u':', 0, 0);
            QFile file(folder + u'/' + name);
            if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n") < 0)
                return false;
            // Newly created files are normally not executable, so the permission is added for the
            // real programs and merely left out for the marked ones.
            if (!entry.endsWith(QLatin1String(":text")))
                file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        return true;
    };
    QVERIFY(place(belowDir, below));
    QVERIFY(place(pathDir, onPath));
    const QByteArray oldPath = qgetenv("PATH");
    // PATH belongs to the whole process, so it must be put back for the rows and tests that
    // follow. A failing QCOMPARE returns early from the function; the guard runs even then, which
    // a plain call at the end would not.
    const auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });
    // Replaces the path instead of extending it, so that an ffmpeg installed on the machine cannot
    // be found and change the result.
    qputenv("PATH", QFile::encodeName(pathDir));

    const QString ffmpeg = FindFfmpeg(programDir);
    QCOMPARE(ffmpeg, (ffmpegFrom == QLatin1String("below") ? belowDir : pathDir) + QStringLiteral("/ffmpeg"));
    // The search for ffprobe starts from the ffmpeg found before, so this check depends on the one
    // above it having passed.
    QCOMPARE(FindFfprobe(ffmpeg),
             (ffprobeFrom == QLatin1String("below") ? belowDir : pathDir) + QStringLiteral("/ffprobe"));
}

// The tests need neither an event loop nor an application object, so the variant of main without
// one is enough. The .moc file is included because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_APPLESS_MAIN(TestCommandBuilder)
#include "test_command_builder.moc"
