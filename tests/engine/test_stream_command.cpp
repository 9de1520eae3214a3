// The command lines of the encoder table: every stored settings record of the classic shape gives
// the line it always gave, each encoder row (the hardware ones included) its own exact line, and
// the combinations an output cannot hold are refused before any pass, naming both.

#include "engine/ffmpeg/CommandBuilder.h"
#include "engine/ffmpeg/TEncodeRunSetup.h"
#include "engine/settings/OptionDefaults.h"
#include "engine/settings/SettingsCheck.h"
#include "engine/settings/TVideoEncoderRow.h"
#include "recordstore/TDbFile.h"
#include "json/JsonValue.h"

#include <QTest>

namespace {

// The expected lines of encoderLines_data spell out this path and the base name clip in full, so a
// change here has to be carried into each of them.
const QString Source = QStringLiteral("/video/clip.m2t"); // not there: the maps come from specifiers

// Adds only the output folder and fills in no defaults. A caller that needs the full set of
// options runs FillOptionDefaults afterwards, while setupOf hands the record on as it is.
JsonValue settingsFrom(const QByteArray& json)
{
    JsonValue settings = JsonValue::parse(json);
    // Q_ASSERT is empty when Qt's debug checks are off, so a typing error in a record's JSON is
    // stopped here only in a debug build.
    Q_ASSERT(settings.isObject());
    // The same folder is written out again in classicLine and in the expected lines, and all of
    // them have to agree for the output paths to match.
    settings.setMember(QStringLiteral("OutputDir"), JsonValue::makeString(QStringLiteral("/out")));
    return settings;
}

// The setup gets a deep copy, so nothing it does to its settings reaches the value of the caller.
TEncodeRunSetup setupOf(const JsonValue& settings)
{
    // One default-constructed store, made at the first call, serves the rows of all the tests.
    // Being static, it outlives each setup made from it, and no row may count on finding it fresh.
    static TDbFile store;
    return TEncodeRunSetup::FromSettings(store, settings.deepCopy());
}

// The line a setup gives for `source`, as a run starts it.
QString lineOf(const TEncodeRunSetup& setup, const QString& source = Source)
{
    // The output name comes from the setup itself, so a comparison of lines also checks the folder
    // and the extension the container gives. The 0 is the one classicLine passes to
    // BuildFileCommand, which keeps the two lines comparable.
    return setup.EncodingArgs(source, 0, setup.OutputFor(source));
}

// The landed program's line for `json`: its reader (the defaults) and its builder, which know
// nothing of the encoder choice.
QString classicLine(const QByteArray& json)
{
    JsonValue settings = settingsFrom(json);
    // Has to come before the template is built: a record such as {} names no options at all, and
    // the builder is given nothing but these settings.
    FillOptionDefaults(settings);
    // Filled in by BuildCommandTemplate and read by OutputFilePath below, so the template has to
    // be built before the output path is asked for.
    bool isMp4 = false;
    const QString commandTemplate = BuildCommandTemplate(settings, isMp4);
    return BuildFileCommand(commandTemplate, Source, 0,
                            OutputFilePath(Source, QStringLiteral("/out"), false, isMp4));
}

} // namespace

// Qt Test runs each _data slot once and then the slot of the same name once for each row it added,
// so the two names have to stay paired. The rows give small JSON records. A setup is made from
// each, and either its whole command line or its list of problems is compared with the expected
// text. The last slot has no rows and walks the encoder table itself.
class TestStreamCommand : public QObject
{
    Q_OBJECT

private slots:
    void classicRecordsUnchanged_data();
    void classicRecordsUnchanged();
    void encoderLines_data();
    void encoderLines();
    void refusedSettings_data();
    void refusedSettings();
    void everyRowHasItsContainers();
};

// Records written before the choice, and records this version writes with the choice at what was
// always made, give the landed line byte for byte.
void TestStreamCommand::classicRecordsUnchanged_data()
{
    // QFETCH finds a column by this name and type at run time, so a rename here has to be repeated
    // in classicRecordsUnchanged. The first column goes through the setup, the second through
    // classicLine.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("landedRecord");
    // A fragment without braces or outer commas: the rows put it in the middle or at the end of an
    // object. %1 is the container, and each row replaces it in a copy of its own because the
    // fragment is shared.
    const QByteArray choice =
        R"("Container":"%1","AudioCodec":"aac","AudioBitRate":128,"AudioChannels":"stereo","AudioTracks":"first","Subtitles":"none")";
    QTest::newRow("empty record") << QByteArray("{}") << QByteArray("{}");
    QTest::newRow("mpeg2 by VFormat") << QByteArray(R"({"VFormat":1,"BitRate":18000,"FrameRate":"50I"})")
                                      << QByteArray(R"({"VFormat":1,"BitRate":18000,"FrameRate":"50I"})");
    // Ordinary options follow the choice members to show that they still reach the line. The
    // landed record is the same one with the choice members taken out.
    QTest::newRow("h264 written with the choice")
        << (R"({"VFormat":0,"VideoCodec":"h264",)" + QByteArray(choice).replace("%1", "mp4") +
            R"(,"Rotate":2,"Start":"5","Filters":"-an","RateMode":1,"Quality":20})")
        << QByteArray(R"({"VFormat":0,"Rotate":2,"Start":"5","Filters":"-an","RateMode":1,"Quality":20})");
    QTest::newRow("mpeg2 written with the choice")
        << (R"({"VFormat":1,"VideoCodec":"mpeg2",)" + QByteArray(choice).replace("%1", "ts") + "}")
        << QByteArray(R"({"VFormat":1})");
    // The two members disagree and VideoCodec has to win, so the landed record says VFormat 1
    // where this one says 0. classicLine goes by VFormat and would give another line for this
    // record, so the test skips its second comparison for it. It knows the row by the exact text
    // of the members, so a change in their order or values has to be made there too.
    QTest::newRow("choice wins over an old VFormat")
        << QByteArray(R"({"VFormat":0,"BitRate":9000,"VideoCodec":"mpeg2"})")
        << QByteArray(R"({"VFormat":1,"BitRate":9000})");
    // No Container is given, so the encoder's own default has to be filled in and still count as
    // classic. The line wanted is that of an empty record.
    QTest::newRow("default container of the row")
        << QByteArray(R"({"VideoCodec":"h264","AudioCodec":"aac"})") << QByteArray(R"({})");
}

void TestStreamCommand::classicRecordsUnchanged()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, landedRecord);
    // The record goes in without FillOptionDefaults, unlike in classicLine, so the setup has to
    // supply the absent options itself.
    const TEncodeRunSetup setup = setupOf(settingsFrom(record));
    QVERIFY(setup.Classic);
    // Checked before the lines are compared, so a refused record fails with its reasons and not
    // with a long difference between two lines.
    QVERIFY2(setup.Problems.isEmpty(), qPrintable(setup.Problems.join(u'\n')));
    QCOMPARE(lineOf(setup), classicLine(landedRecord));
    // The landed reader of the record this version wrote ignores the new members.
    if (!record.contains("\"VFormat\":0,\"BitRate\":9000,\"VideoCodec\":\"mpeg2\""))
        QCOMPARE(classicLine(record), classicLine(landedRecord));
}

void TestStreamCommand::encoderLines_data()
{
    // Each record is written as briefly as it can be: what it leaves out shows in the expected
    // line as a default, such as 10000k for the video and 128k for the audio.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("expected");
    // The buffer follows the bit rate: 10000 gives 1260 here, and 5000 gives 630 in the interlaced
    // H.264 row. Matroska gets neither the hvc1 tag nor the -movflags that the MP4 rows carry.
    QTest::newRow("hevc in matroska at the bit rate")
        << QByteArray(R"({"VideoCodec":"hevc","Container":"mkv"})")
        << QStringLiteral(
               "-i \"/video/clip.m2t\" -map 0:v:0 -map 0:a:0? -map_metadata 0 -map_chapters 0 -metadata "
               "service_provider=\"Corvane\" -c:a aac -ac 2 -b:a 128k -c:v libx265 -preset medium "
               "-pix_fmt yuv420p -b:v 10000k -maxrate 10000k -bufsize 1260k -flags +cgop -s hd1080 -r 25 "
               "-g 250 -aspect 16:9 -f matroska -y \"/out/clip.mkv\"");
    // With RateMode 1 the -crf value takes the place of -b:v, -maxrate and -bufsize, and the
    // source size drops -s. No container is named, so the row also shows that this encoder
    // defaults to MP4, which brings the hvc1 tag.
    QTest::newRow("hevc 10-bit in mp4 at a quality, source size")
        << QByteArray(R"({"VideoCodec":"hevc10","RateMode":1,"Quality":24,"Resolution":"Source"})")
        << QStringLiteral(
               "-i \"/video/clip.m2t\" -map 0:v:0 -map 0:a:0? -map_metadata 0 -map_chapters 0 -metadata "
               "service_provider=\"Corvane\" -c:a aac -ac 2 -b:a 128k -c:v libx265 -preset medium "
               "-profile:v main10 -pix_fmt yuv420p10le -crf 24 -tag:v hvc1 -flags +cgop -r 25 -g 250 "
               "-aspect 16:9 -f mp4 -movflags use_metadata_tags -y \"/out/clip.mp4\"");
    // Source channels mean that -ac is left out, and all tracks turn the map 0:a:0? into 0:a?.
    QTest::newRow("av1 in webm, opus of the source channels, all tracks")
        << QByteArray(
               R"({"VideoCodec":"av1","Container":"webm","AudioCodec":"opus","AudioBitRate":96,"AudioChannels":"source","AudioTracks":"all","RateMode":1,"Quality":40})")
        << QStringLiteral(
               "-i \"/video/clip.m2t\" -map 0:v:0 -map 0:a? -map_metadata 0 -map_chapters 0 -metadata "
               "service_provider=\"Corvane\" -c:a libopus -b:a 96k -c:v libsvtav1 -preset 8 -pix_fmt "
               "yuv420p10le -crf 40 -flags +cgop -s hd1080 -r 25 -g 250 -aspect 16:9 -f webm -y "
               "\"/out/clip.webm\"");
    // x264 qualities end at 51 and those of VP9 at 63, so 60 must pass unclamped. libvpx needs
    // -b:v 0 beside -crf, or the bit rate would act as a limit on the quality. Opus is named
    // because the default container is WebM, which refuses AAC.
    QTest::newRow("vp9 quality above the x264 scale")
        << QByteArray(R"({"VideoCodec":"vp9","RateMode":1,"Quality":60,"AudioCodec":"opus"})")
        << QStringLiteral(
               "-i \"/video/clip.m2t\" -map 0:v:0 -map 0:a:0? -map_metadata 0 -map_chapters 0 -metadata "
               "service_provider=\"Corvane\" -c:a libopus -ac 2 -b:a 128k -c:v libvpx-vp9 -deadline good "
               "-cpu-used 4 -row-mt 1 -pix_fmt yuv420p -crf 60 -b:v 0 -flags +cgop -s hd1080 -r 25 -g 250 "
               "-aspect 16:9 -f webm -y \"/out/clip.webm\"");
    // Without audio both the audio map and the audio options go, and -an stands in their place.
    // The three equal rates hold the stream at a constant 18000k.
    QTest::newRow("mpeg2 in matroska, no audio")
        << QByteArray(R"({"VideoCodec":"mpeg2","Container":"mkv","AudioCodec":"none","BitRate":18000})")
        << QStringLiteral(
               "-i \"/video/clip.m2t\" -map 0:v:0 -map_metadata 0 -map_chapters 0 -metadata "
               "service_provider=\"Corvane\" -an -b:v 18000k -minrate 18000k -maxrate 18000k -bufsize "
               "9776k -vcodec mpeg2video -sc_threshold 1000000000 -flags +cgop -s hd1080 -r 25 -g 25 "
               "-aspect 16:9 -f matroska -y \"/out/clip.mkv\"");
    // A copied stream cannot be scaled or retimed, so the PAL size asked for leaves no trace, and
    // -r, -g, -aspect and the pixel format are absent too. Copied audio likewise loses -ac and
    // -b:a.
    QTest::newRow("copy with a trim and the audio copied")
        << QByteArray(
               R"({"VideoCodec":"copy","AudioCodec":"copy","Start":"1:00","Duration":"30","Resolution":"PAL 720x576"})")
        << QStringLiteral(
               "-i \"/video/clip.m2t\" -ss 1:00 -t 30 -map 0:v:0 -map 0:a:0? -map_metadata 0 "
               "-map_chapters 0 -metadata service_provider=\"Corvane\" -c:a copy -c:v copy -f matroska "
               "-y \"/out/clip.mkv\"");
    // 50I counts fields: the line says 25 frames, with tff=1 and the +ilme+ildct flags marking
    // them as interlaced. The group length of 25 stands twice, as keyint and as -g, and both have
    // to agree.
    QTest::newRow("h264 in matroska, interlaced and rotated")
        << QByteArray(
               R"({"VideoCodec":"h264","Container":"mkv","FrameRate":"50I","Rotate":2,"BitRate":5000})")
        << QStringLiteral(
               "-i \"/video/clip.m2t\" -vf \"transpose=1\" -map 0:v:0 -map 0:a:0? -map_metadata 0 "
               "-map_chapters 0 -metadata service_provider=\"Corvane\" -c:a aac -ac 2 -b:a 128k "
               "-x264opts "
               "level=4:cabac=1:8x8dct=1:ref=1:bframes=0:b_pyramid=0:no-mixed-refs:weightp=0:aud=1:bitrate="
               "5000:vbv-maxrate=5000:vbv-bufsize=630:ratetol=1:vbv-init=1:keyint=25:tff=1 "
               "-c:v libx264 -profile high -pix_fmt yuv420p -flags +cgop+ilme+ildct -s hd1080 -r 25 -g "
               "25 -aspect 16:9 -f matroska -y \"/out/clip.mkv\"");
    // Each language gets a map of its own, in the order of the list. The question mark lets ffmpeg
    // go on when the source has no such track. Subtitles set to copy are still converted to
    // mov_text, the text form MP4 holds, whereas the transport stream row below really copies
    // them.
    QTest::newRow("languages and subtitles into mp4")
        << QByteArray(
               R"({"VideoCodec":"hevc","AudioTracks":"rus,eng","Subtitles":"copy","AudioCodec":"ac3","AudioBitRate":384})")
        << QStringLiteral(
               "-i \"/video/clip.m2t\" -map 0:v:0 -map 0:a:m:language:rus? -map 0:a:m:language:eng? -map "
               "0:s? -c:s mov_text -map_metadata 0 -map_chapters 0 -metadata "
               "service_provider=\"Corvane\" -c:a ac3 -ac 2 -b:a 384k -c:v libx265 -preset medium "
               "-pix_fmt yuv420p -b:v 10000k -maxrate 10000k -bufsize 1260k -tag:v hvc1 -flags +cgop -s "
               "hd1080 -r 25 -g 250 -aspect 16:9 -f mp4 -movflags use_metadata_tags -y \"/out/clip.mp4\"");
    // A transport stream is named .m2t, so this output has the same file name as the source and
    // differs from it only in the folder.
    QTest::newRow("ac3 into ts, subtitles kept")
        << QByteArray(R"({"VideoCodec":"h264","Container":"ts","AudioCodec":"ac3","Subtitles":"copy"})")
        << QStringLiteral(
               "-i \"/video/clip.m2t\" -map 0:v:0 -map 0:a:0? -map 0:s? -c:s copy -map_metadata 0 "
               "-map_chapters 0 -metadata service_provider=\"Corvane\" -c:a ac3 -ac 2 -b:a 128k "
               "-x264opts "
               "level=4:cabac=1:8x8dct=1:ref=1:bframes=0:b_pyramid=0:no-mixed-refs:weightp=0:aud=1:bitrate="
               "10000:vbv-maxrate=10000:vbv-bufsize=1260:ratetol=1:vbv-init=1:keyint=25 "
               "-c:v libx264 -profile high -pix_fmt yuv420p -flags +cgop -s hd1080 -r 25 -g 25 -aspect "
               "16:9 -f mpegts -y \"/out/clip.m2t\"");
    // The encoder takes frames in video memory, so they are turned into nv12 and uploaded at the
    // end of the filter chain. The size is a scale filter before the upload, because ffmpeg would
    // add the scaling of -s after it, where a software scaler cannot take the frames.
    QTest::newRow("h264 vaapi")
        << QByteArray(R"({"VideoCodec":"h264-vaapi"})")
        << QStringLiteral(
               "-vaapi_device /dev/dri/renderD128 -i \"/video/clip.m2t\" -vf "
               "\"scale=s=hd1080,format=nv12,hwupload\" -map 0:v:0 -map 0:a:0? -map_metadata 0 "
               "-map_chapters 0 -metadata service_provider=\"Corvane\" -c:a aac -ac 2 -b:a 128k -c:v "
               "h264_vaapi -b:v 10000k -maxrate 10000k -flags +cgop -r 25 -g 25 -aspect 16:9 -f mp4 "
               "-movflags use_metadata_tags -y \"/out/clip.mp4\"");
    // Rotate 5 is two quarter turns. They come before the scale, so the size asked for is that of
    // the turned picture, and the upload stays last.
    QTest::newRow("hevc vaapi rotated at a quality")
        << QByteArray(
               R"({"VideoCodec":"hevc-vaapi","Container":"mkv","Rotate":5,"Resolution":"PAL 720x576","RateMode":1,"Quality":25})")
        << QStringLiteral(
               "-vaapi_device /dev/dri/renderD128 -i \"/video/clip.m2t\" -vf "
               "\"transpose=2,transpose=2,scale=s=pal,format=nv12,hwupload\" -map 0:v:0 -map 0:a:0? "
               "-map_metadata 0 -map_chapters 0 -metadata service_provider=\"Corvane\" -c:a aac -ac 2 "
               "-b:a 128k -c:v hevc_vaapi -rc_mode CQP -qp 25 -flags +cgop -r 25 -g 25 -aspect 16:9 -f "
               "matroska -y \"/out/clip.mkv\"");
    // Only the scale filter goes at the source size. The format and the upload have to stay, since
    // the encoder needs them whatever the size.
    QTest::newRow("hevc vaapi at the source size")
        << QByteArray(R"({"VideoCodec":"hevc-vaapi","Resolution":"Source"})")
        << QStringLiteral(
               "-vaapi_device /dev/dri/renderD128 -i \"/video/clip.m2t\" -vf \"format=nv12,hwupload\" "
               "-map 0:v:0 -map 0:a:0? -map_metadata 0 -map_chapters 0 -metadata "
               "service_provider=\"Corvane\" -c:a aac -ac 2 -b:a 128k -c:v hevc_vaapi -b:v 10000k "
               "-maxrate 10000k -tag:v hvc1 -flags +cgop -r 25 -g 25 -aspect 16:9 -f mp4 -movflags "
               "use_metadata_tags -y \"/out/clip.mp4\"");
    // This encoder takes frames from ordinary memory, so unlike the VAAPI and QSV rows it keeps -s
    // and -pix_fmt and needs no filter chain or device option.
    QTest::newRow("h264 nvenc")
        << QByteArray(R"({"VideoCodec":"h264-nvenc"})")
        << QStringLiteral(
               "-i \"/video/clip.m2t\" -map 0:v:0 -map 0:a:0? -map_metadata 0 -map_chapters 0 -metadata "
               "service_provider=\"Corvane\" -c:a aac -ac 2 -b:a 128k -c:v h264_nvenc -preset p5 "
               "-pix_fmt yuv420p -b:v 10000k -maxrate 10000k -bufsize 1260k -flags +cgop -s hd1080 -r 25 "
               "-g 25 -aspect 16:9 -f mp4 -movflags use_metadata_tags -y \"/out/clip.mp4\"");
    // The -b:v 0 clears the target bit rate, so that -cq alone governs the variable rate.
    QTest::newRow("hevc nvenc at a quality")
        << QByteArray(R"({"VideoCodec":"hevc-nvenc","RateMode":1,"Quality":28})")
        << QStringLiteral(
               "-i \"/video/clip.m2t\" -map 0:v:0 -map 0:a:0? -map_metadata 0 -map_chapters 0 -metadata "
               "service_provider=\"Corvane\" -c:a aac -ac 2 -b:a 128k -c:v hevc_nvenc -preset p5 "
               "-pix_fmt yuv420p -rc vbr -cq 28 -b:v 0 -tag:v hvc1 -flags +cgop -s hd1080 -r 25 -g 25 "
               "-aspect 16:9 -f mp4 -movflags use_metadata_tags -y \"/out/clip.mp4\"");
    // The device is created ahead of the input and named hw, and -filter_hw_device gives it to
    // hwupload, which has no other way to learn of it here. The extra frames enlarge the fixed
    // pool of surfaces, because the encoder keeps some of them while it works.
    QTest::newRow("h264 qsv")
        << QByteArray(R"({"VideoCodec":"h264-qsv","Container":"ts"})")
        << QStringLiteral(
               "-init_hw_device qsv=hw:hw,child_device=/dev/dri/renderD128 -filter_hw_device hw -i "
               "\"/video/clip.m2t\" -vf \"scale=s=hd1080,format=nv12,hwupload=extra_hw_frames=64\" -map "
               "0:v:0 -map 0:a:0? -map_metadata 0 -map_chapters 0 -metadata service_provider=\"Corvane\" "
               "-c:a aac -ac 2 -b:a 128k -c:v h264_qsv -preset medium -b:v 10000k -maxrate 10000k -flags "
               "+cgop -r 25 -g 25 -aspect 16:9 -f mpegts -y \"/out/clip.m2t\"");
    QTest::newRow("hevc qsv at a quality")
        << QByteArray(R"({"VideoCodec":"hevc-qsv","RateMode":1,"Quality":22})")
        << QStringLiteral(
               "-init_hw_device qsv=hw:hw,child_device=/dev/dri/renderD128 -filter_hw_device hw -i "
               "\"/video/clip.m2t\" -vf \"scale=s=hd1080,format=nv12,hwupload=extra_hw_frames=64\" -map "
               "0:v:0 -map 0:a:0? -map_metadata 0 -map_chapters 0 -metadata service_provider=\"Corvane\" "
               "-c:a aac -ac 2 -b:a 128k -c:v hevc_qsv -preset medium -global_quality 22 -tag:v hvc1 "
               "-flags +cgop -r 25 -g 25 -aspect 16:9 -f mp4 -movflags use_metadata_tags -y "
               "\"/out/clip.mp4\"");
}

// Whole lines are compared, so the order of the options counts as well as their values. A row must
// not be classic: those lines are checked against the landed builder instead.
void TestStreamCommand::encoderLines()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, expected);
    const TEncodeRunSetup setup = setupOf(settingsFrom(record));
    QVERIFY2(setup.Problems.isEmpty(), qPrintable(setup.Problems.join(u'\n')));
    QVERIFY(!setup.Classic);
    QCOMPARE(lineOf(setup), expected);
}

void TestStreamCommand::refusedSettings_data()
{
    // Each row has to break exactly one rule, since the test compares the whole list of problems
    // with this one text.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("problem");
    QTest::newRow("vp9 in ts") << QByteArray(R"({"VideoCodec":"vp9","Container":"ts"})")
                               << QStringLiteral("VP9 (libvpx) cannot be stored in MPEG-TS.");
    // Opus is named so that the audio fits WebM and only the video is refused. The next row turns
    // this round, with a video that fits and an audio that does not.
    QTest::newRow("h264 in webm") << QByteArray(
                                         R"({"VideoCodec":"h264","Container":"webm","AudioCodec":"opus"})")
                                  << QStringLiteral("H.264 (x264) cannot be stored in WebM.");
    QTest::newRow("aac in webm") << QByteArray(
                                        R"({"VideoCodec":"vp9","Container":"webm","AudioCodec":"aac"})")
                                 << QStringLiteral("AAC cannot be stored in WebM.");
    QTest::newRow("flac in mp4") << QByteArray(
                                        R"({"VideoCodec":"hevc","Container":"mp4","AudioCodec":"flac"})")
                                 << QStringLiteral("FLAC cannot be stored in MP4.");
    QTest::newRow("flac in ts") << QByteArray(R"({"VideoCodec":"hevc","Container":"ts","AudioCodec":"flac"})")
                                << QStringLiteral("FLAC cannot be stored in MPEG-TS.");
    QTest::newRow("av1 in ts") << QByteArray(R"({"VideoCodec":"av1","Container":"ts"})")
                               << QStringLiteral("AV1 (SVT-AV1) cannot be stored in MPEG-TS.");
    QTest::newRow("unknown encoder") << QByteArray(R"({"VideoCodec":"h266"})")
                                     << QStringLiteral(
                                            "The setting VideoCodec has no choice named \"h266\".");
    QTest::newRow("unknown container")
        << QByteArray(R"({"Container":"avi"})")
        << QStringLiteral("The setting Container has no choice named \"avi\".");
    // One bad entry refuses the whole list, and the message quotes all of it. The list rus,eng is
    // accepted in the encoder rows above.
    QTest::newRow("bad language list")
        << QByteArray(R"({"AudioTracks":"rus,english"})")
        << QStringLiteral("The setting AudioTracks has no choice named \"rus,english\".");
    QTest::newRow("audio bit rate")
        << QByteArray(R"({"AudioBitRate":4})")
        << QStringLiteral("The audio bit rate 4 is not a whole number from 8 to 1024 kbit/s.");
    QTest::newRow("-c:v in filters") << QByteArray(R"({"Filters":"-c:v libx265"})")
                                     << QStringLiteral(
                                            "The additional filters \"-c:v libx265\" set the video encoder: "
                                            "choose it under Video codec instead.");
    // The option is found behind another one, not just at the start of the text. The row after it
    // adds a stream number to the long spelling, which must not hide the option either.
    QTest::newRow("-vcodec in filters")
        << QByteArray(R"({"Filters":"-an -vcodec libx265"})")
        << QStringLiteral("The additional filters \"-an -vcodec libx265\" set the "
                          "video encoder: choose it under Video codec instead.");
    QTest::newRow("-codec:v:0 in filters")
        << QByteArray(R"({"Filters":"-codec:v:0 h264"})")
        << QStringLiteral("The additional filters \"-codec:v:0 h264\" set the "
                          "video encoder: choose it under Video codec instead.");
    QTest::newRow("rotation and copy")
        << QByteArray(R"({"VideoCodec":"copy","Rotate":2})")
        << QStringLiteral("Rotation and flip cannot be used with Copy (no re-encode).");
    QTest::newRow("normalize and audio copy") << QByteArray(R"({"AudioCodec":"copy","NormalizeAudio":true})")
                                              << QStringLiteral("Normalize audio cannot be used with Copy.");
}

void TestStreamCommand::refusedSettings()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, problem);
    JsonValue settings = settingsFrom(record);
    // The check is given settings with the defaults filled in, whereas setupOf below gets the bare
    // record. Both ways have to end in the same single problem.
    FillOptionDefaults(settings);
    QCOMPARE(SettingsProblems(settings), QStringList{problem});
    QCOMPARE(setupOf(settingsFrom(record)).Problems,
             QStringList{problem}); // a run refuses it before any pass
}

// Filters naming other streams' encoders, or options that only begin alike, are left alone.
void TestStreamCommand::everyRowHasItsContainers()
{
    for (const TVideoEncoderRow& row : VideoEncoderTable()) {
        QVERIFY2(!row.Containers.isEmpty(), qPrintable(row.Name));
        // Addresses are compared, not contents: the search has to return this very element of the
        // table. Two rows of one name would fail here, because a search by name can return only
        // one of them.
        QCOMPARE(FindVideoEncoder(row.Name), &row);
    }
    // The last entry begins like the refused -codec:v:0, so a check that looked only at the
    // option's stem would fail here. The texts are put into the JSON unescaped and so must hold no
    // quotes or backslashes.
    for (const char* filters : {"-c:a aac", "-c:s mov_text", "-vf scale=320:-2", "-codec:a copy"}) {
        JsonValue settings = settingsFrom(QByteArray(R"({"Filters":")") + filters + "\"}");
        FillOptionDefaults(settings);
        QVERIFY2(SettingsProblems(settings).isEmpty(), filters);
    }
}

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include has to follow,
// because a Q_OBJECT class defined in a .cpp file gets its meta-object code from there.
QTEST_GUILESS_MAIN(TestStreamCommand)
#include "test_stream_command.moc"
